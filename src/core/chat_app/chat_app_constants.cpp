/*
 * Reads the roster file of an asset root on first request and hands out references to the result
 * from then on. The accessors go through loaded(), which keeps one entry per root for the life of
 * the program. A roster file edited after that first read is therefore not picked up until
 * restart.
 */
#include "core/chat_app/chat_app_constants.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <memory>

#include "platform/log.h"
#include "platform/paths.h"

namespace {

// The records are built from file.characters in the same order, so both lists match index for
// index.
struct Loaded {
    core::roster::Roster file;
    QList<QJsonObject> records;
};

// Every root read stays: callers hold references into its lists. In a game
// there is one root; tests and the writers' tool read a few.
const Loaded& loaded(const QString& asset_root_dir) {
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<Loaded>> by_root;
    // Normalised so that different spellings of one folder, such as "a/../b" and "b", share an
    // entry.
    const QString root = QDir::cleanPath(QDir(asset_root_dir).absolutePath());
    // Held through the file read as well, so two threads asking for a new root together read it
    // and log its problems once.
    QMutexLocker lock(&mutex);
    auto it = by_root.find(root);
    if (it != by_root.end())
        return *it->second;
    auto entry = std::make_unique<Loaded>();
    entry->file = core::roster::read(root);
    for (const core::roster::Problem& problem : entry->file.problems)
        platform::log::write(platform::log::Stream::Err, problem.log_line());
    for (const Character& character : entry->file.characters)
        entry->records.append(character.to_record());
    return *by_root.emplace(root, std::move(entry)).first->second;
}

}  // namespace

const QList<Character>& ChatAppConstants::roster() {
    return roster_file().characters;
}

const QList<QJsonObject>& ChatAppConstants::characters() {
    return loaded(platform::paths::asset_root()).records;
}

const core::roster::Roster& ChatAppConstants::roster_file() {
    return loaded(platform::paths::asset_root()).file;
}

const core::roster::Roster& ChatAppConstants::roster_file(const QString& asset_root_dir) {
    return loaded(asset_root_dir).file;
}

QStringList ChatAppConstants::get_character_list(bool include_dev_chars) {
    return core::roster::names(roster(), include_dev_chars);
}

QString ChatAppConstants::save_path(const QString& file_name) {
    return platform::paths::user_path(SAVE_DIR + file_name);
}
