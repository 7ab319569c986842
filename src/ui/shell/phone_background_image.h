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
    // With the chosen picture given (empty: none), for a screen without the services.
    phone_background_image(const QString& chosen, QWidget* parent, const QString& default_picture = DEFAULT_PICTURE,
                           double dim_factor = 0.6);

    double dim_factor() const { return _dim_factor; }
    // The full asset path shown.
    const QString& picture_path() const { return _shown_picture().path; }
    // The picture scaled to the control and already dimmed, as painted.
    QPixmap shown() const;
    // The picture as decoded: at the size it covers the control with, not its file's.
    QSize decoded_size() const { return _decoded_size; }

    ~phone_background_image() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The asset shown and its size as shown (empty when it does not read).
    struct Picture {
        QString path;
        QSize full_size;
    };
    struct Canvas {
        Picture picture;
        QImage image;
        QSize decoded_size;
    };
    // The chosen picture when it reads, else the default; safe on any thread.
    static Picture _choose(const QString& chosen, const QString& default_picture);
    // The picture covering `target`, dimmed; safe on any thread.
    static Canvas _build(const Picture& picture, const QSize& target, double dim_factor);
    const Picture& _shown_picture() const;
    // Takes over what the worker made, waiting for it if need be.
    void _take_ahead() const;
    void _rebuild() const;

    double _dim_factor;
    mutable Picture _picture;
    mutable QSize _decoded_size;
    mutable QPixmap _scaled;
    // Made on a worker for the size the control is expected to have: which
    // picture reads, and that picture decoded and dimmed.
    mutable std::future<Canvas> _ahead;
    mutable QImage _ahead_image;
    QSize _ahead_size;
};
