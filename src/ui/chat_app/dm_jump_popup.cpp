#include "ui/chat_app/dm_jump_popup.h"

#include "ui/chat_app/chat_app_dm_interface.h"
#include "platform/translation_server.h"
#include "ui/overlay.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int SIDE_MARGIN = 32;
constexpr int MAX_CARD_WIDTH = 440;

}  // namespace

dm_jump_popup::dm_jump_popup(QWidget* host) : QWidget(host), _host(host) {
    setObjectName(QStringLiteral("JumpPopup"));
    setAttribute(Qt::WA_StyledBackground);

    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("PopupCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    auto* title = _title = new QLabel(_card);
    title->setObjectName(QStringLiteral("PopupTitle"));
    title->setWordWrap(true);
    auto* body = _body = new QLabel(_card);
    body->setObjectName(QStringLiteral("PopupText"));
    body->setWordWrap(true);
    _no = new QPushButton(_card);
    _no->setObjectName(QStringLiteral("ButtonNo"));
    _no->setProperty("role", QStringLiteral("secondary"));
    _yes = new QPushButton(_card);
    _yes->setObjectName(QStringLiteral("ButtonYes"));
    _yes->setProperty("role", QStringLiteral("primary"));
    for (QPushButton* button : {_no, _yes})
        button->setCursor(Qt::PointingHandCursor);

    auto* buttons = _buttons = new QHBoxLayout;
    buttons->addWidget(_no, 1);
    buttons->addWidget(_yes, 1);
    auto* card_column = new QVBoxLayout(_card);
    card_column->addWidget(title);
    card_column->addWidget(body);
    card_column->addLayout(buttons);

    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(_card, 0, Qt::AlignHCenter);
    centre->addStretch(1);

    _retranslate();
    _apply_metrics();
    connect(_no, &QPushButton::clicked, this, &QWidget::hide);
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    hide();
}

void dm_jump_popup::show_popup(int history_index, ChatAppDMInterface* chat_app_dm) {
    // Only the latest tapped bubble may be rolled back to.
    disconnect(_yes, &QPushButton::clicked, nullptr, nullptr);
    connect(_yes, &QPushButton::clicked, this, [chat_app_dm, history_index] {
        if (chat_app_dm)
            chat_app_dm->roll_back_to_history_index(history_index);
    });
    connect(_yes, &QPushButton::clicked, this, &QWidget::hide);
    ui::overlay::show_over(this, _host, true);
    _fit_card();
}

void dm_jump_popup::_retranslate() {
    _title->setText(platform::tr_ctx("Jump back to this message?"));
    _body->setText(platform::tr_ctx("Everything after it will be undone."));
    _no->setText(platform::tr_ctx("Cancel"));
    _yes->setText(platform::tr_ctx("Jump back"));
}

void dm_jump_popup::_apply_metrics() {
    using ui::theme::px;
    for (QPushButton* button : {_no, _yes})
        button->setMinimumHeight(px(44));
    _buttons->setSpacing(px(10));
    _card->layout()->setContentsMargins(px(22), px(20), px(22), px(18));
    _card->layout()->setSpacing(px(10));
    _fit_card();
}

void dm_jump_popup::_fit_card() {
    using ui::theme::px;
    // Wrapped text would otherwise squeeze the card to its narrowest.
    ui::overlay::fit_card(_card, std::clamp(width() - 2 * px(SIDE_MARGIN), 1, px(MAX_CARD_WIDTH)));
}

void dm_jump_popup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
    QWidget::changeEvent(event);
}

bool dm_jump_popup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void dm_jump_popup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit_card();
}

// The popup is modal: nothing under it takes a tap while it is up.
void dm_jump_popup::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void dm_jump_popup::mouseReleaseEvent(QMouseEvent* event) {
    // A tap on the dimmed backdrop is a change of mind.
    if (event->button() == Qt::LeftButton && !_card->geometry().contains(event->position().toPoint()))
        hide();
    event->accept();
}
