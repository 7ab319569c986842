/*
 * Shows one chat entry in a rounded frame that holds text, a picture, a video's thumbnail or a
 * voice bar, and reports taps on it. The setters for content switch the visible part through
 * _show_part, then renew the accessible name in _describe. _apply_metrics sets margins from the
 * theme's scale and the captions, and _update_width reads those margins to limit the frame, so it
 * has to run after them. Optional pieces such as the name, sender picture, day divider, picture
 * and voice bar are created on first use, and their pointers are null until then.
 */
#include "ui/chat_app/msg_bubble_generic.h"

#include "core/chat_app/util_dialogue.h"
#include "core/util/util_video_names.h"
#include "platform/translation_server.h"
#include "ui/chat_app/bubble_picture.h"
#include "ui/gallery/pixelate_effect.h"
#include "ui/gallery/voice_message_bar.h"
#include "ui/media_loading.h"
#include "ui/accessibility.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The names go into the "kind" property of the bubble, its frame and its labels, where style sheet
// rules can select on them.
const char* kind_name(msg_bubble_generic::Kind kind) {
    switch (kind) {
        case msg_bubble_generic::SYSTEM:
            return "system";
        case msg_bubble_generic::PLAYER:
            return "player";
        case msg_bubble_generic::CHARACTER:
            break;
    }
    return "character";
}

// How much of the row a bubble may take; system lines may run wider.
double width_share(msg_bubble_generic::Kind kind) {
    return kind == msg_bubble_generic::SYSTEM ? 0.9 : 0.78;
}

constexpr int FRAME_PADDING_X = 14;
constexpr int FRAME_PADDING_Y = 9;
constexpr int VOICE_WIDTH = 260;

// A font set in points reports a pixel size of -1, so the point size is converted instead: 12
// points give 12 * 96 / 72 = 16 pixels.
double font_pixel_size(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // 72 points to the inch at the logical 96 dots per inch.
    return font.pointSizeF() * 96.0 / 72.0;
}

// A label whose measurements are shared by every label that shows the same
// text in the same font and shape. Measuring wrapped text means shaping it
// several times (and for colour emoji decoding their glyphs), while a long
// chat builds the same bubbles again each time the player scrolls back to
// them; the layout asks a label for its sizes many times besides.
class MeasuredLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override { return _entry().size_hint; }
    QSize minimumSizeHint() const override { return _entry().minimum_size_hint; }
    // Keeps the heights for the last few widths asked about, dropping the oldest first. The entry
    // is a reference into the shared cache, so nothing between fetching it and the append may
    // insert into or clear that cache.
    int heightForWidth(int width) const override {
        Entry& entry = _entry();
        for (const auto& [w, h] : entry.heights)
            if (w == width)
                return h;
        const int height = QLabel::heightForWidth(width);
        if (entry.heights.size() >= MAX_WIDTHS)
            entry.heights.removeFirst();
        entry.heights.append({width, height});
        return height;
    }

private:
    // Holds what the cached sizes depend on. A label property that changes the measurements but is
    // missing here would hand one label the sizes of another. The text format is left out because
    // both the text and the name label are set to plain text.
    struct Key {
        QString text;
        QString font;
        int flags;
        int margin;
        int indent;
        int frame;
        QMargins contents;
        int min_width;
        int max_width;
        int policy;
        bool operator==(const Key&) const = default;
    };
    // Has to use the same fields as the comparison, since equal keys must have equal hashes. The
    // margins are passed side by side as four numbers.
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.text, key.font, key.flags, key.margin, key.indent, key.frame, key.contents.left(),
                          key.contents.top(), key.contents.right(), key.contents.bottom(), key.min_width, key.max_width,
                          key.policy);
    }
    struct Entry {
        QSize size_hint;
        QSize minimum_size_hint;
        QList<std::pair<int, int>> heights;
    };
    static constexpr qsizetype MAX_WIDTHS = 4;
    static constexpr qsizetype MAX_ENTRIES = 4096;

    // Finds or makes the shared measurements for the label's present state. The key is built anew
    // on each call, so a changed text, font or width limit leads to another entry without any
    // explicit invalidation.
    Entry& _entry() const {
        // Polishing may change the font; the base class polishes first too.
        ensurePolished();
        static QHash<Key, Entry> cache;
        // Flags and policies are packed into one integer each. Bit 30 stands for right-to-left
        // layout, clear of the alignment and wrap bits; a policy of Preferred both ways becomes 5
        // << 8 | 5 = 1285.
        Key key{
            text(),
            font().key(),
            static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0) |
                (layoutDirection() == Qt::RightToLeft ? 1 << 30 : 0),
            margin(),
            indent(),
            frameWidth(),
            contentsMargins(),
            minimumWidth(),
            maximumWidth(),
            static_cast<int>(sizePolicy().horizontalPolicy()) << 8 | static_cast<int>(sizePolicy().verticalPolicy())};
        const auto found = cache.find(key);
        if (found != cache.end())
            return *found;
        // A full cache is emptied as a whole, which costs some measuring again but needs no record
        // of use. References handed out earlier are invalid from here on.
        if (cache.size() >= MAX_ENTRIES)
            cache.clear();
        // Called by the base class's name: the overrides above would come straight back here, find
        // no entry yet and recurse without end.
        const QSize minimum = QLabel::minimumSizeHint();
        const QSize hint = QLabel::sizeHint();
        return *cache.insert(std::move(key), Entry{hint, minimum, {}});
    }
};

