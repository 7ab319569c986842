/*
 * Draws the gallery's square tiles and turns mouse and keyboard input into taps and long presses.
 * The first paint starts loading: the media file is checked, the picture is decoded in the
 * background, cut square, passed through the subclass's finishing step and kept for later paints.
 * A load number ties each result to the request that is still wanted, and a remembered press
 * position tells whether a gesture is still open. Subclasses supply the picture's path, the badges
 * and the spoken name; picture tiles add a menu for the background and for saving.
 */
#include "ui/gallery/gallery_item.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>

#include "core/async_loader.h"
#include "core/chat_app/chat_app_global.h"
#include "core/services.h"
#include "core/util/util_filesystem.h"
#include "core/util/util_video_names.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/accessibility.h"
#include "ui/gallery/picture_saving.h"
#include "ui/gallery/pixelate_effect.h"
#include "ui/media_loading.h"
#include "ui/theme.h"
#include "ui/wrapping_button.h"

namespace {

// Decoded at up to twice the tile's side, then cut square: enough for a sharp
// crop of a portrait or a landscape picture without keeping the full size.
constexpr int DECODE_FACTOR = 2;

// Cuts the largest centred square, then scales it. A picture of 1200 by 800 keeps the 800 by 800
// part that starts at x 200, so both sides lose the same amount.
QImage square_crop(const QImage& image, int side) {
    const int edge = std::min(image.width(), image.height());
    const QRect middle((image.width() - edge) / 2, (image.height() - edge) / 2, edge, edge);
    return image.copy(middle).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A round dark badge with a white mark, for the play and lock symbols.
QRectF badge_rect(const QRect& area, double scale) {
    // The badge is 26% of the tile's width, held between 18 and 40 scaled pixels. At scale 1, a
    // tile 120 wide gets 31.2, and one 200 wide gets 40 instead of 52.
    const double d = std::clamp(area.width() * 0.26, 18.0 * scale, 40.0 * scale);
    // QRect::center() gives a whole pixel, hence the added half: a width of 121 starting at 0 has
    // its center() at 60 but its middle at 60.5.
    return QRectF(area.center().x() - d / 2 + 0.5, area.center().y() - d / 2 + 0.5, d, d);
}

void paint_badge_disc(QPainter& painter, const QRectF& disc) {
    painter.setPen(QPen(QColor(255, 255, 255, 200), std::max(1.0, disc.width() / 22)));
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(disc);
}

// A tile is a third of the phone wide; the menu's captions wrap onto a second
// line instead of being cut off in longer languages.
constexpr WrappingButton::Metrics TILE_MENU_METRICS{4, 8, 24, 40, 100};

}  // namespace

// The button is made together with the menu, so the text is empty until the first long press.
QString GalleryItemImg::background_button_text() const {
    return _background_button ? static_cast<const WrappingButton*>(_background_button)->caption() : QString();
}

GalleryItem::GalleryItem(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("GalleryItem"));
    // Qt no longer clears the background with this set, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches a tile, a tap does not focus it: the ring is the keyboard's.
    setFocusPolicy(Qt::TabFocus);
    ui::accessibility::set_role(this, QAccessible::Button);
    ui::accessibility::add_focus_ring(this);
    _long_press_timer.setObjectName(QStringLiteral("LongPressTimer"));
    _long_press_timer.setSingleShot(true);
    connect(&_long_press_timer, &QTimer::timeout, this, &GalleryItem::_on_long_press_timeout);
}

// Dropping the old picture puts the tile back to NONE, and the next paint loads the new path.
void GalleryItem::set_item_path(const QString& path) {
    _item_path = path;
    release_picture();
}

int GalleryItem::heightForWidth(int width) const {
    return static_cast<int>(width / ASPECT_RATIO);
}

QSize GalleryItem::sizeHint() const {
    const int side = ui::theme::px(120);
    return {side, heightForWidth(side)};
}

