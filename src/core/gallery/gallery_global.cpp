/*
 * Holds the unlocked media as a list of JSON records, with a count per path beside it that answers
 * whether a path is unlocked. Starting up loads the list, drops records whose path the catalogue
 * does not know and corrects their characters. A new unlock goes to the front and the whole list
 * is written at once. Code that hands out the list for editing marks the counts dirty, and the
 * next lookup rebuilds them. A damage mark set while loading is consulted before each overwrite.
 */
#include "core/gallery/gallery_global.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <numeric>

#include "core/gallery/unlockable_media.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

// These keys are the saved format. With another name for the path, the records already on disk
// would count as having none, and the clean-up would delete them.
const QString KEY_FILEPATH = QStringLiteral("filepath");
const QString KEY_CHARACTER = QStringLiteral("character");
const QString KEY_TYPE = QStringLiteral("type");
const QString KEY_TIMESTAMP = QStringLiteral("timestamp");

// A record's path only when it really is a text; anything else has no path.
std::optional<QString> filepath_of(const QJsonObject& record) {
    const QJsonValue value = record.value(KEY_FILEPATH);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

}  // namespace

GalleryGlobal::GalleryGlobal()
    : GalleryGlobal(core::unlockable_media::current().path_to_char, core::unlockable_media::current().total) {
    // Set only here: a catalogue handed to the other constructor has no problem text and is judged
    // by its size alone.
    _catalogue_problem = core::unlockable_media::current().problem;
}

GalleryGlobal::GalleryGlobal(CatalogueMap path_to_char, int unlockable_total)
    : _path_to_char(std::move(path_to_char)), _unlockable_total(unlockable_total) {}

QString GalleryGlobal::file_path() {
    return platform::paths::user_path(SAVE_DIR + FILE_NAME);
}

void GalleryGlobal::start() {
    // The clean-up works on the loaded list, so the load has to come first.
    _load_state_from_file();
    _remove_legacy_images();
}

GalleryGlobal::Records& GalleryGlobal::state() {
    // The mark is set when the reference is handed out, not when it is used. After a lookup, call
    // state() again before further edits, or the counts stay as they were.
    _index_dirty = true;
    return _state;
}

void GalleryGlobal::_rebuild_index() const {
    _path_index.clear();
    for (const QJsonObject& record : _state) {
        // Records without a text path are not counted, so they can never make a path look
        // unlocked.
        if (const auto path = filepath_of(record))
            ++_path_index[*path];
    }
    _index_dirty = false;
}

bool GalleryGlobal::is_image_unlocked(const QString& path) const {
    if (_index_dirty)
        _rebuild_index();
    return _path_index.contains(path);
}

void GalleryGlobal::unlock_media(const QString& path, const QString& character, GalleryMediaType type) {
    // The first unlock of a path is the one that counts: its character, type
    // and time stay, and nothing is written for a repeat.
    if (is_image_unlocked(path))
        return;
    // Placed in front to match the newest-first order that get_media_as_list sorts into.
    _state.prepend(QJsonObject{{KEY_FILEPATH, path},
                               {KEY_CHARACTER, character},
                               {KEY_TYPE, static_cast<int>(type)},
                               {KEY_TIMESTAMP, platform::clock::unix_time()}});
    // The lookup above has just brought the counts up to date, so adding one keeps them right
    // without a rebuild.
    ++_path_index[path];
    // If this write fails the record still stays in memory, and the next save writes the whole
    // list again.
    _save_state_to_file();
}

void GalleryGlobal::unlock_image(const QString& path, const QString& character) {
    unlock_media(path, character, GalleryMediaType::IMAGE);
}

GalleryGlobal::Records& GalleryGlobal::get_media_as_list() {
    struct Key {
        double timestamp;
        QString path;
    };
    // The sort keys are read out of the JSON once, and positions are sorted instead of records.
    // Times 5, 9, 5 with paths a, b, c give the order 1, 2, 0. A record without a numeric time
    // counts as 0.
    QList<Key> keys;
    keys.reserve(_state.size());
    for (const QJsonObject& record : std::as_const(_state))
        keys.append({record.value(KEY_TIMESTAMP).toDouble(), record.value(KEY_FILEPATH).toString()});
    QList<qsizetype> order(_state.size());
    std::iota(order.begin(), order.end(), 0);
    // Newest first; equal times fall back to descending paths.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        if (keys[a].timestamp != keys[b].timestamp)
            return keys[a].timestamp > keys[b].timestamp;
        return keys[a].path > keys[b].path;
    });
    Records sorted;
    sorted.reserve(_state.size());
    // Each position occurs once in the order, so a record can be moved out; the emptied list is
    // replaced right after.
    for (const qsizetype index : order)
        sorted.append(std::move(_state[index]));
    _state = std::move(sorted);
    // The caller gets the held list and may edit it.
    _index_dirty = true;
    return _state;
}