// The widest line of `text`, measured once per text and font.
int natural_width(const QFont& font, const QString& text) {
    // Keyed by font as well as text, so a label restyled for a new scale is measured afresh rather
    // than given its old width.
    static QHash<std::pair<QString, QString>, int> cache;
    std::pair<QString, QString> key{font.key(), text};
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() >= 4096)
        cache.clear();
    const QFontMetrics metrics(font);
    int natural = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    cache.insert(std::move(key), natural);
    return natural;
}

}  // namespace

// The rounded frame, which draws the time at its end itself: every run of
// messages shows one, and a label of its own per bubble cost a chat's opening
// a tenth of its time in styling alone.
class msg_bubble_generic::Frame : public QFrame {
public:
    using QFrame::QFrame;

    static constexpr int CAPTION_PX = 11;

    QString caption;
    QColor caption_color;
    // The room the caption takes below the frame's parts, and beside them.
    int caption_height = 0;
    int caption_width = 0;

    QFont caption_font() const {
        QFont small = font();
        small.setPixelSize(ui::theme::px(CAPTION_PX));
        return small;
    }
    // Measures the room the caption needs but does not reserve it; _apply_metrics turns the two
    // sizes into the frame's bottom margin and minimum width. Both sizes are 0 for an empty text,
    // which _apply_metrics takes as having no caption.
    void set_caption(const QString& text) {
        caption = text;
        if (text.isEmpty()) {
            caption_height = caption_width = 0;
            return;
        }
        const QFontMetrics metrics(caption_font());
        caption_height = metrics.height();
        caption_width = metrics.horizontalAdvance(text);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        if (caption.isEmpty())
            return;
        QPainter painter(this);
        painter.setFont(caption_font());
        painter.setPen(caption_color);
        const int inset = ui::theme::px(10);
        // The insets put the caption's right end px(10) from the frame's edge and its bottom px(5)
        // above the lower one. The same px(10) is counted twice in the frame's minimum width, once
        // for each side.
        const QRect area = rect().adjusted(inset, 0, -inset, -ui::theme::px(5));
        painter.drawText(area, Qt::AlignRight | Qt::AlignBottom, caption);
    }
};

// The sender's round picture beside a group chat's bubbles. Every bubble of
// the sender keeps the column, so a run's bubbles line up, and only the last
// of the run paints in it.
class msg_bubble_generic::SenderPicture : public QWidget {
public:
    static constexpr int SIZE_PX = 30;
    static constexpr int GAP_PX = 6;

