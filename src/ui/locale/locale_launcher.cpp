#include "ui/locale/locale_launcher.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "core/services.h"
#include "platform/translation_server.h"
#include "ui/theme.h"
#include "ui/locale/locale_select.h"
#include "ui/locale/user_locale.h"

locale_launcher::locale_launcher(Services& services, QWidget* parent) : QAbstractButton(parent), _services(services) {
    setObjectName(QStringLiteral("LocaleLauncher"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &locale_launcher::_on_pressed);
    _retranslate();
}

QSize locale_launcher::sizeHint() const {
    return QSize(ui::theme::px(ICON_SIZE + 28), ui::theme::px(ICON_SIZE + 30));
}

void locale_launcher::_on_pressed() {
    locale_select::open(_services, this);
}

void locale_launcher::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (ui::user_locale::exists(_services.chat_app_global))
        return;
    // At the end of the frame, once the screen around the button stands.
    QTimer::singleShot(0, this, [this] {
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
    if (event->type() == QEvent::StyleChange)
        updateGeometry();  // the theme's scale changed
    QAbstractButton::changeEvent(event);
}

void locale_launcher::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in the 540 x 960 layout's units, scaled with the phone, like the app icons.
    const double s = ui::theme::scale();
    p.scale(s, s);
    const double width = this->width() / s;
    const double height = this->height() / s;
    const QRectF icon((width - ICON_SIZE) / 2.0, 4, ICON_SIZE, ICON_SIZE);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(icon.translated(0, 2), 17, 17);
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
    p.drawEllipse(globe.adjusted(globe.width() * 0.28, 0, -globe.width() * 0.28, 0));
    p.drawLine(QPointF(globe.center().x(), globe.top()), QPointF(globe.center().x(), globe.bottom()));
    p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    QPainterPath clip;
    clip.addEllipse(globe);
    p.setClipPath(clip);
    for (const double f : {0.26, 0.74})
        p.drawLine(QPointF(globe.left(), globe.top() + globe.height() * f),
                   QPointF(globe.right(), globe.top() + globe.height() * f));
    p.setClipping(false);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(icon, 17, 17);
    }

    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    const QRectF label_rect(0, icon.bottom() + 6, width, height - icon.bottom() - 6);
    const QString label = p.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(width));
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(label_rect.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, label);
    p.setPen(Qt::white);
    p.drawText(label_rect, Qt::AlignHCenter | Qt::AlignTop, label);
}
