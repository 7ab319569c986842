/*
 * Turns a character's data and chat summary into one painted, tappable row. Texts live in two
 * child labels, while picture, badge, chevron, highlight and focus ring are painted by hand.
 * _retranslate derives the strings from the stored character and summary, and _place_labels then
 * fits them to the width, so it runs second wherever both are needed. Labels are placed in widget
 * pixels, but paintEvent draws in layout units under a scaled painter, and values crossing between
 * the two have to be converted. Mouse and keyboard both end in the pressed signal, which carries
 * the stored character.
 */
#include "ui/chat_app/contacts_character_item.h"

#include <cmath>

#include <QCache>
#include <QEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/chat_app/chat_preview.h"
#include "core/chat_app/util_dialogue.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/accessibility.h"
#include "ui/theme.h"

namespace {

// Press and release both go through this test, so a middle button can neither start nor finish a
// tap.
bool counts_as_tap_button(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::RightButton;
}

// The middle square of a picture, so portraits and landscapes both fill the
// circle without being squeezed.
QImage centre_square(const QImage& image) {
    // A 300 x 500 portrait gives side 300 and offset (0, 100), dropping 100 pixels at the top and
    // at the bottom.
    const int side = std::min(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

}  // namespace

contacts_character_item::contacts_character_item(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ContactsCharacterItem"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(ui::theme::px(HEIGHT));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _name = new QLabel(this);
    _name->setObjectName(QStringLiteral("ContactName"));
    // The row itself is the mouse target over its text, so press and release are both measured in
    // the row's coordinates.
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
    _preview = new QLabel(this);
    _preview->setObjectName(QStringLiteral("ContactPreview"));
    _preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A message that happens to contain tags is shown letter for letter instead of being rendered
    // as rich text.
    _preview->setTextFormat(Qt::PlainText);
    _preview->hide();
    // Tab can reach the row, but a click does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
    ui::accessibility::set_role(this, QAccessible::Button);
}

void contacts_character_item::set_summary(const core::chat_activity::Summary& summary) {
    _summary = summary;
    // Must run before _place_labels, which reads the preview's visibility and its full_text
    // property, both set here. The badge is no label, so it needs the update() below.
    _retranslate();
    _place_labels();
    update();
}

QString contacts_character_item::preview_text() const {
    using platform::tr_ctx;
    // Translated now, so a language chosen since the chat was left shows too.
    const QString line = core::chat_preview::shown_text(_summary);
    QString text;
    switch (core::chat_activity::preview_kind(line)) {
        case core::chat_activity::PreviewKind::PICTURE:
            text = tr_ctx("Picture", "contacts");
            break;
        case core::chat_activity::PreviewKind::VOICE:
            text = tr_ctx("Voice message", "contacts");
            break;
        case core::chat_activity::PreviewKind::VIDEO:
            text = tr_ctx("Video", "contacts");
            break;
        case core::chat_activity::PreviewKind::TEXT:
            // Line breaks and runs of spaces become single spaces, so a message of several lines
            // fits the one-line label.
            text = line.simplified();
            break;
    }
    // Return before the prefix is added, or an empty message would show as a bare "You:".
    // _retranslate hides the label when it gets an empty text.
    if (text.isEmpty())
        return text;
    // The player's own last words read as theirs, as messengers show them.
    if (_summary.last_speaker.compare(QLatin1String("player"), Qt::CaseInsensitive) == 0)
        return tr_ctx("You: %1", "contacts").arg(text);
    return text;
}

// Leaves the label geometry alone: that follows from resizeEvent, set_summary or a style change.
void contacts_character_item::initialize(const QJsonObject& character_dict) {
    _character = character_dict;
    _retranslate();
    _load_picture();
}

// Read back from the label, so it is the translated name and follows a language change.
QString contacts_character_item::display_name() const {
    return _name->text();
}

QSize contacts_character_item::sizeHint() const {
    return QSize(ui::theme::px(360), ui::theme::px(HEIGHT));
}

// Works from the stored character and summary, which stay untranslated, so it can be run again for
// a new language.
void contacts_character_item::_retranslate() {
    const QString shown = util_dialogue::chat_to_character_name(_character.value(QStringLiteral("name")).toString());
    _name->setText(platform::tr_ctx(shown, QStringLiteral("characters")));
    const QString preview = preview_text();
    _preview->setVisible(!preview.isEmpty());
    // The label itself holds a shortened text that could not grow back, so the whole one is kept
    // here for _place_labels to cut afresh.
    _preview->setProperty("full_text", preview);
    // A language change does no new layout, so the text is cut to the label's present width here.
    _preview->setText(_preview->fontMetrics().elidedText(preview, Qt::ElideRight, std::max(0, _preview->width())));
    // A screen reader hears the row as the player sees it.
    QString spoken = _name->text();
    if (_summary.has_new)
        spoken += QStringLiteral(", ") + platform::tr_ctx("new", "contacts");
    if (!preview.isEmpty())
        spoken += QStringLiteral(": ") + preview;
    // A row with badge and preview is read as "Mia, new: You: ok", with the whole preview and not
    // the shortened one.
    setAccessibleName(spoken);
}

void contacts_character_item::_load_picture() {
    const QString path = _character.value(QStringLiteral("image")).toString();
    const qreal dpr = devicePixelRatioF();
    // Counted in device pixels: where px gives 81 and the screen's ratio is 2, the side is 162.
    const int side = static_cast<int>(ui::theme::px(PICTURE_SIZE) * dpr);
    // Every visit to the contacts screen shows the same few faces at the same
    // size; decoding and rounding them once keeps the screen quick to open.
    static QCache<QString, QPixmap> rounded(64);
    // The side is part of the key, so a change of scale or screen cannot bring back a picture of
    // the wrong size.
    const QString key = platform::paths::resolve_asset(path) + QLatin1Char('|') + QString::number(side);
    if (const QPixmap* known = rounded.object(key)) {
        // The cache owns the object and may drop it at a later insert, so the row keeps its own
        // copy and not the pointer.
        _picture = *known;
        // paintEvent's painter is already scaled by the theme, so the ratio includes that scale:
        // 162 pixels at ratio 2 and scale 1.5 measure 162 / 3 = 54 units.
        _picture.setDevicePixelRatio(dpr * ui::theme::scale());
        update();
        return;
    }
    QImageReader reader(platform::paths::resolve_asset(path));
    // Applies the orientation stored in a photo, before the square is cut.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A file that is missing or cannot be decoded clears the picture, and paintEvent falls back to
    // the letter disc. The failure is not cached, so the next load tries again.
    if (image.isNull()) {
        _picture = QPixmap();
        update();
        return;
    }
    // Drawn at the size it is shown, so the circle stays sharp at any scale.
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this the corners outside the circle would
    // show noise.
    round.fill(Qt::transparent);
    QPainter p(&round);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(circle);
    p.drawImage(QRect(0, 0, side, side),
                centre_square(image).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.end();
    _picture = QPixmap::fromImage(round);
    // The cache takes ownership. With the default cost of 1 it holds up to 64 pictures. The copy
    // goes in before the ratio is set, as a cache hit sets its own.
    rounded.insert(key, new QPixmap(_picture));
    _picture.setDevicePixelRatio(dpr * ui::theme::scale());
    update();
}

// In the 540 x 960 layout's units, like everything painted here.
QRect contacts_character_item::_picture_rect() const {
    // (76 - 54) / 2 leaves 11 units above and below the picture.
    return QRect(16, (HEIGHT - PICTURE_SIZE) / 2, PICTURE_SIZE, PICTURE_SIZE);
}

void contacts_character_item::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place_labels();
}

void contacts_character_item::_place_labels() {
    // QRect::right() is the last column inside, 16 + 54 - 1 = 69, so the text starts at unit 84.
    const int left = ui::theme::px(_picture_rect().right() + 15);
    // Room on the right for the chevron, and for the badge when there is one.
    const int right = ui::theme::px(_summary.has_new ? 58 : 36);
    // The badge reaches 50 units in from the right edge and the chevron about 27, so 58 and 36
    // keep text clear of them. A row narrower than its margins gets width 0, not a negative one.
    const int text_width = std::max(0, width() - left - right);
    // isVisibleTo also answers true while the row itself is not yet shown, so a layout done early
    // still counts the preview.
    if (_preview->isVisibleTo(this)) {
        const int name_height = _name->sizeHint().height();
        const int preview_height = _preview->sizeHint().height();
        const int gap = ui::theme::px(2);
        // Centres the two lines as one block: with height 76, name 20, gap 2 and preview 16, top
        // is 19.
        const int top = (height() - name_height - gap - preview_height) / 2;
        _name->setGeometry(left, top, text_width, name_height);
        _preview->setGeometry(left, top + name_height + gap, text_width, preview_height);
        const QString full = _preview->property("full_text").toString();
        _preview->setText(_preview->fontMetrics().elidedText(full, Qt::ElideRight, text_width));
    } else {
        // With the full height, the label's default vertical centring puts the name in the middle.
        _name->setGeometry(left, 0, text_width, height());
    }
}

void contacts_character_item::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_held)
        p.fillRect(rect(), ui::theme::color(QStringLiteral("surface_raised"), QColor(0x24, 0x28, 0x33)));
    const double s = ui::theme::scale();
    p.scale(s, s);
    // Back to layout units: 540 pixels at scale 1.5 are 360 units. The highlight above was filled
    // before scaling, as rect() is in pixels.
    const double width = this->width() / s;
    const double height = HEIGHT;