    SenderPicture(const QString& path, const QString& name, const QString& shown_name, QWidget* parent)
        : QWidget(parent), _path(path), _color(name_color(name)), _initial(shown_name.left(1).toUpper()) {
        setObjectName(QStringLiteral("SenderPicture"));
        // Presses on the picture reach the bubble beneath, whose mousePressEvent turns them down
        // because they lie outside the frame.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        apply_metrics();
    }
    void apply_metrics() { setFixedSize(ui::theme::px(SIZE_PX), ui::theme::px(SIZE_PX)); }
    // Changes what is painted but not the widget's size, so a bubble does not shift sideways when
    // a later one takes over as the last of its run.
    void set_shown(bool shown) {
        if (shown == _shown)
            return;
        _shown = shown;
        update();
    }
    bool shown() const { return _shown; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!_shown)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A null pixmap comes back both for an empty path and for a picture that could not be
        // loaded; either way the initial is drawn instead.
        const QPixmap round = round_picture(_path, width());
        if (!round.isNull()) {
            painter.drawPixmap(0, 0, round);
            return;
        }
        // No picture in the roster: the speaker's initial in the name's colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(rect());
        QFont initial = font();
        initial.setPixelSize(width() / 2);
        initial.setBold(true);
        painter.setFont(initial);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, _initial);
    }

private:
    // A group chat shows the same few faces again and again: each is loaded
    // and cut round once per size.
    static QPixmap round_picture(const QString& path, int size) {
        if (path.isEmpty() || size <= 0)
            return {};
        static QHash<std::pair<QString, int>, QPixmap> made;
        std::pair<QString, int> key{path, size};
        const auto found = made.constFind(key);
        if (found != made.constEnd())
            return *found;
        const QImage image = ui::media_loading::load_picture(path);
        QPixmap round;
        if (!image.isNull()) {
            // Scales until the shorter side fills the circle, then centres the rest so it is cut
            // off evenly. At size 30, a 400 x 200 picture becomes 60 x 30 and is drawn from x =
            // (30 - 60) / 2 = -15.
            const QImage square = image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            round = QPixmap(size, size);
            round.fill(Qt::transparent);
            QPainter painter(&round);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath circle;
            circle.addEllipse(0, 0, size, size);
            painter.setClipPath(circle);
            painter.drawImage((size - square.width()) / 2, (size - square.height()) / 2, square);
        }
        // A picture that failed to load is stored too, as a null pixmap, so later paints do not go
        // to the file again.
        made.insert(std::move(key), round);
        return round;
    }

    QString _path;
    QColor _color;
    QString _initial;
    bool _shown = false;
};

msg_bubble_generic::msg_bubble_generic(Kind kind, QWidget* parent) : QWidget(parent), _kind(kind) {
    setObjectName(QStringLiteral("MsgBubble"));
    setProperty("kind", QString::fromLatin1(kind_name(kind)));
    ui::accessibility::set_role(this, QAccessible::StaticText);

    _frame = new Frame(this);
    ui::accessibility::add_focus_ring(this, 20, _frame);
    _frame->setObjectName(QStringLiteral("Bubble"));
    _frame->setProperty("kind", QString::fromLatin1(kind_name(kind)));
    auto* parts = new QVBoxLayout(_frame);

    _text = new MeasuredLabel(_frame);
    _text->setObjectName(QStringLiteral("TextLabel"));
    _text->setProperty("kind", QString::fromLatin1(kind_name(kind)));
    // Script lines are shown as written; markup in them is not interpreted.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setAlignment(kind == SYSTEM ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    parts->addWidget(_text);

    // The day divider and "Seen" go above and below the row, when a bubble
    // needs them.
    _column = new QVBoxLayout(this);
    _column->setSpacing(0);
    auto* row = new QHBoxLayout();
    _row = row;
    _column->addLayout(row);
    row->setSpacing(0);
    // The stretches decide the side: a player's bubble has one on its left and sits right, a
    // character's has one on its right and sits left, and a system line has both and is centred.
    if (kind != CHARACTER)
        row->addStretch(1);
    row->addWidget(_frame, 0);
    if (kind != PLAYER)
        row->addStretch(1);
    // Comes last because it reaches through the layouts of both the bubble and the frame, which
    // have to exist by then.
    _apply_metrics();
}

