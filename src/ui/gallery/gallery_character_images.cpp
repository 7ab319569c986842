/*
 * Builds one foldable section of the gallery, a clickable header above a grid of tiles.
 * load_images sets the name and the count through load_empty_section, then gives the grid a
 * factory that makes the tile for an index when the grid asks for it. Whether the section is
 * folded is not stored separately: it is the grid's own hidden flag. Code that changes that flag,
 * the name or the count has to call update_section_title afterwards, because the header's texts
 * and chevron are worked out only there.
 */
#include "ui/gallery/gallery_character_images.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/chat_app/util_dialogue.h"
#include "core/gallery/gallery_global.h"
#include "core/gallery/gallery_sections.h"
#include "core/gallery/unlockable_media.h"
#include "platform/translation_server.h"
#include "ui/gallery/gallery_item.h"
#include "ui/gallery/image_grid.h"
#include "ui/media_loading.h"
#include "ui/theme.h"

namespace {

// A picture that can't be loaded gives a null pixmap, which leaves the label blank. The picture is
// fitted inside the square, not stretched: 64 by 32 with a side of 18 becomes 18 by 9.
QPixmap chevron(const QString& path, int side) {
    const QImage picture = ui::media_loading::load_picture(path);
    if (picture.isNull())
        return {};
    return QPixmap::fromImage(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

gallery_character_images::gallery_character_images(Services& services, QWidget* parent)
    : QWidget(parent), _services(services) {
    setObjectName(QStringLiteral("GalleryCharacterImages"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _header = new QPushButton(this);
    _header->setObjectName(QStringLiteral("SectionHeader"));
    _header->setCursor(Qt::PointingHandCursor);
    _header->setFlat(true);
    auto* row = new QHBoxLayout(_header);
    using ui::theme::px;
    row->setContentsMargins(px(16), px(10), px(12), px(8));
    row->setSpacing(px(8));
    _name = new QLabel(_header);
    _name->setObjectName(QStringLiteral("SectionName"));
    _counts = new QLabel(_header);
    _counts->setObjectName(QStringLiteral("SectionCounts"));
    _chevron = new QLabel(_header);
    _chevron->setObjectName(QStringLiteral("FoldIcon"));
    // The labels cover the button's face; letting the mouse through them makes a press anywhere on
    // the header reach the button itself.
    for (QLabel* label : {_name, _counts, _chevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_name);
    row->addStretch(1);
    row->addWidget(_counts);
    row->addWidget(_chevron);
    connect(_header, &QPushButton::clicked, this, &gallery_character_images::_on_header_pressed);
    column->addWidget(_header);

    _grid = new ImageGrid(this);
    _grid->set_tab_start(_header);
    column->addWidget(_grid);
}

// The whole list is taken to belong to the first record's character, so the caller has to group
// the records beforehand. An empty list changes nothing, as there is no record to take a name
// from.
void gallery_character_images::load_images(const QList<QJsonObject>& records, const TileHandler& on_tap,
                                           const TileHandler& on_long_press) {
    if (records.isEmpty())
        return;
    load_empty_section(records.first().value(QStringLiteral("character")).toString(), static_cast<int>(records.size()));
    // Tiles are made as they come near the screen; a long gallery opens as fast as a short one.
    _grid->add_tiles_later(static_cast<int>(records.size()), [this, records, on_tap, on_long_press](int index) {
        // The factory keeps its own copies of the list and both handlers, since it can run after
        // load_images has returned. The index is the position in that list, so tiles follow the
        // order of the records.
        const QJsonObject& record = records[index];
        GalleryItem* tile = nullptr;
        switch (static_cast<GalleryMediaType>(core::gallery_sections::media_type_of(record))) {
            case GalleryMediaType::AUDIO:
                tile = new GalleryItemAudio;
                break;
            case GalleryMediaType::VIDEO:
                tile = new GalleryItemVideo;
                break;
            default:
                tile = new GalleryItemImg(_services);
                break;
        }
        tile->set_item_path(record.value(QStringLiteral("filepath")).toString());
        connect(tile, &GalleryItem::short_pressed, this, [on_tap](GalleryItem* item) { on_tap(item); });
        connect(tile, &GalleryItem::long_pressed, this, [on_long_press](GalleryItem* item) { on_long_press(item); });
        return tile;
    });
}

// Also serves sections with media: a count of 0 folds the grid, any other unfolds it, even if it
// was folded by hand before. The grid is set first because the title reads the fold state.
void gallery_character_images::load_empty_section(const QString& character, int unlocked) {
    character_name = character;
    unlocked_count = unlocked;
    _grid->setVisible(unlocked != 0);
    update_section_title();
}

void gallery_character_images::update_section_title() {
    using platform::tr_ctx;
    QString shown;
    if (util_dialogue::is_rosedrop_chat(character_name))
        shown = tr_ctx(util_dialogue::rosedrop_chat_to_char_name(character_name), QStringLiteral("characters")) +
                QStringLiteral(" (RD)");
    else
        shown = tr_ctx(util_dialogue::chat_to_character_name(character_name), QStringLiteral("characters"));
    const int unlockable =
        core::gallery_sections::unlockable_for(character_name, core::unlockable_media::current().per_char);
    // The joined text is kept for title(); the header itself shows the name and the counts in
    // separate labels.
    _title = core::gallery_sections::section_title(shown, unlocked_count, unlockable);
    _name->setText(shown);
    _counts->setText(QStringLiteral("%1/%2").arg(unlocked_count).arg(unlockable));
    // The header's face is its labels; a screen reader needs them said.
    _header->setAccessibleName(shown + QStringLiteral(", ") + _counts->text());
    _fold_icon = folded() ? ICON_FOLDED : ICON_UNFOLDED;
    _chevron->setPixmap(chevron(_fold_icon, ui::theme::px(18)));
    _header->setProperty("empty", unlocked_count == 0);
}

// Asks for the explicit hidden flag, not for visibility: isVisible() would also be false while the
// screen around the section is not shown, and an open section would then count as folded.
bool gallery_character_images::folded() const {
    return _grid->isHidden();
}

QList<GalleryItem*> gallery_character_images::tiles() const {
    return _grid->tiles();
}

// Passing the folded state to setVisible flips it: a folded grid is shown, an open one hidden.
// With nothing unlocked the grid is left as it is, so an empty section can't be opened.
void gallery_character_images::_on_header_pressed() {
    if (unlocked_count != 0)
        _grid->setVisible(folded());
    update_section_title();
}

void gallery_character_images::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        update_section_title();
    QWidget::changeEvent(event);
}
