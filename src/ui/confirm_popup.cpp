#include "ui/confirm_popup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/overlay.h"
#include "ui/theme.h"

namespace {

constexpr int SIDE_MARGIN = 32;
constexpr int MAX_CARD_WIDTH = 440;

}  // namespace

ConfirmPopup::ConfirmPopup(QWidget* host, const QString& object_name) : QWidget(host), _host(host) {
    setObjectName(object_name);
    setAttribute(Qt::WA_StyledBackground);

    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("PopupCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    _title = new QLabel(_card);
    _title->setObjectName(QStringLiteral("PopupTitle"));
    _title->setWordWrap(true);
    _body = new QLabel(_card);
    _body->setObjectName(QStringLiteral("PopupText"));
    _body->setWordWrap(true);
    _no = new QPushButton(_card);
    _no->setObjectName(QStringLiteral("ButtonNo"));
    _no->setProperty("role", QStringLiteral("secondary"));
    _yes = new QPushButton(_card);
    _yes->setObjectName(QStringLiteral("ButtonYes"));
    _yes->setProperty("role", QStringLiteral("primary"));
    for (QPushButton* button : {_no, _yes}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
    }

    _buttons = new QHBoxLayout;
    _buttons->addWidget(_no, 1);
    _buttons->addWidget(_yes, 1);
    auto* column = new QVBoxLayout(_card);
    column->addWidget(_title);
    column->addWidget(_body);
    column->addLayout(_buttons);

    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(_card, 0, Qt::AlignHCenter);
    centre->addStretch(1);

    _apply_metrics();
    connect(_no, &QPushButton::clicked, this, &QWidget::hide);
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    hide();
}

void ConfirmPopup::set_texts(const QString& title, const QString& body, const QString& no, const QString& yes) {
    _title->setText(title);
    _body->setText(body);
    _no->setText(no);
    _yes->setText(yes);
    _fit_card();
}

QPushButton* ConfirmPopup::add_middle_button(const QString& object_name) {
    auto* button = new QPushButton(_card);
    button->setObjectName(object_name);
    button->setProperty("role", QStringLiteral("secondary"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(ui::theme::px(44));
    _buttons->insertWidget(1, button, 1);
    // Three choices do not fit side by side on a phone: stacked, Yes on top.
    _buttons->setDirection(QBoxLayout::BottomToTop);
    _fit_card();
    return button;
}

void ConfirmPopup::show_over_host() {
    ui::overlay::show_over(this, _host, true);
    _fit_card();
}

void ConfirmPopup::_apply_metrics() {
    using ui::theme::px;
    // Sized in the phone's units, like the bubbles around it.
    for (QPushButton* button : {_no, _yes})
        button->setMinimumHeight(px(44));
    _buttons->setSpacing(px(10));
    _card->layout()->setContentsMargins(px(22), px(20), px(22), px(18));
    _card->layout()->setSpacing(px(10));
    _fit_card();
}

void ConfirmPopup::_fit_card() {
    using ui::theme::px;
    // Wrapped text would otherwise squeeze the card to its narrowest.
    ui::overlay::fit_card(_card, std::clamp(width() - 2 * px(SIDE_MARGIN), 1, px(MAX_CARD_WIDTH)));
}

void ConfirmPopup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
    QWidget::changeEvent(event);
}

bool ConfirmPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ConfirmPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit_card();
}

void ConfirmPopup::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ConfirmPopup::mouseReleaseEvent(QMouseEvent* event) {
    // A tap on the dimmed backdrop is a change of mind.
    if (event->button() == Qt::LeftButton && !_card->geometry().contains(event->position().toPoint()))
        hide();
    event->accept();
}
