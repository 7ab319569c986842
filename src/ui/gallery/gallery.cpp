/*
 * Shows the collected pictures, voice messages and videos in sections of tiles by character and
 * opens them in a viewer. The constructor builds the frame, and _build() fills it once from the
 * layout that core::gallery_sections makes; the same layout gives current_image_list, the order in
 * which the viewer steps. Showing, scrolling and resizing lead to _create_tiles_near_screen(),
 * which makes tiles as they come close, while _release_far_tiles() takes pictures back on
 * scrolling. Taps and the viewer's next and previous requests all end in open_viewer().
 */
#include "ui/gallery/gallery.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "core/chat_app/chat_app_constants.h"
#include "core/gallery/gallery_global.h"
#include "core/gallery/gallery_sections.h"
#include "core/gallery/unlockable_media.h"
#include "core/services.h"
#include "core/chat_app/util_dialogue.h"
#include "platform/log.h"
#include "platform/translation_server.h"
#include "ui/app_screen_frame.h"
#include "ui/gallery/gallery_character_images.h"
#include "ui/gallery/gallery_item.h"
#include "ui/gallery/image_grid.h"
#include "ui/gallery/media_viewer.h"
#include "ui/media_loading.h"
#include "ui/scene_paths.h"
#include "ui/theme.h"

Gallery::Gallery(Services& services, QWidget* parent) : platform::Screen(parent), _services(services) {
    setObjectName(QStringLiteral("Gallery"));
    setAttribute(Qt::WA_StyledBackground);

    const ui::AppScreenFrame frame = ui::build_app_screen_frame(
        this,
        {QStringLiteral("GalleryHeader"), QStringLiteral("BackButton"), QStringLiteral("GalleryTitle"),
         QStringLiteral("GalleryScroll"), QStringLiteral("GalleryList")},
        QMargins(8, 2, 16, 6));
    _back = frame.back;
    connect(_back, &QPushButton::clicked, this, &Gallery::_on_back_pressed);
    _title = frame.title;
    _scroll = frame.scroll;
    QWidget* content = frame.list;
    using ui::theme::px;
    _list = new QVBoxLayout(content);
    _list->setContentsMargins(0, 0, 0, px(16));
    _list->setSpacing(px(4));
    _no_images = new QLabel(content);
    _no_images->setObjectName(QStringLiteral("NoImagesLabel"));
    _no_images->setAlignment(Qt::AlignCenter);
    _no_images->setWordWrap(true);
    _no_images->hide();
    _list->addWidget(_no_images);
    _scroll->setWidget(content);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        _create_tiles_near_screen();
        _release_far_tiles();
    });
    // The scroll bar reports only movement. A content that changes size while the bar stays at 0
    // is noticed through this filter.
    content->installEventFilter(this);

    // Comes before _retranslate(), whose title needs the _unlocked_count set here.
    _build();
    _retranslate();
}

void Gallery::_build() {
    GalleryGlobal& gallery = _services.gallery_global;
    const int all = static_cast<int>(gallery.get_media_as_list().size());
    const core::gallery_sections::Layout layout =
        core::gallery_sections::build(gallery.get_media_by_character(), ChatAppConstants::get_character_list(false),
                                      core::unlockable_media::current().per_char);
    _unlocked_count = all;
    current_image_list = layout.current_image_list;
    if (layout.empty) {
        // The app's own icon, faded, over the note: an empty album, not a broken screen.
        auto* icon = new QLabel(_scroll->widget());
        icon->setObjectName(QStringLiteral("NoImagesIcon"));
        icon->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        const QImage picture =
            ui::media_loading::load_picture(QStringLiteral("asset://assets/images/icons/gallery.png"));
        // If the icon cannot be loaded, its label stays empty and the note below it still explains
        // the screen.
        if (!picture.isNull()) {
            const int side = ui::theme::px(84);
            QImage faded(QSize(side, side), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised memory, so it is cleared before the
            // half-transparent picture is blended onto it.
            faded.fill(Qt::transparent);
            QPainter painter(&faded);
            painter.setOpacity(0.45);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(faded.rect(), picture);
            // Painting has to be finished before the image is turned into a pixmap.
            painter.end();
            icon->setPixmap(QPixmap::fromImage(faded));
        }
        // The note was the layout's only entry. The spacing goes in at 0 and the icon at 1, which
        // pushes the note to 2, right under the icon.
        _list->insertSpacing(0, ui::theme::px(90));
        _list->insertWidget(1, icon);
        _no_images->show();
        _list->addStretch(1);
        return;
    }
    _no_images->hide();
    QWidget* content = _scroll->widget();
    const auto on_tap = [this](GalleryItem* item) { _on_tile_short_pressed(item); };
    const auto on_long = [this](GalleryItem* item) { _on_tile_long_pressed(item); };
    for (const core::gallery_sections::Section& section : layout.sections) {
        auto* widget = new gallery_character_images(_services, content);
        if (section.records.isEmpty())
            widget->load_empty_section(section.character, 0);
        else
            widget->load_images(section.records, on_tap, on_long);
        _list->addWidget(widget);
        _sections.append(widget);
    }
    // Takes up the spare height, so a few sections stay at the top instead of spreading over the
    // screen.
    _list->addStretch(1);
}

void Gallery::_retranslate() {
    using platform::tr_ctx;
    _back->setText(QStringLiteral("‹ ") + tr_ctx("Home", "contacts"));
    QString title = tr_ctx("Gallery (%d/%d)");
    // Each replacement fills the first "%d" still left, so the order matters: with 12 of 80,
    // "Gallery (%d/%d)" becomes "Gallery (12/%d)" and then "Gallery (12/80)". A translation has to
    // keep both placeholders, with the unlocked count first.
    title.replace(title.indexOf(QStringLiteral("%d")), 2, QString::number(_unlocked_count));
    title.replace(title.indexOf(QStringLiteral("%d")), 2, QString::number(core::unlockable_media::current().total));
    _title->setText(title);
    _no_images->setText(
        tr_ctx("No pictures yet.\nPictures, voice messages and videos from your chats appear here.", "gallery"));
}

void Gallery::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    platform::Screen::changeEvent(event);
}

