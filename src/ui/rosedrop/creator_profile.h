/*
 * Declares a screen that comes to life in two steps: the constructor receives the services, and
 * initialize() receives the record of the creator to show. The child widgets are plain pointers
 * that start null, and the accessors hand them out as they are. The private handlers take a
 * gallery item or a path, so a tile and the viewer's next and previous requests each say which
 * post they mean.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

#include "platform/screen.h"

class CreatorProfileData;
class GalleryItem;
class Services;
class GalleryItemImg;
class ImageGrid;
class MediaViewer;
class QLabel;
class QPushButton;
class QScrollArea;
class RosedropBanner;

// A creator's page in the creator app: banner, picture and description, the
// fan button, a message button once the player is a fan, and the creator's
// posts newest first, pixelated until the player is a fan.
class CreatorProfile : public platform::Screen {
    Q_OBJECT

public:
    explicit CreatorProfile(Services& services, QWidget* parent = nullptr);
    // The destructor has to be defined where CreatorProfileData is a complete type, because the
    // unique_ptr below deletes one and this header merely forward-declares it.
    ~CreatorProfile() override;

    void initialize(const QJsonObject& record);

    QJsonObject character;
    std::unique_ptr<CreatorProfileData> profile_data;
    const QString FAN_BUTTON_TEXT_NOTFAN;
    const QString FAN_BUTTON_TEXT_FAN;

    QLabel* name_label() const { return _name; }
    QLabel* description_label() const { return _description; }
    RosedropBanner* banner() const { return _banner; }
    QPushButton* fan_button() const { return _fan_button; }
    QPushButton* message_button() const { return _message_button; }
    QLabel* no_images_label() const { return _no_images; }
    ImageGrid* media_grid() const { return _grid; }
    // Returns a copy of the list, but the pointers in it still lead to the screen's own tiles.
    QList<GalleryItemImg*> tiles() const { return _tiles; }
    MediaViewer* media_viewer() const { return _viewer; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _on_fan_button_pressed();
    void _on_message_button_pressed();
    void _on_tile_pressed(GalleryItem* item);
    void _on_next_image_request(const QString& path);
    void _on_prev_image_request(const QString& path);
    void _show_post(const QString& path);
    void _on_back_pressed();

    bool _is_fan() const;
    void _show_fan_state(bool fan);
    void _retranslate();

    // Held by reference, so the services must outlive the screen.
    Services& _services;
    RosedropBanner* _banner = nullptr;
    QLabel* _name = nullptr;
    QLabel* _description = nullptr;
    QPushButton* _back = nullptr;
    QPushButton* _fan_button = nullptr;
    QPushButton* _message_button = nullptr;
    QLabel* _posts_title = nullptr;
    QLabel* _no_images = nullptr;
    ImageGrid* _grid = nullptr;
    QScrollArea* _scroll = nullptr;
    QList<GalleryItemImg*> _tiles;
    MediaViewer* _viewer = nullptr;
};