    const QRect picture = _picture_rect();
    if (!_picture.isNull()) {
        p.drawPixmap(picture, _picture);
    } else {
        // No picture: the first letter of the name on a plain disc.
        p.setPen(Qt::NoPen);
        p.setBrush(ui::theme::color(QStringLiteral("picture_placeholder"), QColor(0x2a, 0x2e, 0x37)));
        p.drawEllipse(picture);
        QFont font = p.font();
        font.setPixelSize(22);
        font.setBold(true);
        p.setFont(font);
        p.setPen(ui::theme::color(QStringLiteral("text_muted"), Qt::lightGray));
        p.drawText(picture, Qt::AlignCenter, display_name().left(1));
    }

    // A hairline under the text, as contact lists draw it, and a chevron.
    const QColor muted = ui::theme::color(QStringLiteral("text_muted"), Qt::gray);
    QColor line = ui::theme::color(QStringLiteral("control_border"), QColor(0x34, 0x3a, 0x47));
    p.setPen(QPen(line, 1));
    // The label's x is in pixels, hence the division. Half a unit up, the 1-unit pen covers the
    // last unit of the row instead of being cut in half.
    p.drawLine(QPointF(_name->x() / s, height - 0.5), QPointF(width, height - 0.5));
    p.setPen(QPen(muted, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tip(width - 20, height / 2.0);
    p.drawPolyline(QPolygonF({tip + QPointF(-6, -7), tip, tip + QPointF(-6, 7)}));
    if (_summary.has_new) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::theme::color(QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6)));
        p.drawEllipse(QPointF(width - 44, height / 2.0), 6, 6);
    }
    if (hasFocus() && _keyboard_focus) {
        p.setPen(QPen(ui::theme::color(QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6)), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 3, width - 6, height - 6), 10, 10);
    }
}