QList<std::pair<QString, GalleryGlobal::Records>> GalleryGlobal::get_media_by_character() {
    QList<std::pair<QString, Records>> groups;
    // Maps a character to its position in the groups, because a pointer into the list could go
    // stale when it grows. Records for luna, finn, luna give luna with two records, then finn with
    // one. The records are copied, so editing a group leaves the held list alone.
    QHash<QString, qsizetype> group_of;
    for (const QJsonObject& record : get_media_as_list()) {
        const QString character = record.value(KEY_CHARACTER).toString();
        auto found = group_of.constFind(character);
        if (found == group_of.constEnd()) {
            found = group_of.insert(character, groups.size());
            groups.append({character, {}});
        }
        groups[*found].second.append(record);
    }
    return groups;
}

void GalleryGlobal::reset() {
    _state.clear();
    _path_index.clear();
    // An empty index fits an empty list, so no rebuild is needed.
    _index_dirty = false;
    _save_state_to_file();
}

void GalleryGlobal::_remove_legacy_images() {
    // With a catalogue that does not fit the scripts, valid pictures would look unknown and be
    // deleted, so nothing is touched.
    if (!_catalogue_problem.isEmpty()) {
        platform::log::error(_catalogue_problem +
                             QStringLiteral(" (until then the gallery keeps every picture it holds)"));
        return;
    }
    // Fewer paths than the announced total means the catalogue is incomplete: 3 paths for a total
    // of 5 stop here, 5 for 5 go on.
    if (_path_to_char.isEmpty() || _path_to_char.size() < _unlockable_total) {
        platform::log::error_to_stdout(
            QStringLiteral("img_chars size is %1 in save file conversion! aborting!").arg(_path_to_char.size()));
        return;
    }
    QHash<QString, QString> character_of;
    character_of.reserve(_path_to_char.size());
    for (const auto& [path, character] : _path_to_char)
        character_of.insert(path, character);

    QList<qsizetype> legacy;
    bool changed = false;
    for (qsizetype i = 0; i < _state.size(); ++i) {
        const auto path = filepath_of(_state[i]);
        // A record without a text path gets the same end marker as an unknown path, so both are
        // treated as legacy.
        const auto found = path ? character_of.constFind(*path) : character_of.constEnd();
        if (found == character_of.constEnd()) {
            legacy.append(i);
            continue;
        }
        // Compares JSON values, so a missing character or one that is not a text is corrected too.
        if (_state[i].value(KEY_CHARACTER) != QJsonValue(*found)) {
            _state[i].insert(KEY_CHARACTER, *found);
            changed = true;
        }
    }
    // Logged before anything is removed, while the positions still fit the list. Going through a
    // variant lets a path that is a number show up in the log as well.
    for (const qsizetype index : std::as_const(legacy)) {
        platform::log::info(QStringLiteral("deleting image %1 from gallery: unknown (legacy) image!")
                                .arg(_state[index].value(KEY_FILEPATH).toVariant().toString()));
    }
    // Removed from the back so that the remaining positions stay right: with 1 and 3 to delete,
    // removing 1 first would move the other record to 2.
    for (auto it = legacy.crbegin(); it != legacy.crend(); ++it)
        _state.removeAt(*it);
    _index_dirty = true;
    // A start that changed nothing leaves the file as it is; a missing or
    // damaged one is written (the damaged one copied away first).
    if (changed || !legacy.isEmpty() || _damaged.is_marked() || !QFileInfo::exists(file_path()))
        _save_state_to_file();
}

bool GalleryGlobal::_save_state_to_file() {
    QJsonArray array;
    for (const QJsonObject& record : std::as_const(_state))
        array.append(record);
    // When this refuses, the file on disk is left as it is and the list lives on in memory only.
    if (!_damaged.before_overwrite(file_path()))
        return false;
    QString error;
    if (!platform::save_files::write(file_path(), platform::json::stringify(array), &error)) {
        platform::log::error(QStringLiteral("couldn't save the gallery to ") + file_path() + QStringLiteral(": ") +
                             error);
        return false;
    }
    return true;
}

void GalleryGlobal::_load_state_from_file() {
    using platform::log::Stream;
    std::optional<platform::json::Document> document;
    const platform::save_files::LoadReport report{
        {Stream::Out,
         QStringLiteral("INFO: no save file found for gallery (this is normal if nothing has been saved yet)")},
        {Stream::Out, QStringLiteral("ERROR: couldn't read the gallery save file: ")},
        Stream::Out,
        {Stream::Out, QStringLiteral("ERROR: gallery save file is not a list of media records, ignoring it")}};
    // Any other result leaves the held list as it was, so a reload that fails keeps the earlier
    // records.
    if (platform::save_files::load(file_path(), platform::save_files::Shape::List, report, _damaged, &document) !=
        platform::save_files::LoadResult::Loaded)
        return;
    const QJsonArray elements = document->root().to_qt().toArray();
    Records records;
    int dropped = 0;
    for (const QJsonValue& element : elements) {
        if (element.isObject())
            records.append(element.toObject());
        else
            ++dropped;
    }
    // Dropping entries loses them at the next save unless the file is kept.
    if (dropped > 0)
        _damaged.mark();
    if (dropped > 0)
        platform::log::warning_to_stdout(
            QStringLiteral("dropped %1 gallery save entries that are not media records").arg(dropped));
    _state = std::move(records);
    // The counts still describe the list from before the load.
    _index_dirty = true;
}
