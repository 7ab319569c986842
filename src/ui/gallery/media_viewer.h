#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class ClipPlayer;
class QBoxLayout;
class QLabel;
class QVideoWidget;
class VoiceMessageBar;

// The full-screen overlay that shows one picture, video or audio clip above
// the screen that hosts it. It keeps no list of media: to step to a neighbour
// it asks its host (next/prev_image_request with the path it shows) and the
// host answers with another show_* call.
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

    Mode mode() const { return _mode; }
    const QString& current_media_path() const { return _current_media_path; }
    // What the picture area shows (the placeholder in audio mode).
    const QImage& shown_picture() const { return _picture; }
    // Width over height of the video frame.
    double video_aspect_ratio() const { return _video_aspect; }

    ClipPlayer* video_player() const { return _video_player; }
    ClipPlayer* audio_player() const { return _audio_player; }
    VoiceMessageBar* voice_bar() const { return _voice_bar; }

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
    void _stop_players();
    void _request_neighbour(bool next);
    void _open();
    void _on_video_finished();
    void _on_video_size_changed(QSize size);
    void _layout_video();
    void _retranslate();
    void _apply_metrics();

    Mode _mode = Mode::PICTURE;
    QString _current_media_path;
    std::optional<QPoint> _press_position;
    QImage _picture;
    QImage _audio_placeholder;
    double _video_aspect = 16.0 / 9.0;
    // Tells a late background load of an audio clip from the current one.
    quint64 _audio_load_id = 0;

    QPointer<QWidget> _host;
    QWidget* _picture_area = nullptr;
    QBoxLayout* _bar_row = nullptr;
    QWidget* _video_area = nullptr;
    QVideoWidget* _video_output = nullptr;
    QLabel* _video_error = nullptr;
    VoiceMessageBar* _voice_bar = nullptr;
    ClipPlayer* _video_player = nullptr;
    ClipPlayer* _audio_player = nullptr;
};