void contacts_character_item::mousePressEvent(QMouseEvent* event) {
    if (!counts_as_tap_button(event->button())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press only remembers its place and lights the row; the signal waits for the release.
    _press_position = event->position().toPoint();
    _held = true;
    update();
    event->accept();
}

void contacts_character_item::mouseReleaseEvent(QMouseEvent* event) {
    if (!counts_as_tap_button(event->button()) || !_press_position) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint travelled = event->position().toPoint() - *_press_position;
    event->accept();
    _held = false;
    update();
    // Moving 6 across and 8 down is exactly 10 and still a tap; 7 and 8 make about 10.6 and are
    // not.
    if (std::hypot(travelled.x(), travelled.y()) > TAP_SLOP) {
        // The player dragged the list; the press stays remembered, as a later
        // release near it still counts.
        return;
    }
    _press_position.reset();
    // Keep this last: a receiver may replace the screen, and no member is used after it.
    emit pressed(_character);
}

void contacts_character_item::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        emit pressed(_character);
        return;
    }
    // QWidget ignores keys it has no use for, so they travel on to the parent.
    QWidget::keyPressEvent(event);
}

void contacts_character_item::focusInEvent(QFocusEvent* event) {
    // Other reasons clear the flag too, so focus regained by switching back to the window shows no
    // ring.
    _keyboard_focus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void contacts_character_item::focusOutEvent(QFocusEvent* event) {
    _keyboard_focus = false;
    QWidget::focusOutEvent(event);
    update();
}

void contacts_character_item::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    // Before initialize there is no picture to load. Afterwards height, picture and labels are all
    // redone, as each was computed from theme sizes; labels are placed explicitly because an
    // unchanged size brings no resizeEvent.
    if (event->type() == QEvent::StyleChange && !_character.isEmpty()) {
        setFixedHeight(ui::theme::px(HEIGHT));
        _load_picture();
        _place_labels();
    }
    QWidget::changeEvent(event);
}
