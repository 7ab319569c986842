#pragma once

#include <QFrame>
#include <QIcon>
#include <QMetaObject>
#include <QPointer>

class ClipPlayer;
class QLabel;
class QSlider;
class QToolButton;

// A play/pause button and a position slider (0 to 100, in percent of the
// clip) over one clip player. Voice-message bubbles use it as it is; the media
// viewer turns on its full form for voice messages and videos alike.
//
// The full form adds the time played left of the slider, the clip's length
// right of it and a mute button, and a release of the slider seeks there (the
// next play starts from it, as in the short form). A video's separate sound
// track can be handed over as a companion: it plays, pauses, seeks and mutes
// with the bar's clip.
class VoiceMessageBar : public QFrame {
    Q_OBJECT
public:
    // `player` drives the bar when given (the viewer's video player), and is
    // not the bar's; otherwise the bar makes its own.
    explicit VoiceMessageBar(QWidget* parent = nullptr, ClipPlayer* player = nullptr);

    ClipPlayer* player() const { return _player; }
    // Stops what plays and hands over the new clip; an empty location leaves the
    // bar without a clip, and the button then does nothing.
    void set_clip(const QUrl& location);
    // The button's icon, in pixels of the 540 x 960 layout.
    void set_icon_size(int logical);
    // Slider and position back to 0, the play icon shown, playback stopped.
    void reset();

    QToolButton* button() const { return _button; }
    QSlider* slider() const { return _slider; }
    // Null until set_full_controls.
    QToolButton* mute_button() const { return _mute; }
    QLabel* elapsed_label() const { return _elapsed; }

    void set_full_controls(bool on);
    // Plays along with the bar's clip; nullptr for none.
    void set_companion(ClipPlayer* companion);
    // At its end the clip (and its companion) starts again instead of resting.
    void set_looping(bool on) { _looping = on; }
    bool is_muted() const { return _muted; }
    void set_muted(bool muted);

    // What the button does: pause a playing clip, else play from the slider.
    void toggle_play();
    // Moves the clip (and the slider) by `seconds`, within the clip.
    void seek_by(double seconds);
    // Shows what the player does after someone else started or stopped it.
    void sync();

    // Read when the bar is first shown, or by ensure_icons().
    QIcon audio_play;
    QIcon audio_pause;
    QIcon sound_on;
    QIcon sound_off;
    void ensure_icons();

signals:
    // The clip played to its end (the bar has already gone back to the start).
    void clip_finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _on_audio_button_pressed();
    void _on_audio_slider_drag_started();
    void _on_clip_finished();
    void _on_frame();
    void _show_icon(bool pause);
    bool _shows_pause = false;
    void _apply_metrics();
    void _show_time();
    void _seek_to_slider();
    void _retranslate();
    int _icon_size = 28;
    bool _looping = false;
    bool _muted = false;

    ClipPlayer* _player = nullptr;
    QPointer<ClipPlayer> _companion;
    QToolButton* _button = nullptr;
    QSlider* _slider = nullptr;
    QLabel* _time = nullptr;
    QLabel* _elapsed = nullptr;
    QToolButton* _mute = nullptr;
    // Moves the slider along once a frame, and only while the clip plays.
    void _follow_frames(bool on);
    QMetaObject::Connection _frames;
};
