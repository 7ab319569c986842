#pragma once

#include <QFrame>
#include <QIcon>
#include <QMetaObject>

class ClipPlayer;
class QLabel;
class QSlider;
class QToolButton;

// A play/pause button and a position slider (0 to 100, in percent of the
// clip) over one clip player. Voice-message bubbles and the media viewer's
// audio mode both use it.
class VoiceMessageBar : public QFrame {
    Q_OBJECT
public:
    explicit VoiceMessageBar(QWidget* parent = nullptr);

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

    // Read when the bar is first shown, or by ensure_icons().
    QIcon audio_play;
    QIcon audio_pause;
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
    int _icon_size = 28;

    ClipPlayer* _player = nullptr;
    QToolButton* _button = nullptr;
    QSlider* _slider = nullptr;
    QLabel* _time = nullptr;
    // Moves the slider along once a frame, and only while the clip plays.
    void _follow_frames(bool on);
    QMetaObject::Connection _frames;
};
