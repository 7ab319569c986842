/*
 * Paints a globe icon whose click opens the language picker, and clicks itself after being shown
 * while no choice is stored. Both ways run through the clicked signal into _on_pressed. The label
 * is set at construction and again on each LanguageChange event.
 */
#include "ui/locale/locale_launcher.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "core/services.h"
#include "platform/translation_server.h"
#include "ui/locale/locale_select.h"
#include "ui/locale/user_locale.h"

locale_launcher::locale_launcher(Services& services, QWidget* parent) : AppIcon(parent), _services(services) {
    setObjectName(QStringLiteral("LocaleLauncher"));
    connect(this, &QAbstractButton::clicked, this, &locale_launcher::_on_pressed);
    _retranslate();
}

// The launcher is handed over as the host to fall back on when there is no scene tree. A press
// while a picker is open makes no second one.
void locale_launcher::_on_pressed() {
    locale_select::open(_services, this);
}

void locale_launcher::showEvent(QShowEvent* event) {
    AppIcon::showEvent(event);
    if (ui::user_locale::exists(_services.chat_app_global))
        return;
    // At the end of the frame, once the screen around the button stands.
    QTimer::singleShot(0, this, [this] {
        // Both conditions are asked again because the button may have been hidden, or a language
        // stored, since the show event. With the launcher as its context, the call is dropped if
        // the launcher is destroyed first.
        if (isVisible() && !ui::user_locale::exists(_services.chat_app_global))
            click();
    });
}

void locale_launcher::_retranslate() {
    setText(platform::tr_ctx("Language", "home"));
}

void locale_launcher::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    AppIcon::changeEvent(event);
}

void locale_launcher::paint_face(QPainter& p, const QRect& face) {
    const QRectF icon(face);
    p.setPen(Qt::NoPen);
    QLinearGradient fill(icon.topLeft(), icon.bottomRight());
    fill.setColorAt(0, QColor(0x2d, 0xd4, 0xbf));
    fill.setColorAt(1, QColor(0x0e, 0x74, 0x90));
    p.setBrush(fill);
    p.drawRoundedRect(icon, 17, 17);

    // A globe: its outline, two meridians and three parallels.
    const QRectF globe = icon.adjusted(16, 16, -16, -16);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(globe);
    p.setPen(QPen(Qt::white, 2.2));
    // An inset of 28% on each side leaves an ellipse 44% as wide as the globe.
    p.drawEllipse(globe.adjusted(globe.width() * 0.28, 0, -globe.width() * 0.28, 0));
    p.drawLine(QPointF(globe.center().x(), globe.top()), QPointF(globe.center().x(), globe.bottom()));
    p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    QPainterPath clip;
    clip.addEllipse(globe);
    // The outer parallels are drawn across the globe's full width, but the circle is narrower at
    // 26% and 74% of its height; the clip cuts off the ends.
    p.setClipPath(clip);
    for (const double f : {0.26, 0.74})
        p.drawLine(QPointF(globe.left(), globe.top() + globe.height() * f),
                   QPointF(globe.right(), globe.top() + globe.height() * f));
}
