/*
 * Puts up a phone-like notice whose only outcome is ending the program. The static read_choices
 * can run before a screen exists and yields the wallpaper that the constructor takes. The
 * constructor stacks a content column over the picture and registers its sizes with _sizes, while
 * _retranslate supplies the words and the clock, so a change of language or scale updates the
 * widgets already there. The button, the keys and going back all end in _on_leave_pressed.
 */
#include "ui/shell/already_running_screen.h"

#include <QApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/chat_app/chat_app_global.h"
#include "platform/clock.h"
#include "platform/save_files.h"
#include "platform/translation_server.h"
#include "ui/locale/locale_date.h"
#include "ui/locale/user_locale.h"
#include "ui/phone_status_bar.h"
#include "ui/shell/phone_background_image.h"
#include "ui/theme.h"

namespace {

// A padlock on a round tile, drawn like the lock screen's other white icons.
QPixmap lock_icon(int size) {
    // The pixmap is allocated in device pixels and then marked with the ratio, so the painter
    // still works in logical units: size 64 at a ratio of 2 gives 128 x 128 pixels, drawn on as 64
    // x 64.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a 64-unit grid. A size of 96 makes s 1.5, which puts the
    // shackle's left leg, at 23, on x = 34.5.
    const qreal s = size / 64.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setPen(QPen(QColor(255, 255, 255, 240), 4.5 * s, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(23 * s, 30 * s);
    shackle.lineTo(23 * s, 24 * s);
    // The arc starts at 180 degrees, the left end (23, 24) where the leg stopped, and the negative
    // sweep takes it clockwise over the top to (41, 24), from where the right leg goes down.
    shackle.arcTo(QRectF(23 * s, 15 * s, 18 * s, 18 * s), 180, -180);
    shackle.lineTo(41 * s, 30 * s);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 240));
    // Drawn after the shackle and starting at 29, one unit above the ends of the legs, so the body
    // covers their round caps.
    p.drawRoundedRect(QRectF(18 * s, 29 * s, 28 * s, 21 * s), 4 * s, 4 * s);
    p.setBrush(QColor(60, 50, 80));
    p.drawEllipse(QPointF(32 * s, 38 * s), 3 * s, 3 * s);
    p.drawRect(QRectF(30.8 * s, 38 * s, 2.4 * s, 6 * s));
    p.end();
    return pixmap;
}

// Uses a widget of fixed height because its callback can resize it when the scale changes. The
// callback keeps a bare pointer to the gap, so the column must already sit on a widget that owns
// the gap for as long as `sizes` may call back.
void add_spacing(QVBoxLayout* column, int logical, ScaledStyles& sizes) {
    auto* gap = new QWidget(column->parentWidget());
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    sizes.on_scale([gap, logical] { gap->setFixedHeight(ui::theme::px(logical)); });
    column->addWidget(gap);
}

}  // namespace

// A failed read returns the defaults: no locale and an empty wallpaper. The two values are checked
// separately, so a bad one doesn't cost the other.
AlreadyRunningScreen::Choices AlreadyRunningScreen::read_choices() {
    Choices choices;
    QByteArray bytes;
    QString error;
    // Read as the game would, but never through its services, which would set
    // up (and write) what they miss.
    if (platform::save_files::read(ChatAppGlobal::file_path(), &bytes, &error) != platform::save_files::ReadResult::Ok)
        return choices;
    // Damaged JSON gives a null document and so an empty object. Both lookups then yield undefined
    // values, which fail isString() and leave the defaults.
    const QJsonObject globals = QJsonDocument::fromJson(bytes).object();
    const QJsonValue locale = globals.value(ui::user_locale::KEY);
    if (locale.isString())
        choices.locale = locale.toString();
    const QJsonValue wallpaper = globals.value(phone_background_image::GLOBAL_KEY);
    if (wallpaper.isString())
        choices.wallpaper = wallpaper.toString();
    return choices;
}