// Only the NONE state starts a load. Repaints during a load don't start a second one, and a
// missing file is neither looked for nor logged again until release_picture resets the state.
void GalleryItem::load_picture() {
    if (_state != PictureState::NONE)
        return;
    const QString media = media_path();
    const QString file = platform::paths::resolve_asset(media);
    if (file.isEmpty()) {
        _fail(QStringLiteral("gallery media refused, not a packaged asset path: ") + media);
        return;
    }
    // The media file is checked apart from the picture drawn for it, as the two can differ: a
    // video whose thumbnail exists still counts as missing when the video itself is gone.
    if (!QFileInfo(file).isFile()) {
        _fail(QStringLiteral("gallery media missing: ") + media);
        return;
    }
    const QString picture = picture_path();
    if (picture.isEmpty()) {
        // A video without a thumbnail: the tile stays plain, with its badge.
        _state = PictureState::SHOWN;
        update();
        return;
    }
    _state = PictureState::LOADING;
    const quint64 load = ++_load_id;
    // The width is turned into device pixels and then doubled: 120 at a pixel ratio of 2 asks for
    // 480. The floor of 32 keeps the request sensible for a tile that has hardly any width yet.
    const int side = std::max(32, static_cast<int>(width() * devicePixelRatioF())) * DECODE_FACTOR;
    const std::shared_ptr<LoadTask> task = AsyncLoader::instance().load_task(picture, QSize(side, side));
    // The connection ends with the tile: a load that lands after it is dropped.
    connect(task.get(), &LoadTask::completed, this,
            [this, load](const LoadResult& result) { _arrived(load, result.resource.image()); });
}

// Raising the load number makes _arrived ignore a load still on its way: a result tagged 5 is
// dropped once the number is 6. On a visible tile the update leads to a paint, which starts a new
// load at once.
void GalleryItem::release_picture() {
    ++_load_id;
    _state = PictureState::NONE;
    _square = QImage();
    _shown = QPixmap();
    update();
}

void GalleryItem::_arrived(quint64 load, const QImage& image) {
    if (load != _load_id)
        return;
    if (image.isNull()) {
        _fail(QStringLiteral("couldn't load the gallery picture ") + picture_path() +
              QStringLiteral(" (unreadable, not a picture or too large)"));
        return;
    }
    // Uses the width at arrival, not at the request, so a tile resized during the load still gets
    // a square of the right size.
    const int side = std::max(1, static_cast<int>(width() * devicePixelRatioF()));
    _square = square_crop(image, side);
    _state = PictureState::SHOWN;
    rebuild_shown();
}

// The logged reason is the only detail kept; the tile itself shows the same torn frame for every
// failure.
void GalleryItem::_fail(const QString& why) {
    platform::log::error(why);
    _state = PictureState::MISSING;
    _square = QImage();
    _shown = QPixmap();
    update();
}

// Always starts from the untouched square, so pixelation can be switched on and off without
// decoding again, and switching it off brings the sharp picture back.
void GalleryItem::rebuild_shown() {
    if (_square.isNull()) {
        _shown = QPixmap();
    } else {
        _shown = QPixmap::fromImage(finish_picture(_square));
        // Marks the pixmap as device pixels: 240 pixels at a ratio of 2 stand for 120 on screen.
        _shown.setDevicePixelRatio(devicePixelRatioF());
    }
    update();
}

void GalleryItem::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A picture cut for another size would be drawn blurred: cut it anew.
    const int side = static_cast<int>(width() * devicePixelRatioF());
    // One pixel of difference is tolerated, so rounding doesn't cause reloads: a square of 240
    // stays at 241 and is dropped at 242. A video without a thumbnail is SHOWN with a null square
    // and has nothing to cut again.
    if (_state == PictureState::SHOWN && !_square.isNull() && std::abs(_square.width() - side) > 1)
        release_picture();
}

// Loading from here means that a tile which is never painted needn't read its file. The
// placeholder is drawn until the picture arrives.
void GalleryItem::paintEvent(QPaintEvent*) {
    if (_state == PictureState::NONE)
        load_picture();
    QPainter painter(this);
    const QRect area = rect();
    if (!_shown.isNull()) {
        painter.drawPixmap(area, _shown);
    } else {
        painter.fillRect(area, ui::theme::color(QStringLiteral("picture_placeholder"), QColor(0x2a, 0x2e, 0x37)));
        if (_state == PictureState::MISSING) {
            // A picture frame with its corner torn off: the file is not there.
            painter.setRenderHint(QPainter::Antialiasing);
            // The frame is 32% of the shorter side wide and four fifths of that high: on a tile of
            // 120, 38.4 by 30.72.
            const double s = std::min(area.width(), area.height()) * 0.32;
            const QRectF frame(area.center().x() - s / 2, area.center().y() - s * 0.4, s, s * 0.8);
            QPen pen(ui::theme::color(QStringLiteral("text_muted"), QColor(0x9a, 0xa1, 0xad)), std::max(1.5, s / 16));
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            QPainterPath outline;
            // The outline runs from the cut in the top edge round by the left and the bottom to
            // the cut in the right edge. The line drawn after it joins the two ends across the
            // missing corner.
            outline.moveTo(frame.left() + s * 0.62, frame.top());
            outline.lineTo(frame.topLeft());
            outline.lineTo(frame.bottomLeft());
            outline.lineTo(frame.right(), frame.bottom());
            outline.lineTo(frame.right(), frame.top() + s * 0.38);
            painter.drawPath(outline);
            painter.drawLine(QPointF(frame.left() + s * 0.62, frame.top()),
                             QPointF(frame.right(), frame.top() + s * 0.38));
            QPainterPath hills;
            hills.moveTo(frame.left() + s * 0.1, frame.bottom() - s * 0.1);
            hills.lineTo(frame.left() + s * 0.38, frame.top() + s * 0.38);
            hills.lineTo(frame.left() + s * 0.56, frame.bottom() - s * 0.28);
            hills.lineTo(frame.left() + s * 0.7, frame.top() + s * 0.5);
            hills.lineTo(frame.right() - s * 0.1, frame.bottom() - s * 0.1);
            painter.drawPath(hills);
        }
    }
    // Badges come last, to lie on top of the picture. The painter may still carry the torn frame's
    // pen and brush, so each override sets its own.
    paint_badges(painter, area);
}