QList<GalleryItem*> Gallery::tiles() const {
    QList<GalleryItem*> all;
    for (const gallery_character_images* section : _sections)
        all += section->tiles();
    return all;
}

void Gallery::showEvent(QShowEvent* event) {
    platform::Screen::showEvent(event);
    // Earlier calls returned at once because the screen was not visible, so the first tiles are
    // asked for here or by a later layout event.
    _create_tiles_near_screen();
}

bool Gallery::eventFilter(QObject* watched, QEvent* event) {
    // Folding a section or turning the phone moves tiles onto the screen.
    if (watched == _scroll->widget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        _create_tiles_near_screen();
    return platform::Screen::eventFilter(watched, event);
}

void Gallery::_create_tiles_near_screen() {
    QWidget* viewport = _scroll->viewport();
    const QRect seen = viewport->rect();
    // Before the first layout the grids are narrow and every row looks near.
    if (!isVisible() || _scroll->widget()->width() < seen.width() || seen.isEmpty())
        return;
    // Half a screen is added above and below, so tiles exist shortly before they scroll into
    // sight: a viewport 800 high covers y from -400 to 1200.
    const QRect near = seen.adjusted(0, -seen.height() / 2, 0, seen.height() / 2);
    for (const gallery_character_images* section : _sections) {
        ImageGrid* grid = section->grid();
        // A grid the layout has not reached yet has no place to measure from.
        if (grid->isHidden() || grid->tile_count() == 0 || grid->width() != _scroll->widget()->width())
            continue;
        // mapTo() gives the grid's origin in the viewport, and subtracting it moves the band into
        // the grid's own coordinates. For a grid whose top is scrolled to y = -2000, the band from
        // -400 to 1200 becomes 1600 to 3200.
        grid->create_tiles_in(near.translated(-grid->mapTo(viewport, QPoint(0, 0))));
    }
}

void Gallery::_release_far_tiles() {
    // Tiles load when they are first drawn; those scrolled more than a few
    // screens away give their pictures back, so memory stays flat however
    // long the gallery grows.
    const QRect seen = _scroll->viewport()->rect();
    // Three screens each way: at a height of 800, tiles between -2400 and 3200 keep their
    // pictures. The band is much wider than the one tiles are created in, so scrolling back and
    // forth a little does not load the same pictures again.
    const int keep = seen.height() * 3;
    const QRect kept = seen.adjusted(0, -keep, 0, keep);
    QWidget* viewport = _scroll->viewport();
    for (const gallery_character_images* section : _sections) {
        for (GalleryItem* tile : section->tiles()) {
            // A missing picture holds nothing, and reading it again would log again.
            if (tile->picture_state() == GalleryItem::PictureState::NONE ||
                tile->picture_state() == GalleryItem::PictureState::MISSING)
                continue;
            // Measured in the viewport's coordinates, like kept, so the scroll position is already
            // part of it.
            const QRect at(tile->mapTo(viewport, QPoint(0, 0)), tile->size());
            if (!at.intersects(kept))
                tile->release_picture();
        }
    }
}

QString Gallery::sender_name(const QString& chat_name) {
    // A record without a "character" value arrives here as an empty string and gets an empty name,
    // without a translation lookup.
    if (chat_name.isEmpty())
        return {};
    using platform::tr_ctx;
    if (util_dialogue::is_rosedrop_chat(chat_name))
        return tr_ctx(util_dialogue::rosedrop_chat_to_char_name(chat_name), QStringLiteral("characters"));
    return tr_ctx(util_dialogue::chat_to_character_name(chat_name), QStringLiteral("characters"));
}

std::optional<QDateTime> Gallery::arrival_time(const QJsonObject& record) {
    // An unlock records the moment the item came in the chat, in seconds
    // since the epoch; a value before 2001 (a hand-made or damaged record)
    // is no such moment, and shows no time.
    const double seconds = record.value(QStringLiteral("timestamp")).toDouble();
    // The finite check comes first because NaN and infinity would pass the comparison, and
    // converting them to an integer is undefined. The limit of 1e9 seconds falls in September
    // 2001.
    if (!std::isfinite(seconds) || seconds < 1e9)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds));
}

