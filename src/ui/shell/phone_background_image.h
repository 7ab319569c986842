#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <future>

class Services;

// The phone's wallpaper behind a screen: the picture the player chose in the
// gallery, or the screen's own default, dimmed so the icons and texts on top
// stay readable. The choice is read once, when the control starts.
class phone_background_image : public QWidget {
    Q_OBJECT

public:
    static inline const QString DEFAULT_PICTURE = QStringLiteral("asset://assets/images/wallpapers/dusk.jpg");
    static inline const QString GLOBAL_KEY = QStringLiteral("user_background_img_path");

    explicit phone_background_image(Services& services, QWidget* parent = nullptr,
                                    const QString& default_picture = DEFAULT_PICTURE, double dim_factor = 0.6);

    double dim_factor() const { return _dim_factor; }
    // The full asset path shown.
    const QString& picture_path() const { return _picture_path; }
    // The picture scaled to the control and already dimmed, as painted.
    QPixmap shown() const;
    // The picture as decoded: at the size it covers the control with, not its file's.
    QSize decoded_size() const { return _decoded_size; }

    ~phone_background_image() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Canvas {
        QImage image;
        QSize decoded_size;
    };
    // The picture in `file` covering `target`, dimmed; safe on any thread.
    static Canvas _build(const QString& file, const QSize& full_size, const QSize& target, double dim_factor);
    void _rebuild() const;

    double _dim_factor;
    QString _picture_path;
    QSize _full_size;
    mutable QSize _decoded_size;
    mutable QPixmap _scaled;
    // Made on a worker for the size the control is expected to have.
    mutable std::future<Canvas> _ahead;
    QSize _ahead_size;
};