// Sizes of the 540 x 960 layout, at the theme's present scale.
void msg_bubble_generic::_apply_metrics() {
    // Within a run the bubbles stand close; a new run keeps a clear gap.
    const int top = _continues_run ? 0 : (_picture ? ui::theme::px(9) : ui::theme::px(3));
    layout()->setContentsMargins(ui::theme::px(12), top, ui::theme::px(12), ui::theme::px(3));
    if (_picture) {
        _picture->apply_metrics();
        _row->setSpacing(ui::theme::px(SenderPicture::GAP_PX));
    }
    auto* parts = static_cast<QVBoxLayout*>(_frame->layout());
    parts->setSpacing(ui::theme::px(3));
    const int caption = _frame->caption_height;
    // isVisibleTo asks whether the part would show along with the bubble. isVisible would be false
    // for a bubble not yet on screen, and a picture set before the first show would get the
    // margins meant for text.
    if (_media && _media->isVisibleTo(this)) {
        const int edge = ui::theme::px(4);
        parts->setContentsMargins(edge, _name && _name->isVisibleTo(this) ? ui::theme::px(FRAME_PADDING_Y) : edge, edge,
                                  edge + caption);
    } else {
        // With a caption, the lower padding gives way to a small gap plus the caption's height, as
        // the frame paints the time into that margin.
        parts->setContentsMargins(ui::theme::px(FRAME_PADDING_X), ui::theme::px(FRAME_PADDING_Y),
                                  ui::theme::px(FRAME_PADDING_X),
                                  caption ? ui::theme::px(4) + caption : ui::theme::px(FRAME_PADDING_Y));
    }
    // Keeps a very short message from being narrower than its time: a caption 30 pixels wide with
    // px(10) at 10 needs 30 + 2 * 10 = 50. Without a caption the limit is lifted again.
    _frame->setMinimumWidth(caption ? _frame->caption_width + 2 * ui::theme::px(10) : 0);
    if (_voice)
        _voice->setFixedWidth(ui::theme::px(VOICE_WIDTH));
}

// Removes the label's own sheet before reading the font, so the factor applies to the theme's size
// and not to an earlier result. Otherwise a factor of 2 on 16 pixels would give 32 the first time
// and 64 the next.
void msg_bubble_generic::_apply_text_scale() {
    if (!_text->styleSheet().isEmpty())
        _text->setStyleSheet(QString());
    if (_text_scale == 1)
        return;
    // A style sheet of the label's own, so only this bubble grows; the theme
    // decides the base size.
    _text->ensurePolished();
    const double size = font_pixel_size(_text->font()) * _text_scale;
    _text->setStyleSheet(QStringLiteral("font-size: %1px;").arg(std::lround(size)));
}

void msg_bubble_generic::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::StyleChange || _restyling)
        return;
    // The theme was applied anew (a new scale): sizes of our own follow it.
    _restyling = true;
    // The order matters: _update_width needs the new margins, and it measures the text in the font
    // that _apply_text_scale leaves behind. The flag around the calls turns away a style change
    // that arrives while they run.
    _apply_metrics();
    _apply_text_scale();
    _update_width();
    _restyling = false;
}

// Returns 1 for ordinary or empty text, and a larger factor for a text made of emoji alone,
// depending on whether it comes down to a single one.
int msg_bubble_generic::emoji_scale(const QString& text) {
    // Digits count as emoji in Unicode because of the keycaps. The lookahead refuses a text with a
    // digit that no emoji component follows: in "12" the 2 ends the text, so it stays ordinary,
    // while a keycap's digit is followed by its combining marks.
    static const QRegularExpression emoji_only(
        QStringLiteral("^(?!.*\\p{Nd}(?!\\p{Emoji_Component}))[\\p{Emoji}\\p{Emoji_Modifier}\\p{Emoji_Component}]+$"));
    static const QRegularExpression joiners(QStringLiteral("[\\p{Emoji_Modifier}\\p{Emoji_Component}\\x{200D}]"));
    // No Latin letter is an emoji or a part of one; most lines have words,
    // and the expressions below are slow.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128 && c.isLetter(); }))
        return 1;
    const QString trimmed = text.trimmed();
    if (!emoji_only.match(trimmed).hasMatch())
        return 1;
    // Counts the code points left without modifiers, joiners and components. A thumb with a skin
    // tone leaves one and gets the single scale. A family joined from three people leaves three,
    // and a flag of two regional indicators leaves none, so both get the other scale.
    const QString base = QString(trimmed).remove(joiners);
    return base.toUcs4().size() == 1 ? SINGLE_EMOJI_SCALE : EMOJI_ONLY_SCALE;
}

