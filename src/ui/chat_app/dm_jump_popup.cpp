/*
 * Asks about one history entry at a time: show_popup rebinds the yes button to that entry, finds
 * its bubble among the host's children and passes it to _set_marked. While a bubble is marked,
 * paintEvent draws the backdrop itself with a hole over the bubble; otherwise the base class
 * paints. Hiding the popup by whatever way clears the mark again.
 */
#include "ui/chat_app/dm_jump_popup.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

#include "platform/translation_server.h"
#include "ui/chat_app/chat_app_dm_interface.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/theme.h"

dm_jump_popup::dm_jump_popup(QWidget* host) : ConfirmPopup(host, QStringLiteral("JumpPopup")) {
    retranslate();
}

void dm_jump_popup::show_popup(int history_index, ChatAppDMInterface* chat_app_dm) {
    // Only the latest tapped bubble may be rolled back to.
    disconnect(button_yes(), &QPushButton::clicked, nullptr, nullptr);
    connect(button_yes(), &QPushButton::clicked, this, [chat_app_dm, history_index] {
        if (chat_app_dm)
            chat_app_dm->roll_back_to_history_index(history_index);
    });
    // The disconnect above drops this connection too, so it is made anew on each call. Qt runs
    // slots in the order they were connected: the rollback comes first, then the hiding.
    connect(button_yes(), &QPushButton::clicked, this, &QWidget::hide);
    msg_bubble_generic* tapped = nullptr;
    if (QWidget* host = parentWidget()) {
        for (msg_bubble_generic* bubble : host->findChildren<msg_bubble_generic*>())
            if (bubble->history_index == history_index && bubble->isVisible())
                tapped = bubble;
    }
    _set_marked(tapped);
    show_over_host();
}

void dm_jump_popup::_set_marked(msg_bubble_generic* bubble) {
    _marked = bubble;
    // With a message to show, the backdrop is painted here, with a hole.
    setProperty("marked", bubble != nullptr);
    // A style sheet does not look at a changed property by itself; unpolish and polish make it
    // match its rules again.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void dm_jump_popup::hideEvent(QHideEvent* event) {
    ConfirmPopup::hideEvent(event);
    _set_marked(nullptr);
}

void dm_jump_popup::paintEvent(QPaintEvent* event) {
    if (!_marked) {
        ConfirmPopup::paintEvent(event);
        return;
    }
    QWidget* frame = _marked->frame() ? static_cast<QWidget*>(_marked->frame()) : _marked.data();
    // Both corners are taken in window coordinates, and their difference is the frame's place
    // within the popup. A frame at (50, 300) under a popup at (0, 100) lies at (50, 200), and the
    // margin of 4 moves the corner to (46, 196).
    const QRectF lit =
        QRectF(frame->rect().translated(frame->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0))))
            .adjusted(-4, -4, 4, 4);
    const double radius = ui::theme::px(20);
    QPainterPath backdrop;
    backdrop.addRect(rect());
    QPainterPath hole;
    hole.addRoundedRect(lit, radius, radius);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(backdrop.subtracted(hole), ui::theme::color(QStringLiteral("backdrop"), QColor(0, 0, 0, 166)));
    p.setPen(QPen(ui::theme::color(QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6)), ui::theme::px(2)));
    p.drawPath(hole);
}

void dm_jump_popup::retranslate() {
    set_texts(platform::tr_ctx("Jump back to this message?"), platform::tr_ctx("Everything after it will be undone."),
              platform::tr_ctx("Cancel"), platform::tr_ctx("Jump back"));
}

msg_bubble_generic* dm_jump_popup::marked_bubble() const {
    return _marked;
}