// A left press only opens a gesture; the timer, a move or the release decides what it becomes. The
// timer also runs when long presses are disabled, but its timeout then leaves the position alone,
// so a slow press still ends as a tap.
void GalleryItem::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        _press_position = at;
        _long_press_timer.start(platform::clock::timer_ms(LONG_PRESS_SECONDS));
    } else if (event->button() == Qt::RightButton && long_press_enabled) {
        _long_press_timer.stop();
        // _on_long_press_timeout does nothing without a press position, so one is set before it is
        // called directly.
        _press_position = at;
        _on_long_press_timeout();
    }
    event->accept();
}

void GalleryItem::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // No position means that the gesture is already over, by a long press or a drag. The
        // release that follows a long press therefore can't close the menu it has just opened.
        if (!_press_position)
            return;
        _long_press_timer.stop();
        if (QLineF(at, *_press_position).length() <= press_radius) {
            _press_position.reset();
            if (menu_open()) {
                hide_long_press_buttons();
                return;
            }
            // The tile's own members are used again after this signal, so a slot must not delete
            // the tile on the spot.
            emit short_pressed(this);
        }
        // A release farther away was a drag: nothing to report.
        _press_position.reset();
    } else if (event->button() == Qt::RightButton && long_press_enabled) {
        _long_press_timer.stop();
        _press_position = at;
        _on_long_press_timeout();
    }
}

// Moving press_radius away ends the gesture, so dragging the list neither opens a tile nor raises
// its menu. After a long press the position is already gone, and the finger may drift without
// closing the menu.
void GalleryItem::mouseMoveEvent(QMouseEvent* event) {
    if (!_press_position || !(event->buttons() & Qt::LeftButton))
        return;
    if (QLineF(event->position(), *_press_position).length() >= press_radius) {
        if (menu_open())
            hide_long_press_buttons();
        _press_position.reset();
        _long_press_timer.stop();
    }
}

// Gives the keyboard the mouse's two gestures: a press key is a tap, Menu or Shift+F10 a long
// press. The latter calls _raise_long_press directly, as there is no press position or timer to
// check. Repeats of a held key are swallowed, or holding it would open and close the menu in turn.
void GalleryItem::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool menu_key = key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (ui::accessibility::is_press_key(key) && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            // As a tap: an open menu closes, else the tile opens.
            if (menu_open())
                hide_long_press_buttons();
            else
                emit short_pressed(this);
        }
        event->accept();
    } else if (menu_key && long_press_enabled) {
        if (!event->isAutoRepeat())
            _raise_long_press();
        event->accept();
    } else if ((key == Qt::Key_Escape || key == Qt::Key_Back) && menu_open()) {
        // Keys of the menu's buttons come here too: Escape leaves the menu,
        // not the screen.
        hide_long_press_buttons();
        setFocus(Qt::TabFocusReason);
        event->accept();
    } else {
        QFrame::keyPressEvent(event);
    }
}

QString GalleryItem::kind_name() const {
    return platform::tr_ctx("Picture", "chat");
}

// The accessible name is stored as finished text, so it has to be set again in the new language.
void GalleryItem::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(kind_name());
    QFrame::changeEvent(event);
}

void GalleryItem::showEvent(QShowEvent* event) {
    // Named here, not in the constructor: the kind is the subclass's.
    setAccessibleName(kind_name());
    QFrame::showEvent(event);
}

void GalleryItem::_on_long_press_timeout() {
    if (!long_press_enabled || !_press_position)
        return;
    // Ends the gesture before the menu opens; otherwise the coming release would count as a tap.
    _press_position.reset();
    _raise_long_press();
}