QColor msg_bubble_generic::name_color(const QString& name) {
    qint64 hash = 0;
    const QList<uint> code_points = name.toUcs4();
    for (qsizetype i = 0; i < code_points.size(); ++i)
        hash += static_cast<qint64>(code_points[i]) * (i + 1) * 38;
    const double hue = static_cast<double>(hash % 359) / 359.0;
    // (x mod 40) / 100, brought below 0.2 by the remainder after 0.2, is
    // (x mod 20) / 100; integers keep 0.17 from turning into 0.1699….
    const double saturation = 0.55 + static_cast<double>(((hash >> 8) % 40) % 20) / 100.0;
    const double value = 0.8 + static_cast<double>((hash >> 16) % 20) / 100.0;
    return QColor::fromHsvF(static_cast<float>(hue), static_cast<float>(saturation), static_cast<float>(value), 1.0f);
}

// The text part is made visible first because _update_width skips a hidden label. The label gets
// its text before _describe and _update_width, which both read it back from there.
void msg_bubble_generic::set_text(const QString& new_text) {
    _show_part(Part::TEXT);
    const int factor = emoji_scale(new_text);
    const bool emoji = factor != 1;
    // The theme lets emoji stand free, without a bubble, in a colour font.
    if (_frame->property("emoji").toBool() != emoji) {
        _frame->setProperty("emoji", emoji);
        _text->setProperty("emoji", emoji);
        for (QWidget* styled : {static_cast<QWidget*>(_frame), static_cast<QWidget*>(_text)}) {
            if (!styled->testAttribute(Qt::WA_WState_Polished))
                continue;  // the first polish reads the new property anyway
            styled->style()->unpolish(styled);
            styled->style()->polish(styled);
        }
    }
    // A few emoji never need wrapping, and an unwrapped label measures its
    // text once instead of at every layout pass (colour emoji are costly to
    // measure).
    _text->setWordWrap(!emoji);
    // _update_width fixes the width of wrapped text and leaves unwrapped text alone, so a width
    // fixed for an earlier text has to be lifted here or it would cut off the emoji.
    if (emoji) {
        _text->setMinimumWidth(0);
        _text->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    _text_scale = factor;
    _apply_text_scale();
    _text->setText(new_text);
    _content = Content::TEXT;
    _describe();
    _update_width();
}

void msg_bubble_generic::set_speaker(const QString& display_name) {
    _speaker = display_name;
    _describe();
}

// Builds what a screen reader says for the bubble. The speaker is the one given to set_speaker,
// else the name label's text, else "You" for the player. Text is read as "speaker: text", but a
// system line is read without a speaker. It has to run again whenever the content or the name
// changes.
void msg_bubble_generic::_describe() {
    using platform::tr_ctx;
    QString speaker = _speaker;
    if (speaker.isEmpty() && _name && !_name->text().isEmpty())
        speaker = _name->text();
    if (speaker.isEmpty() && _kind == PLAYER)
        speaker = tr_ctx("You", "chat");
    QString spoken;
    switch (_content) {
        case Content::TEXT:
            spoken =
                speaker.isEmpty() || _kind == SYSTEM ? _text->text() : speaker + QStringLiteral(": ") + _text->text();
            break;
        case Content::PICTURE:
            spoken = speaker.isEmpty() ? tr_ctx("Picture", "chat") : tr_ctx("Picture from %1", "chat").arg(speaker);
            break;
        case Content::VOICE:
            spoken = speaker.isEmpty() ? tr_ctx("Voice message", "chat")
                                       : tr_ctx("Voice message from %1", "chat").arg(speaker);
            break;
        case Content::VIDEO:
            spoken = speaker.isEmpty() ? tr_ctx("Video", "chat") : tr_ctx("Video from %1", "chat").arg(speaker);
            break;
    }
    setAccessibleName(spoken);
}

// Asking for the label creates it, hidden, at the top of the frame. Code that just wants to know
// whether there is a name tests _name instead.
QLabel* msg_bubble_generic::name_label() const {
    if (!_name) {
        // Only group chats name their speakers: most bubbles never need one.
        _name = new MeasuredLabel(_frame);
        _name->setObjectName(QStringLiteral("NameLabel"));
        _name->setTextFormat(Qt::PlainText);
        _name->hide();
        static_cast<QVBoxLayout*>(_frame->layout())->insertWidget(0, _name);
    }
    return _name;
}

// Creates the label on the first text that is not empty, and from then on hides or refills it.
// Position 0 puts it above the row, centred; any other value puts it below, on the bubble's own
// side. The label is taken by reference so that the new pointer lands in the caller's field.
void msg_bubble_generic::_caption(QLabel*& label, const QString& text, const char* name, int position) {
    if (!label) {
        if (text.isEmpty())
            return;
        label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setProperty("kind", QString::fromLatin1(kind_name(_kind)));
        label->setTextFormat(Qt::PlainText);
        if (position == 0) {
            label->setAlignment(Qt::AlignCenter);
            _column->insertWidget(0, label, 0, Qt::AlignHCenter);
        } else {
            _column->addWidget(label, 0, _kind == PLAYER ? Qt::AlignRight : Qt::AlignLeft);
        }
    }
    // Leaves early when neither text nor visibility would change, which spares the list a new
    // layout.
    if (label->text() == text && label->isVisibleTo(this) == !text.isEmpty())
        return;
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

void msg_bubble_generic::set_day_divider(const QString& day) {
    _caption(_day, day, "DayDivider", 0);
}

void msg_bubble_generic::set_time_caption(const QString& time) {
    if (_frame->caption == time)
        return;
    _frame->set_caption(time);
    _frame->caption_color = ui::theme::color(
        _kind == PLAYER ? QStringLiteral("on_accent") : QStringLiteral("text_muted"), QColor(0x9a, 0xa1, 0xad));
    _apply_metrics();
    // Asked for explicitly, since going from one time to another of the same size changes no
    // margin and so need not cause a repaint.
    _frame->update();
}

void msg_bubble_generic::set_seen_caption(const QString& seen) {
    _caption(_seen, seen, "SeenCaption", 1);
}

QFrame* msg_bubble_generic::frame() const {
    return _frame;
}

QString msg_bubble_generic::time_caption() const {
    return _frame->caption;
}

QString msg_bubble_generic::day_divider() const {
    return _day && _day->isVisibleTo(this) ? _day->text() : QString();
}

QString msg_bubble_generic::seen_caption() const {
    return _seen && _seen->isVisibleTo(this) ? _seen->text() : QString();
}

// Both widgets carry the property, so the theme can style the frame and its text apart from usual
// messages. Widgets not polished yet read it when they are first styled.
void msg_bubble_generic::set_time_skip(bool time_skip) {
    if (_time_skip == time_skip)
        return;
    _time_skip = time_skip;
    for (QWidget* styled : {static_cast<QWidget*>(_frame), static_cast<QWidget*>(_text)}) {
        styled->setProperty("time_skip", time_skip);
        if (!styled->testAttribute(Qt::WA_WState_Polished))
            continue;
        styled->style()->unpolish(styled);
        styled->style()->polish(styled);
    }
}

void msg_bubble_generic::clear_for_reuse() {
    ++_reuse_count;
    history_index = -1;
    set_time_caption(QString());
    set_day_divider(QString());
    set_seen_caption(QString());
    _press_position.reset();
    // Null receiver and slot drop all connections to the signal. Otherwise a tap on the reused
    // bubble would also reach whoever had connected for its former entry.
    disconnect(this, &msg_bubble_generic::jump_back_triggered, nullptr, nullptr);
    disconnect(this, &msg_bubble_generic::image_triggered, nullptr, nullptr);
    disconnect(this, &msg_bubble_generic::video_triggered, nullptr, nullptr);
}

void msg_bubble_generic::show_character_name(const QString& new_character_name) {
    // Called for its side effect: it creates _name if this bubble has none yet.
    name_label();
    _name->setText(platform::tr_ctx(util_dialogue::display_capitalize(new_character_name.toLower()),
                                    QStringLiteral("characters")));
    // The colour comes from the name as passed in, not from its translation, so a speaker keeps it
    // in any language.
    _name->setStyleSheet(QStringLiteral("color: %1;").arg(name_color(new_character_name).name()));
    _name->show();
    _describe();
    _update_width();
}

// Has an effect once per bubble, and on character bubbles alone. show_character_name has to come
// first if the initial is to be that of the translated name; without it the untranslated name
// supplies the letter.
void msg_bubble_generic::set_sender_picture(const QString& picture_path, const QString& name) {
    if (_picture || _kind != CHARACTER)
        return;
    // The initial is the shown (translated) name's, the colour the name's own.
    _picture = new SenderPicture(picture_path, name, _name && !_name->text().isEmpty() ? _name->text() : name, this);
    _row->insertWidget(0, _picture, 0, Qt::AlignBottom);
    _apply_metrics();
    _update_width();
}

// Expects to be told again when a neighbour comes or goes: the first flag removes the gap above
// the bubble, the second decides whether the sender's picture is painted in its column.
void msg_bubble_generic::set_run_place(bool continues_run_above, bool ends_run) {
    if (_picture)
        _picture->set_shown(ends_run);
    if (continues_run_above == _continues_run)
        return;
    _continues_run = continues_run_above;
    _apply_metrics();
}

QWidget* msg_bubble_generic::sender_picture() const {
    return _picture;
}

bool msg_bubble_generic::sender_picture_shown() const {
    return _picture && _picture->shown();
}

void msg_bubble_generic::set_image(const QString& new_img_path, bool async_loading) {
    img_path = new_img_path;
    _ensure_media();
    _show_part(Part::MEDIA);
    _content = Content::PICTURE;
    _describe();
    if (!async_loading) {
        _media->set_picture(ui::media_loading::load_picture(new_img_path));
        return;
    }
    // Clears the former picture at once, so a bubble does not show it while the new one loads.
    _media->set_picture(QImage());
    const QString requested = new_img_path;
    // Loads may finish after set_image was called again with another path. The path is compared on
    // arrival, and a picture that is no longer wanted is dropped.
    ui::media_loading::load_picture_async(new_img_path, this, [this, requested](const QImage& picture) {
        if (img_path == requested)
            _media->set_picture(picture);
    });
}

void msg_bubble_generic::set_image_pixelate(bool pixelate) {
    _ensure_media();
    if (pixelate) {
        // The widget owns its effect and deletes the old one when another is set. The check keeps
        // an effect already in place, and the null pointer in the other branch removes it.
        if (!qobject_cast<PixelateEffect*>(_media->graphicsEffect()))
            _media->setGraphicsEffect(new PixelateEffect(_media));
    } else {
        _media->setGraphicsEffect(nullptr);
    }
}

void msg_bubble_generic::set_audio_message(const QString& audio_path) {
    _ensure_voice();
    _show_part(Part::VOICE);
    _content = Content::VOICE;
    _describe();
    ui::media_loading::load_clip_async(audio_path, this, [this](const QUrl& clip) { _voice->set_clip(clip); });
}

void msg_bubble_generic::set_video(const QString& new_video_path) {
    video_path = new_video_path;
    // This also stores the thumbnail's path in img_path and marks the content as a picture. The
    // content is therefore set to video and described again below, and activate looks at
    // video_path before img_path.
    set_image(util_video_names::get_thumb_path(new_video_path), false);
    _media->set_play_symbol_visible(true);
    _content = Content::VIDEO;
    _describe();
}

// Makes one of the three parts visible and hides the others that exist. The caller creates the
// wanted part beforehand, as a missing one is skipped.
void msg_bubble_generic::_show_part(Part part) {
    _text->setVisible(part == Part::TEXT);
    if (_media)
        _media->setVisible(part == Part::MEDIA);
    if (_voice)
        _voice->setVisible(part == Part::VOICE);
    _frame->setProperty("part", part == Part::TEXT ? "text" : part == Part::MEDIA ? "media" : "voice");
    // Pictures fill the frame up to its rounded edge; text sits in padding.
    _apply_metrics();
}

void msg_bubble_generic::_ensure_media() {
    if (_media)
        return;
    _media = new BubblePicture(_frame);
    // Starts hidden, so that set_image_pixelate may create the picture before any content is set
    // without showing an empty one.
    _media->hide();
    static_cast<QVBoxLayout*>(_frame->layout())->addWidget(_media);
}

void msg_bubble_generic::_ensure_voice() {
    if (_voice)
        return;
    _voice = new VoiceMessageBar(_frame);
    _voice->setObjectName(QStringLiteral("VoiceMessage"));
    _voice->ensure_icons();
    audio_play = _voice->audio_play;
    audio_pause = _voice->audio_pause;
    _voice->hide();
    static_cast<QVBoxLayout*>(_frame->layout())->addWidget(_voice);
    // Gives the new bar its fixed width, which _apply_metrics sets just for a bar that exists.
    _apply_metrics();
}

void msg_bubble_generic::_update_width() {
    int row_margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    if (_picture)
        row_margins += _picture->width() + _row->spacing();
    const int available = width() > row_margins ? width() - row_margins : 0;
    const int max_frame = static_cast<int>(available * width_share(_kind));
    if (max_frame <= 0)
        return;
    _frame->setMaximumWidth(max_frame);
    if (_media && _media->isVisibleTo(this))
        _media->setMaximumWidth(max_frame - 8);
    if (!_text->isVisibleTo(this) || !_text->wordWrap())
        return;
    // A short line gets a snug bubble; a long one wraps at the widest bubble.
    _text->ensurePolished();
    const int max_text = max_frame - 2 * ui::theme::px(FRAME_PADDING_X);
    int natural = natural_width(_text->font(), _text->text());
    if (_name && _name->isVisibleTo(this))
        natural = std::max(natural, natural_width(_name->font(), _name->text()));
    // The 2 extra pixels give the widest line some slack against wrapping. With room for 374, a
    // line of 100 gets 102, while one of 900 gets 374 and wraps. The inner maximum keeps the upper
    // bound from falling below 1, since std::clamp needs its bounds in order.
    _text->setFixedWidth(std::clamp(natural + 2, 1, std::max(1, max_text)));
}

void msg_bubble_generic::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _update_width();
}

// Also false when no press is remembered, so a release without a press of its own is not a tap.
bool msg_bubble_generic::_within_press_radius(const QPointF& position) const {
    return _press_position && QLineF(*_press_position, position).length() <= press_radius;
}

// Remembers where a left or right press on the frame began. Other buttons, presses beside the
// frame and presses on a voice message are ignored, which passes them on to the parent.
void msg_bubble_generic::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if ((button != Qt::LeftButton && button != Qt::RightButton) || (_voice && _voice->isVisible())) {
        event->ignore();
        return;
    }
    if (!_frame->geometry().contains(event->position().toPoint())) {
        _press_position.reset();
        event->ignore();
        return;
    }
    _press_position = event->position();
    event->accept();
}

