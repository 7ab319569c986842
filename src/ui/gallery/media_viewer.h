#pragma once

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class ClipPlayer;
class QBoxLayout;
class QLabel;
class QToolButton;
class VoiceMessageBar;

// The full-screen overlay that shows one picture, video or audio clip above
// the screen that hosts it. It keeps no list of media: to step to a neighbour
// it asks its host (next/prev_image_request with the path it shows) and the
// host answers with another show_* call.
//
// A top bar holds a close button and, for hosts that step through a list, the
// item's place in it ("3 / 12"); hosts that let the player keep pictures get
// a save button under them. Below the media a caption names who sent it, and
// videos and voice messages get one bar of controls: play/pause, the time
// played, a scrub slider, the length and mute. A tap on a video shows or hides
// its controls (a tap on a picture or voice message closes, as before).
//
// Keys: Space plays or pauses, Left/Right seek five seconds in a clip (and
// step to the neighbours on a picture), Page Up/Down step in every mode, M
// mutes, Escape closes.
//
// Media that cannot be played (missing, empty, damaged, of the wrong kind)
// leave a "can't be played" note in place of the clip and one ERROR line in
// the log; the viewer still opens and closes.
class MediaViewer : public QWidget {
    Q_OBJECT
public:
    enum class Mode { PICTURE, VIDEO, AUDIO };

    // Covers `host` and follows its size; created hidden.
    explicit MediaViewer(QWidget* host);

    void show_image(const QString& path);
    void show_video(const QString& path);
    void show_audio(const QString& path);
    void close_viewer();
    // The shown item's place among the host's media, 1-based; shown as
    // "3 / 12" until the viewer closes or the host sets another. A count
    // under 2 hides it. Hosts that do not step never call it.
    void set_position_in_list(int number, int count);
    // Who sent the shown item and, when known, when it arrived; shown under
    // the media until the next show_* call. An empty sender and no time hide
    // the row; without a time only the sender shows.
    void set_caption(const QString& sender, const std::optional<QDateTime>& when = std::nullopt);
    // A time as the caption shows it, in the player's language ("14:05", "2:05 PM").
    static QString time_text(QTime time);
    // Whether pictures get a save button (the host's choice; off by default).
    void set_offers_save(bool on);

    // How far Left and Right move a clip.
    static constexpr double SEEK_SECONDS = 5.0;

    Mode mode() const { return _mode; }
    const QString& current_media_path() const { return _current_media_path; }
    // What the picture area shows (the placeholder in audio mode).
    const QImage& shown_picture() const { return _picture; }
    // Width over height of the video frame.
    double video_aspect_ratio() const { return static_cast<double>(_video_size.width()) / _video_size.height(); }

    ClipPlayer* video_player() const { return _video_player; }
    ClipPlayer* audio_player() const { return _audio_player; }
    VoiceMessageBar* voice_bar() const { return _voice_bar; }
    // The controls of video mode, driving the video and its companion track.
    VoiceMessageBar* video_bar() const { return _video_bar; }
    bool controls_shown() const { return _controls_shown; }
    QLabel* caption() const { return _caption; }
    QToolButton* save_button() const { return _save_button; }
    // The "can't be played" note of the current mode is up.
    bool shows_playback_error() const;

    int press_radius = 10;
    int swipe_radius = 50;

signals:
    void next_image_request(const QString& path);
    void prev_image_request(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _enter_mode(Mode mode, const QString& path);
    void _ensure_video_output();
    void _stop_players();
    void _request_neighbour(bool next);
    void _open();
    void _on_save_pressed();
    void _show_controls(bool shown);
    // The bar of the current mode, or nullptr in picture mode.
    VoiceMessageBar* _clip_bar() const;
    void _on_video_size_changed(QSize size);
    void _layout_video();
    // The video output shows once the video plays: until then it is a window
    // of its own that holds whatever the screen had there, and the viewer
    // paints the video's thumbnail in its place.
    void _reveal_video_when_playing();
    QRect _video_frame_rect() const;
    void _show_playback_error(const QString& reason);
    void _retranslate();
    void _apply_metrics();

    Mode _mode = Mode::PICTURE;
    QString _current_media_path;
    std::optional<QPoint> _press_position;
    QImage _picture;
    // The video's thumbnail, shown until the video plays.
    QImage _poster;
    QMetaObject::Connection _reveal_frames;
    // Drawn with the first voice message shown.
    QImage _audio_placeholder;
    // The video's frame size (its shape until it is known: 16:9).
    QSize _video_size{1600, 900};
    // Tells a late background load of an audio clip from the current one.
    quint64 _audio_load_id = 0;
    // Counts show_* calls, to tell whether the host answered a step.
    quint64 _items_shown = 0;

    QPointer<QWidget> _host;
    QWidget* _picture_area = nullptr;
    QBoxLayout* _bar_row = nullptr;
    QWidget* _video_area = nullptr;
    // Made with the first video shown.
    QWidget* _video_output = nullptr;
    QLabel* _video_error = nullptr;
    QLabel* _audio_error = nullptr;
    QWidget* _top_bar = nullptr;
    QLabel* _position_label = nullptr;
    QToolButton* _close_button = nullptr;
    QToolButton* _save_button = nullptr;
    QLabel* _save_note = nullptr;
    QLabel* _caption = nullptr;
    bool _offers_save = false;
    bool _controls_shown = true;
    VoiceMessageBar* _voice_bar = nullptr;
    VoiceMessageBar* _video_bar = nullptr;
    ClipPlayer* _video_player = nullptr;
    ClipPlayer* _audio_player = nullptr;
};