AlreadyRunningScreen::AlreadyRunningScreen(const QString& wallpaper, QWidget* parent, Notice notice)
    : platform::Screen(parent), _notice(notice) {
    setObjectName(QStringLiteral("AlreadyRunning"));
    // Created before _content, since later siblings are stacked on top. Neither is in a layout of
    // the screen; resizeEvent places both.
    _background = new phone_background_image(wallpaper, this);
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* status_bar = new PhoneStatusBar(_content);
    // The big clock shows no seconds, so the status bar's minute signal is enough to keep it right
    // without a timer here.
    connect(status_bar, &PhoneStatusBar::minute_passed, this, [this] { _show_time(); });
    column->addWidget(status_bar);

    add_spacing(column, 70, _sizes);
    _clock = new QLabel(_content);
    _clock->setAlignment(Qt::AlignCenter);
    _sizes.set(_clock, QStringLiteral("color: white; font-size: 84px; font-weight: 300;"));
    column->addWidget(_clock);
    _date = new QLabel(_content);
    _date->setAlignment(Qt::AlignCenter);
    _sizes.set(_date, QStringLiteral("color: rgba(255,255,255,0.85); font-size: 18px;"));
    column->addWidget(_date);
    add_spacing(column, 48, _sizes);

    // The notice, as the phone shows an alert: a dark card over the wallpaper.
    auto* card = new QWidget(_content);
    card->setObjectName(QStringLiteral("AlreadyRunningCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the background and border on the card alone; bare
    // declarations would be inherited by its labels as well.
    _sizes.set(card, QStringLiteral("#AlreadyRunningCard { background: rgba(18,14,30,0.78); border-radius: 26px;"
                                    " border: 1px solid rgba(255,255,255,0.14); }"));
    auto* card_column = new QVBoxLayout(card);
    _sizes.on_scale([card_column] {
        using ui::theme::px;
        card_column->setContentsMargins(px(26), px(26), px(26), px(24));
        card_column->setSpacing(px(12));
    });
    _icon = new QLabel(card);
    _icon->setAlignment(Qt::AlignCenter);
    // The padlock is painted afresh for each scale instead of stretching an old pixmap, which
    // keeps its edges sharp.
    _sizes.on_scale([this] { _icon->setPixmap(lock_icon(ui::theme::px(64))); });
    card_column->addWidget(_icon);
    _title = new QLabel(card);
    _title->setObjectName(QStringLiteral("Message"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    _sizes.set(_title, QStringLiteral("color: white; font-size: 21px; font-weight: bold;"));
    card_column->addWidget(_title);
    _body = new QLabel(card);
    _body->setAlignment(Qt::AlignCenter);
    _body->setWordWrap(true);
    _sizes.set(_body, QStringLiteral("color: rgba(255,255,255,0.8); font-size: 16px;"));
    card_column->addWidget(_body);
    add_spacing(card_column, 6, _sizes);
    _leave = new QPushButton(card);
    _leave->setObjectName(QStringLiteral("LeaveButton"));
    _leave->setCursor(Qt::PointingHandCursor);
    _leave->setDefault(true);
    _sizes.set(_leave,
               QStringLiteral("QPushButton { color: #241a36; font-size: 17px; font-weight: bold; min-height: 48px;"
                              " border-radius: 24px; background: white; border: none; padding: 0 28px; }"
                              "QPushButton:pressed { background: rgba(255,255,255,0.75); }"));
    connect(_leave, &QPushButton::clicked, this, &AlreadyRunningScreen::_on_leave_pressed);
    card_column->addWidget(_leave);

    auto* row = new QHBoxLayout;
    _sizes.on_scale([row] { row->setContentsMargins(ui::theme::px(30), 0, ui::theme::px(30), 0); });
    row->addWidget(card);
    column->addLayout(row);
    column->addStretch(1);

    // Has to follow the creation of all the labels and the button, because it writes to them
    // without checking the pointers.
    _retranslate();
    // Lets the screen itself take the focus, for example after a click beside the button, so that
    // keyPressEvent still receives keys then.
    setFocusPolicy(Qt::StrongFocus);
    _leave->setFocus();
}

// Time and date come from a single reading of the clock, so they can't disagree when midnight
// falls between the two labels.
void AlreadyRunningScreen::_show_time() {
    const QDateTime now = platform::clock::now_local();
    _clock->setText(now.toString(QStringLiteral("HH:mm")));
    _date->setText(ui::locale_date::weekday_and_day(now.date()));
}

// Also refreshes the time, because the date's weekday text depends on the language. Any notice
// other than StoryUnreadable gets the already-running text.
void AlreadyRunningScreen::_retranslate() {
    using platform::tr_ctx;
    _show_time();
    if (_notice == Notice::StoryUnreadable) {
        _title->setText(tr_ctx("This story cannot be read", "start"));
        _body->setText(
            tr_ctx("Its list of characters is missing or damaged. Your save has not been touched; the "
                   "game's log names the file.",
                   "start"));
    } else {
        _title->setText(tr_ctx("ZEL Phone is already running with this save", "start"));
        _body->setText(tr_ctx("Switch to the game that is already open, or close it and start again.", "start"));
    }
    _leave->setText(tr_ctx("Close"));
}

bool AlreadyRunningScreen::go_back() {
    _on_leave_pressed();
    return true;
}

void AlreadyRunningScreen::_on_leave_pressed() {
    // Asks the event loop to finish with exit code 0, so the current handler still returns
    // normally.
    QApplication::quit();
}

void AlreadyRunningScreen::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
    // Other keys go on to the base class.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        _on_leave_pressed();
        return;
    }
    platform::Screen::keyPressEvent(event);
}

void AlreadyRunningScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    // The sizes are registered for child widgets only, not for this screen, so restyling them
    // doesn't come back here as another StyleChange of its own.
    if (event->type() == QEvent::StyleChange)
        _sizes.reapply();
    platform::Screen::changeEvent(event);
}

void AlreadyRunningScreen::resizeEvent(QResizeEvent* event) {
    platform::Screen::resizeEvent(event);
    _background->setGeometry(rect());
    _content->setGeometry(rect());
}
