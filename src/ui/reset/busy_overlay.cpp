/*
 * Puts a widget over a host with a centred card of text, and swallows mouse presses and releases
 * so they don't reach the widgets under it. show() is the one way to make it; the host is its
 * parent, so the overlay is destroyed with the host at the latest.
 */
#include "ui/reset/busy_overlay.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/overlay.h"
#include "ui/theme.h"

BusyOverlay::BusyOverlay(QWidget* host, const QString& text) : QWidget(host) {
    setObjectName(QStringLiteral("BusyOverlay"));
    setAttribute(Qt::WA_StyledBackground);
    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("PopupCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    _label = new QLabel(text, _card);
    _label->setObjectName(QStringLiteral("PopupTitle"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    auto* column = new QVBoxLayout(_card);
    using ui::theme::px;
    column->setContentsMargins(px(24), px(20), px(24), px(20));
    column->addWidget(_label);
    auto* centre = new QVBoxLayout(this);
    centre->addStretch(1);
    centre->addWidget(_card, 0, Qt::AlignHCenter);
    centre->addStretch(1);
}

BusyOverlay* BusyOverlay::show(QWidget* host, const QString& text) {
    auto* overlay = new BusyOverlay(host, text);
    ui::overlay::show_over(overlay, host, true);
    return overlay;
}

void BusyOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width offered to the card leaves 32 at each side and stops at 360: at scale one, a width
    // of 400 gives 336 and 800 gives 360.
    ui::overlay::fit_card(_card, std::min(width() - 2 * ui::theme::px(32), ui::theme::px(360)));
}

void BusyOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void BusyOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
