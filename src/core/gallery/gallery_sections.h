#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The gallery screen's decisions that need no widgets: which sections it
// shows in which order, what each header says, which viewer mode a path opens
// in and where stepping leads. The counts come from the compiled catalogue,
// never from reading a dialogue file.
namespace core::gallery_sections {

using Records = QList<QJsonObject>;
using PerCharacter = QList<std::pair<QString, int>>;

struct Section {
    QString character;
    // Newest first; empty for a character who can still unlock something.
    Records records;
    int unlocked_count = 0;
};

struct Layout {
    // Characters with media in the order of their newest media, then the
    // roster characters with something left to unlock, in roster order.
    QList<Section> sections;
    // The records of every section with media, in section order: the order
    // the viewer steps through.
    Records current_image_list;
    int unlocked_count = 0;
    bool empty = true;
};

// `by_character` as GalleryGlobal::get_media_by_character gives it, `roster`
// without developer characters, `per_char` the catalogue's counts.
Layout build(const QList<std::pair<QString, Records>>& by_character, const QStringList& roster,
             const PerCharacter& per_char);

// The catalogue's count for `character`, -1 when it has no entry.
int unlockable_for(const QString& character, const PerCharacter& per_char);

// "{char_name} {unlocked}/{unlockable}", the name already shown and translated.
QString section_title(const QString& shown_name, int unlocked, int unlockable);

enum class ViewerMode { NONE, IMAGE, VIDEO, AUDIO };
// By the end of the path, case-sensitive: ".jpg", ".ogv", ".mp3"/".ogg".
ViewerMode viewer_mode_for(const QString& path);

// The neighbour of `shown` in `list` (by `filepath`), stopping at both ends;
// a path not in the list gives itself.
QString step(const Records& list, const QString& shown, bool next);
// Where `shown` stands in `list`, 1-based; 0 when it is not there.
int position_of(const Records& list, const QString& shown);

// A record without `type` is a picture; numbers are compared numerically.
int media_type_of(const QJsonObject& record);

}  // namespace core::gallery_sections
