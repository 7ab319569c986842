#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QPoint>

#include <optional>

#include "core/chat_app/speaker_kind.h"

class BubblePicture;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class VoiceMessageBar;

// One shown message of a conversation: text, a picture or video thumbnail, or
// a voice message, in the layout of its kind (a centred system line, the
// player's bubble on the right, a character's on the left). It holds no
// conversation state: the controller fills it and listens to its taps.
class msg_bubble_generic : public QWidget {
    Q_OBJECT
public:
    using Kind = SpeakerKind;
    static constexpr Kind SYSTEM = SpeakerKind::SYSTEM;
    static constexpr Kind PLAYER = SpeakerKind::PLAYER;
    static constexpr Kind CHARACTER = SpeakerKind::CHARACTER;

    static constexpr int EMOJI_ONLY_SCALE = 2;
    static constexpr int SINGLE_EMOJI_SCALE = 3;

    explicit msg_bubble_generic(Kind kind, QWidget* parent = nullptr);

    Kind get_type() const { return _kind; }

    void set_text(const QString& new_text);
    void show_character_name(const QString& new_character_name);
    void set_image(const QString& new_img_path, bool async_loading = false);
    void set_image_pixelate(bool pixelate);
    void set_audio_message(const QString& audio_path);
    void set_video(const QString& new_video_path);
    // Who a screen reader says the message is from, for chats that show no
    // name on the bubble (the player's own are "You" without it).
    void set_speaker(const QString& display_name);

    // What a messenger shows around a message, each part made on first use
    // (most bubbles need none) and hidden while its text is empty: the small
    // time at the end of a run of messages, the day divider above the first
    // message of a day, and "Seen" under the player's last reply.
    void set_time_caption(const QString& time);
    void set_day_divider(const QString& day);
    void set_seen_caption(const QString& seen);
    // A group chat's look: the sender's round picture (`picture_path`, or the
    // initial of the shown name in the colour of `name` when there is none;
    // call it after show_character_name) in a column beside
    // each of the sender's bubbles, drawn only beside the last of a run; and a
    // bubble that goes on with the run above stands closer to it.
    void set_sender_picture(const QString& picture_path, const QString& name);
    void set_run_place(bool continues_run_above, bool ends_run);
    // The picture column, made by set_sender_picture.
    QWidget* sender_picture() const;
    bool sender_picture_shown() const;
    // A time skip of the story: a system line drawn as a divider.
    void set_time_skip(bool time_skip);
    bool is_time_skip() const { return _time_skip; }
    QString time_caption() const;
    QString day_divider() const;
    QString seen_caption() const;

    // A bubble that only ever showed text (no picture, voice message or
    // speaker's name) can be given another line: building and styling a new
    // one costs more than refilling it.
    bool reusable_for_text() const { return !_media && !_voice && !_name && !_picture; }
    // Forgets the entry it showed; set_text gives it the next one.
    void clear_for_reuse();
    // Counts clear_for_reuse, so somebody holding on to the bubble can tell
    // that it now shows another entry.
    int reuse_count() const { return _reuse_count; }

    // The factor by which set_text grows a text: 1, EMOJI_ONLY_SCALE or
    // SINGLE_EMOJI_SCALE.
    static int emoji_scale(const QString& text);
    // The colour a speaker's name is shown in; the same name has the same
    // colour in every chat.
    static QColor name_color(const QString& name);

    int history_index = -1;
    // Whose run of messages the bubble belongs to: "player", "system", or the
    // speaking character's name in lower case.
    QString sender;
    // What kind of content the bubble shows, for the screen reader's words.
    enum class Content { TEXT, PICTURE, VOICE, VIDEO };
    QString img_path;
    QString video_path;
    int press_radius = 10;
    QIcon audio_play;
    QIcon audio_pause;

    QLabel* text_label() const { return _text; }
    // Made on first use; hidden until show_character_name.
    QLabel* name_label() const;
    BubblePicture* media() const { return _media; }
    VoiceMessageBar* voice_message() const { return _voice; }
    // The rounded frame that carries the parts (the rest of the row is margin).
    QFrame* frame() const;
    // Made on first use, like the captions they show.
    QLabel* day_label() const { return _day; }
    QLabel* seen_label() const { return _seen; }

    // Whether a tap on the bubble does something (a voice message's own bar
    // takes its taps).
    bool tappable() const;
    // What a tap does: the picture or video in the viewer, else the jump-back
    // question. Return, Enter or Space do it to a bubble with the focus (the
    // conversation screen hands the focus round its bubbles with Tab).
    void activate();

signals:
    void jump_back_triggered(int history_index);
    void image_triggered(const QString& img_path);
    void video_triggered(const QString& video_path);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Part { TEXT, MEDIA, VOICE };
    void _show_part(Part part);
    void _describe();
    void _ensure_media();
    void _ensure_voice();
    void _update_width();
    void _apply_metrics();
    void _apply_text_scale();
    bool _within_press_radius(const QPointF& position) const;
    // Shows `text` on the caption `label`, made the first time a text is not
    // empty: above the row (position 0) or below it (1).
    void _caption(QLabel*& label, const QString& text, const char* name, int position);

    class Frame;
    class SenderPicture;
    Kind _kind;
    SenderPicture* _picture = nullptr;
    QHBoxLayout* _row = nullptr;
    bool _continues_run = false;
    Frame* _frame = nullptr;
    mutable QLabel* _name = nullptr;
    QLabel* _day = nullptr;
    QLabel* _seen = nullptr;
    QVBoxLayout* _column = nullptr;
    bool _time_skip = false;
    QLabel* _text = nullptr;
    // Media and voice parts are built on first use: most bubbles are text and
    // a long chat holds many of them.
    BubblePicture* _media = nullptr;
    VoiceMessageBar* _voice = nullptr;
    std::optional<QPointF> _press_position;
    int _text_scale = 1;
    int _reuse_count = 0;
    QString _speaker;
    Content _content = Content::TEXT;
    bool _restyling = false;
};