// Creates the viewer on first use and hands out the same one afterwards. The signals are connected
// inside the branch, so one request opens one item however often the viewer is asked for.
MediaViewer* Gallery::media_viewer() {
    if (!_viewer) {
        _viewer = new MediaViewer(this);
        _viewer->setObjectName(QStringLiteral("MediaViewer"));
        connect(_viewer, &MediaViewer::next_image_request, this, &Gallery::_on_next_image_request);
        connect(_viewer, &MediaViewer::prev_image_request, this, &Gallery::_on_prev_image_request);
        _viewer->set_offers_save(true);
    }
    return _viewer;
}

// Shows the item in the mode chosen from its path, then tells the viewer its place in the list
// and, if it has a record there, its sender and time. An unknown kind is logged and returns early,
// leaving the viewer as it was.
void Gallery::open_viewer(const QString& path) {
    switch (core::gallery_sections::viewer_mode_for(path)) {
        case core::gallery_sections::ViewerMode::IMAGE:
            media_viewer()->show_image(path);
            break;
        case core::gallery_sections::ViewerMode::VIDEO:
            media_viewer()->show_video(path);
            break;
        case core::gallery_sections::ViewerMode::AUDIO:
            media_viewer()->show_audio(path);
            break;
        case core::gallery_sections::ViewerMode::NONE:
            platform::log::error(QStringLiteral("couldn't handle showing media viewer with media path: ") + path +
                                 QStringLiteral(" perhaps unknown file extension?"));
            return;
    }
    // Counted from 1: place 3 is shown as the third item and its record is at index 2. Below 1
    // there is no record to read, so no caption is set.
    const int place = core::gallery_sections::position_of(current_image_list, path);
    media_viewer()->set_position_in_list(place, static_cast<int>(current_image_list.size()));
    if (place >= 1) {
        const QJsonObject& record = current_image_list[place - 1];
        media_viewer()->set_caption(sender_name(record.value(QStringLiteral("character")).toString()),
                                    arrival_time(record));
    }
}

void Gallery::_on_tile_short_pressed(GalleryItem* item) {
    open_viewer(item->item_path());
    // A plain tap also puts away the long-press buttons left open on a tile, whichever tile was
    // tapped.
    if (last_long_pressed_img) {
        last_long_pressed_img->hide_long_press_buttons();
        last_long_pressed_img = nullptr;
    }
}

void Gallery::_on_tile_long_pressed(GalleryItem* item) {
    // Keeps the buttons open on one tile at a time. A second long press on the same tile is
    // excluded, since hiding here would close the buttons of the tile being pressed.
    if (last_long_pressed_img && last_long_pressed_img != item)
        last_long_pressed_img->hide_long_press_buttons();
    last_long_pressed_img = item;
}

void Gallery::_on_next_image_request(const QString& path) {
    // The viewer passes a path and knows nothing of the list; the neighbour is looked up here,
    // with true for the next item and false for the previous one. Going through open_viewer() lets
    // a step change the mode, from a picture to a video for example, and refreshes the position.
    open_viewer(core::gallery_sections::step(current_image_list, path, true));
}

void Gallery::_on_prev_image_request(const QString& path) {
    open_viewer(core::gallery_sections::step(current_image_list, path, false));
}

void Gallery::_on_back_pressed() {
    _services.navigator().open(ui::scene_paths::MAIN_GAME);
}