// The tile reacts first and reports second, so listeners find a picture's menu already open.
void GalleryItem::_raise_long_press() {
    on_long_press();
    emit long_pressed(this);
}

// ---- pictures ---------------------------------------------------------------

GalleryItemImg::GalleryItemImg(Services& services, QWidget* parent) : GalleryItem(parent), _services(services) {
    setObjectName(QStringLiteral("GalleryItemImg"));
}

// Works from the square kept in memory. Before a picture has arrived there is nothing to rebuild,
// and the flag takes effect in _arrived.
void GalleryItemImg::set_image_pixelate(bool on) {
    if (pixelate == on)
        return;
    pixelate = on;
    rebuild_shown();
}

QImage GalleryItemImg::finish_picture(const QImage& square) const {
    if (!pixelate)
        return square;
    // Fewer cells than a chat bubble: a tile is small, and a face must not show.
    return PixelateEffect::pixelate(square, 12);
}

void GalleryItemImg::paint_badges(QPainter& painter, const QRect& area) const {
    if (!pixelate)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = badge_rect(area, ui::theme::scale());
    paint_badge_disc(painter, disc);
    // A padlock: a round shackle over a rounded body.
    const double u = disc.width() / 10;
    const QRectF body(disc.center().x() - 2.6 * u, disc.center().y() - 0.6 * u, 5.2 * u, 3.8 * u);
    painter.setPen(QPen(Qt::white, 1.1 * u, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse. Its
    // ends stop 0.4 units above the body, and the round caps, 0.55 units in radius, close that
    // gap.
    painter.drawArc(QRectF(body.center().x() - 1.7 * u, body.top() - 3.0 * u, 3.4 * u, 5.2 * u), 0, 180 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(body, 0.8 * u, 0.8 * u);
}

// Runs once, at the first long press, so tiles that are never pressed carry no extra widgets. The
// menu is a child of the tile: it covers the tile and is deleted with it.
void GalleryItemImg::_build_menu() {
    _menu = new QWidget(this);
    _menu->setObjectName(QStringLiteral("ButtonContainer"));
    _menu->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(_menu);
    using ui::theme::px;
    column->setContentsMargins(px(6), px(6), px(6), px(6));
    column->setSpacing(px(5));
    column->addStretch(1);
    _background_button = new WrappingButton(TILE_MENU_METRICS, _menu);
    _background_button->setObjectName(QStringLiteral("SetAsBackgroundButton"));
    connect(_background_button, &QPushButton::clicked, this, &GalleryItemImg::_on_background_pressed);
    column->addWidget(_background_button);
    _save_button = new WrappingButton(TILE_MENU_METRICS, _menu);
    _save_button->setObjectName(QStringLiteral("SaveToDeviceButton"));
    connect(_save_button, &QPushButton::clicked, this, &GalleryItemImg::_on_save_pressed);
    column->addWidget(_save_button);
    // Tab goes from the tile into its menu, and Return presses what it reached.
    QWidget::setTabOrder(this, _background_button);
    QWidget::setTabOrder(_background_button, _save_button);
    for (QPushButton* button : {_background_button, _save_button}) {
        button->setFocusPolicy(Qt::TabFocus);
        // A plain QPushButton leaves Return alone unless it is auto-default; the key would then
        // pass up to the tile, which would close the menu instead of pressing the button.
        button->setAutoDefault(true);
    }
    _save_note = new QLabel(_menu);
    _save_note->setObjectName(QStringLiteral("SaveNote"));
    _save_note->setAlignment(Qt::AlignCenter);
    _save_note->setWordWrap(true);
    _save_note->hide();
    column->addWidget(_save_note);
    column->addStretch(1);
    _menu->setGeometry(rect());
    _menu->hide();
    _retranslate();
}

// The save button stands for the whole menu here: _build_menu makes all its parts before it calls
// this, so when the button exists the note and the other button do too.
void GalleryItemImg::_retranslate() {
    if (!_save_button)
        return;
    using platform::tr_ctx;
    static_cast<WrappingButton*>(_save_button)->set_caption(tr_ctx("Save to device", "gallery"));
    _save_note->setText(tr_ctx("Couldn't save the picture", "gallery"));
    // The background is one setting shared by all tiles, so it is read anew each time: another
    // tile may have changed it since this menu was last open.
    const bool is_background = _services.chat_app_global.read_global(BACKGROUND_GLOBAL).toString() == item_path();
    static_cast<WrappingButton*>(_background_button)
        ->set_caption(is_background ? tr_ctx("Reset Background") : tr_ctx("Set as Background"));
}

// The menu is kept between uses, so each opening renews the captions, hides a note left from a
// failed save and fits the menu to the tile's present size.
void GalleryItemImg::on_long_press() {
    if (!_menu)
        _build_menu();
    _retranslate();
    _save_note->hide();
    _menu->setGeometry(rect());
    _menu->show();
    _menu->raise();
    // Opened from the keyboard, the menu's first choice takes the keys.
    if (hasFocus())
        _background_button->setFocus(Qt::TabFocusReason);
}

bool GalleryItemImg::menu_open() const {
    return _menu && !_menu->isHidden();
}

void GalleryItemImg::hide_long_press_buttons() {
    if (!_menu)
        return;
    // Asked before hiding, because Qt moves the focus away from a widget that gets hidden. Focus
    // returns to the tile only if the menu had it, so closing by mouse doesn't draw the keyboard's
    // ring.
    const bool had_focus = _menu->isAncestorOf(QApplication::focusWidget());
    _menu->hide();
    if (had_focus)
        setFocus(Qt::TabFocusReason);
}

// A switch on the same comparison that picks the caption: on the current background it writes
// null, on another picture this tile's path.
void GalleryItemImg::_on_background_pressed() {
    hide_long_press_buttons();
    ChatAppGlobal& globals = _services.chat_app_global;
    if (globals.read_global(BACKGROUND_GLOBAL).toString() == item_path())
        globals.write_global(BACKGROUND_GLOBAL, QJsonValue());
    else
        globals.write_global(BACKGROUND_GLOBAL, item_path());
}

void GalleryItemImg::_on_save_pressed() {
    // Only a finished save closes the menu. After a failure it stays open with the note, so saving
    // can be tried again.
    switch (picture_saving::save_to_downloads(item_path())) {
        case picture_saving::Result::SAVED:
            hide_long_press_buttons();
            break;
        case picture_saving::Result::FAILED:
            _show_save_note();
            break;
        case picture_saving::Result::NO_PICTURE:
            break;
    }
}

void GalleryItemImg::_show_save_note() {
    _save_note->show();
    // The note is the timer's context object, so a tile deleted within the 2.5 seconds takes the
    // pending call with it.
    QTimer::singleShot(platform::clock::timer_ms(2.5), _save_note, &QWidget::hide);
}

void GalleryItemImg::resizeEvent(QResizeEvent* event) {
    GalleryItem::resizeEvent(event);
    // The tile has no layout that would size the menu, so it has to follow by hand.
    if (_menu)
        _menu->setGeometry(rect());
}

void GalleryItemImg::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    GalleryItem::changeEvent(event);
}

// ---- voice messages and videos ----------------------------------------------

void GalleryItemAudio::paint_badges(QPainter& painter, const QRect& area) const {
    if (picture_state() == PictureState::SHOWN)
        return;  // the waveform picture says it all
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 170), std::max(2.0, area.width() / 40.0), Qt::SolidLine, Qt::RoundCap));
    const int bars = 9;
    for (int i = 0; i < bars; ++i) {
        // The nine bars spread evenly from 20% to 80% of the width: on a tile 100 wide the first
        // stands at 20, the fifth at 50 and the last at 80.
        const double x = area.left() + area.width() * (0.2 + 0.6 * i / (bars - 1));
        // The heights follow a fixed sine pattern between 10% and 35% of the tile, the same for
        // every message; they are not taken from the sound.
        const double h = area.height() * (0.1 + 0.25 * std::abs(std::sin(i * 1.7)));
        painter.drawLine(QPointF(x, area.center().y() - h / 2), QPointF(x, area.center().y() + h / 2));
    }
}

QString GalleryItemAudio::kind_name() const {
    return platform::tr_ctx("Voice message", "chat");
}

QString GalleryItemVideo::kind_name() const {
    return platform::tr_ctx("Video", "chat");
}

// The tile draws the thumbnail, while item_path stays the video. An empty result is allowed:
// load_picture then shows the plain tile with its badge.
QString GalleryItemVideo::picture_path() const {
    return util_video_names::get_thumb_path(item_path());
}

void GalleryItemVideo::paint_badges(QPainter& painter, const QRect& area) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = badge_rect(area, ui::theme::scale());
    paint_badge_disc(painter, disc);
    const double u = disc.width() / 10;
    const QPointF c = disc.center();
    // The tip lies farther from the middle than the base, 2.8 units against 1.6, because a
    // triangle's weight sits near its base; centred by its box, it would look shifted to the left.
    const QPointF triangle[] = {
        {c.x() - 1.6 * u, c.y() - 2.6 * u}, {c.x() - 1.6 * u, c.y() + 2.6 * u}, {c.x() + 2.8 * u, c.y()}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(triangle, 3);
}
