#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <optional>

#include "platform/screen.h"

class GalleryItem;
class MediaViewer;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class Services;
class gallery_character_images;

// The phone's photo gallery: every unlocked picture, voice message and video
// as a tile, one foldable section per character with the counts of what is
// unlocked and what is left, the newest first. A tap opens the media viewer,
// which steps across every section; a long press on a picture offers to make
// it the background or to save it to the downloads folder.
class Gallery : public platform::Screen {
    Q_OBJECT

public:
    explicit Gallery(Services& services, QWidget* parent = nullptr);

    QList<QJsonObject> current_image_list;
    QPointer<GalleryItem> last_long_pressed_img;

    QList<gallery_character_images*> sections() const { return _sections; }
    QList<GalleryItem*> tiles() const;
    QLabel* title_label() const { return _title; }
    QLabel* no_images_label() const { return _no_images; }
    QScrollArea* scroll_area() const { return _scroll; }
    // Made on first use: its players cost more than the rest of the screen.
    MediaViewer* media_viewer();
    int unlocked_count() const { return _unlocked_count; }

    void open_viewer(const QString& path);
    // The name a gallery record's chat shows as its sender ("Rachel",
    // "Juniper"); empty for none.
    static QString sender_name(const QString& chat_name);
    // When a gallery record's item arrived, if the record knows.
    static std::optional<QDateTime> arrival_time(const QJsonObject& record);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _on_tile_short_pressed(GalleryItem* item);
    void _on_tile_long_pressed(GalleryItem* item);
    void _on_next_image_request(const QString& path);
    void _on_prev_image_request(const QString& path);
    void _on_back_pressed();

    void _create_tiles_near_screen();
    void _build();
    void _retranslate();
    void _release_far_tiles();

    Services& _services;
    QLabel* _title = nullptr;
    QPushButton* _back = nullptr;
    QLabel* _no_images = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _list = nullptr;
    MediaViewer* _viewer = nullptr;
    QList<gallery_character_images*> _sections;
    int _unlocked_count = 0;
};
