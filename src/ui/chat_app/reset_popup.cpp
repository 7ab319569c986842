#include "ui/chat_app/reset_popup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/translation_server.h"
#include "ui/overlay.h"
#include "ui/theme.h"

reset_popup::reset_popup(QWidget* host) : QWidget(host), _host(host) {
    setObjectName(QStringLiteral("ResetPopup"));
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

    auto* buttons = _buttons = new QHBoxLayout;
    buttons->addWidget(_no, 1);
    buttons->addWidget(_yes, 1);
    auto* column = new QVBoxLayout(_card);
    column->addWidget(_title);
    column->addWidget(_body);
    column->addLayout(buttons);

    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(_card, 0, Qt::AlignHCenter);
    centre->addStretch(1);

    _retranslate();
    _apply_metrics();
    connect(_no, &QPushButton::clicked, this, &QWidget::hide);
    connect(_yes, &QPushButton::clicked, this, [this] {
        hide();
        emit confirmed();
    });
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    hide();
}

void reset_popup::_retranslate() {
    _title->setText(platform::tr_ctx("Start this chat over?"));
    _body->setText(platform::tr_ctx("Every message and choice of this chat will be undone."));
    _no->setText(platform::tr_ctx("Cancel"));
    _yes->setText(platform::tr_ctx("Start over"));
}

void reset_popup::_apply_metrics() {
    using ui::theme::px;
    // Sized in the phone's units, like the bubbles around it.
    for (QPushButton* button : {_no, _yes})
        button->setMinimumHeight(px(44));
    _buttons->setSpacing(px(10));
    _card->layout()->setContentsMargins(px(22), px(20), px(22), px(18));
    _card->layout()->setSpacing(px(10));
    _fit_card();
}

void reset_popup::_fit_card() {
    ui::overlay::fit_card(_card, std::clamp(width() - 2 * ui::theme::px(32), 1, ui::theme::px(440)));
}

void reset_popup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
    QWidget::changeEvent(event);
}

void reset_popup::show_popup() {
    ui::overlay::show_over(this, _host, true);
    _fit_card();
}

bool reset_popup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void reset_popup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit_card();
}

void reset_popup::mouseReleaseEvent(QMouseEvent* event) {
    if (!_card->geometry().contains(event->position().toPoint()))
        hide();
    event->accept();
}
