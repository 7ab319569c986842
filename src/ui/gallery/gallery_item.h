#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QTimer>

#include <optional>

class QLabel;
class QPushButton;
class Services;

// One square tile of the gallery and of a creator's profile. It loads its
// picture in the background the first time it is painted (so tiles scrolled
// far out of view cost nothing), decoded near its own size, shows a
// placeholder until then and a "missing" picture when the file cannot be
// read. A tap raises short_pressed; holding it 0.2 s, or any right-button
// press or release, raises long_pressed; a drag of press_radius or more
// (scrolling the grid) cancels the press and closes an open menu.
// From the keyboard, Tab reaches it (a ring shows), Return or Space is the tap
// and the menu key (or Shift+F10) the long press; Escape closes the menu.
// A screen reader hears a button named by what the tile holds.
class GalleryItem : public QFrame {
    Q_OBJECT

public:
    static constexpr double ASPECT_RATIO = 1.0;
    static constexpr double LONG_PRESS_SECONDS = 0.2;

    enum class PictureState { NONE, LOADING, SHOWN, MISSING };

    explicit GalleryItem(QWidget* parent = nullptr);

    void set_item_path(const QString& path);
    const QString& item_path() const { return _item_path; }
    virtual void hide_long_press_buttons() {}
    virtual bool menu_open() const { return false; }

    bool long_press_enabled = true;
    int press_radius = 15;

    PictureState picture_state() const { return _state; }
    // What the tile draws (after pixelation); null until the picture came.
    const QPixmap& shown_picture() const { return _shown; }
    // Starts the picture's load now if it has not started.
    void load_picture();
    // Drops the decoded picture; the next paint loads it again.
    void release_picture();
    QTimer* long_press_timer() { return &_long_press_timer; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void short_pressed(GalleryItem* item);
    void long_pressed(GalleryItem* item);

protected:
    // The picture the tile stands for; empty when there is none to show.
    virtual QString picture_path() const { return _item_path; }
    // The media file itself, checked before anything is read.
    virtual QString media_path() const { return _item_path; }
    // The picture as decoded, square and at the tile's size, before it is drawn.
    virtual QImage finish_picture(const QImage& square) const { return square; }
    // Drawn over the picture: badges.
    virtual void paint_badges(QPainter&, const QRect&) const {}
    // What a screen reader calls the tile, in the current language.
    virtual QString kind_name() const;
    virtual void on_long_press() {}
    void rebuild_shown();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _on_long_press_timeout();
    void _arrived(quint64 load, const QImage& image);
    void _fail(const QString& why);
    void _raise_long_press();

    QString _item_path;
    std::optional<QPoint> _press_position;
    QTimer _long_press_timer;
    PictureState _state = PictureState::NONE;
    quint64 _load_id = 0;
    QImage _square;  // the decoded picture cropped square, at tile size
    QPixmap _shown;
};

// A picture: its own picture, and a menu on long press to make it the phone's
// background or save it to the downloads folder. Posts on a creator's profile
// are pixelated, with a lock badge, until the player is a fan.
class GalleryItemImg : public GalleryItem {
    Q_OBJECT

public:
    static inline const QString BACKGROUND_GLOBAL = QStringLiteral("user_background_img_path");

    // The services keep which picture is the phone's background.
    explicit GalleryItemImg(Services& services, QWidget* parent = nullptr);

    bool pixelate = false;
    void set_image_pixelate(bool on);

    void hide_long_press_buttons() override;
    bool menu_open() const override;
    // Null until the first long press builds the menu.
    QWidget* menu() const { return _menu; }
    QPushButton* background_button() const { return _background_button; }
    QPushButton* save_button() const { return _save_button; }
    QLabel* save_note() const { return _save_note; }
    // What the background button offers: "Set as Background" or "Reset Background".
    QString background_button_text() const;

protected:
    QImage finish_picture(const QImage& square) const override;
    void paint_badges(QPainter& painter, const QRect& area) const override;
    void on_long_press() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _on_background_pressed();
    void _on_save_pressed();

    void _build_menu();
    void _retranslate();
    void _show_save_note();

    Services& _services;
    QWidget* _menu = nullptr;
    QPushButton* _background_button = nullptr;
    QPushButton* _save_button = nullptr;
    QLabel* _save_note = nullptr;
};

// A voice message: the packaged waveform picture.
class GalleryItemAudio : public GalleryItem {
    Q_OBJECT
public:
    static inline const QString THUMBNAIL = QStringLiteral("asset://assets/images/audio_thumbnail.jpg");
    using GalleryItem::GalleryItem;

protected:
    QString picture_path() const override { return THUMBNAIL; }
    void paint_badges(QPainter& painter, const QRect& area) const override;
    QString kind_name() const override;
};

// A video: its thumbnail with a play badge.
class GalleryItemVideo : public GalleryItem {
    Q_OBJECT
public:
    using GalleryItem::GalleryItem;

protected:
    QString picture_path() const override;
    void paint_badges(QPainter& painter, const QRect& area) const override;
    QString kind_name() const override;
};