void msg_bubble_generic::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if ((button != Qt::LeftButton && button != Qt::RightButton) || (_voice && _voice->isVisible())) {
        event->ignore();
        return;
    }
    const bool tap = _within_press_radius(event->position());
    _press_position.reset();
    event->accept();
    if (!tap)
        return;
    // A left tap on a picture or video opens it. A right tap there, like either button on a text,
    // asks to jump back to this entry.
    if (!img_path.isEmpty() && button == Qt::LeftButton) {
        activate();
        return;
    }
    emit jump_back_triggered(history_index);
}

bool msg_bubble_generic::tappable() const {
    return !(_voice && _voice->isVisible());
}

// Does what a left tap would do, for the keyboard as well. A video is tested first because it has
// a thumbnail path in img_path too.
void msg_bubble_generic::activate() {
    if (!tappable())
        return;
    if (!video_path.isEmpty())
        emit video_triggered(video_path);
    else if (!img_path.isEmpty())
        emit image_triggered(img_path);
    else
        emit jump_back_triggered(history_index);
}

void msg_bubble_generic::keyPressEvent(QKeyEvent* event) {
    // The other keys are the chat's (a reply's number, skip, jump back).
    if (ui::accessibility::is_press_key(event->key()) && event->modifiers() == Qt::NoModifier && tappable()) {
        // A held key repeats; the repeats are accepted but do nothing, so the bubble is activated
        // once and the chat does not see them either.
        if (!event->isAutoRepeat())
            activate();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Once the pointer has gone further than press_radius the press is forgotten, so returning to the
// starting point does not turn it back into a tap. The event is passed on in either case.
void msg_bubble_generic::mouseMoveEvent(QMouseEvent* event) {
    // A drag is a scroll of the list, never a tap.
    if (_press_position && !_within_press_radius(event->position()))
        _press_position.reset();
    event->ignore();
}
