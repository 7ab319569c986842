/*
 * Keeps the ordered list of contact records in memory and mirrors it to one JSON file.
 * Construction copies the roster, then puts the saved entries in its place and merges the roster
 * back in, so characters missing from the file still appear. Lock changes run through
 * set_character_state, which edits the record and lets update_character move it to the front and
 * save the whole list. Loading marks _damaged when it had to drop or alter something, and saving
 * asks _damaged before it overwrites the file.
 */
#include "core/chat_app/chat_app_chats_helper.h"

#include <QFile>
#include <QJsonArray>

#include <optional>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_constants.h"
#include "platform/atomic_file.h"
#include "platform/dev_build.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/verbose.h"

namespace {

using platform::log::Stream;

const QString PARSE_FAILED = QStringLiteral("loading contacts save file JSON failed!");

// Matches the exact spelling, letter case included. The pointer leads into the list
// ChatAppConstants keeps for the asset root, so it outlives the call; null means the saved name
// has no roster row.
const QJsonObject* roster_row(const QString& name) {
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        if (row.value("name").toString() == name)
            return &row;
    }
    return nullptr;
}

// A saved entry as a record of text fields. A field that is not text is
// treated as unreadable: a roster character gets the roster's value back, any
// other entry goes on without the field. Without a text `name` the entry
// cannot be matched to anyone and is left out. `altered` is set when the
// entry is not taken as it stands.
std::optional<QJsonObject> read_entry(const QJsonValue& value, bool& altered) {
    const QString text = QString::fromUtf8(platform::json::stringify(value));
    if (!value.isObject() || !value.toObject().value("name").isString()) {
        platform::log::error("contacts save file entry " + text + " is not a character record, skipping it");
        altered = true;
        return std::nullopt;
    }
    QJsonObject entry = value.toObject();
    const QString name = entry.value("name").toString();
    const QJsonObject* row = roster_row(name);
    // keys() hands back a separate list, so inserting and removing fields inside the loop does not
    // disturb the iteration.
    for (const QString& key : entry.keys()) {
        if (entry.value(key).isString())
            continue;
        platform::log::error("contacts save file entry \"" + name + "\" has a field \"" + key +
                             "\" that is not text, ignoring it");
        altered = true;
        // A roster character saved with the number 1 as its "state" gets the roster's starting
        // state. An entry outside the roster loses the field instead, and is_character_unlocked
        // then finds no text there and answers false.
        if (row && row->contains(key))
            entry.insert(key, row->value(key));
        else
            entry.remove(key);
    }
    return entry;
}

}  // namespace

// The copy of the roster has to be in place before loading, because a missing or unreadable file
// makes the load return early and leaves the list as it is.
ChatAppChatsHelper::ChatAppChatsHelper() : _state(ChatAppConstants::characters()) {
    load_characters_from_file();
}

QString ChatAppChatsHelper::file_path() {
    return ChatAppConstants::save_path(FILE_NAME);
}

int ChatAppChatsHelper::get_char_index(const QString& char_name) const {
    for (qsizetype i = 0; i < _state.size(); ++i) {
        // Case is ignored here but not in get_character, so the methods that change an entry
        // accept any letter case while the lookups that return a record need the stored spelling.
        if (_state[i].value("name").toString().compare(char_name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QJsonObject* ChatAppChatsHelper::get_character(const QString& char_name) {
    for (QJsonObject& entry : _state) {
        if (entry.value("name").toString() == char_name)
            return &entry;
    }
    return nullptr;
}

// The cast only lets both overloads share one search loop; the loop changes nothing, and the
// result is const again for the caller.
const QJsonObject* ChatAppChatsHelper::get_character(const QString& char_name) const {
    return const_cast<ChatAppChatsHelper*>(this)->get_character(char_name);
}

void ChatAppChatsHelper::update_character(const QString& char_name) {
    const int index = get_char_index(char_name);
    if (index < 0) {
        platform::log::error(QStringLiteral("couldn't update character access: doesn't exist"));
        platform::dev_assert(false, QStringLiteral("character does not exist"));
        return;
    }
    // The other entries keep their order: touching C in A, B, C gives C, A, B. An index or record
    // pointer obtained before this call may then stand for a different entry.
    _state.move(index, 0);
    save_characters_to_file();
}

void ChatAppChatsHelper::set_character_state(const QString& char_name, const QString& new_state) {
    if (new_state != QLatin1String("locked") && new_state != QLatin1String("unlocked")) {
        platform::dev_assert(false, "state must be locked or unlocked, but was: " + new_state);
        return;
    }
    const int index = get_char_index(char_name);
    if (index < 0) {
        platform::log::error(QStringLiteral("couldn't change character state: character doesn't exist"));
        platform::dev_assert(false, QStringLiteral("character does not exist"));
        return;
    }
    // Has to be worked out before the insert below overwrites the old state. Unlocking someone
    // already unlocked still moves them to the front, but gives no new badge.
    const bool newly_unlocked =
        new_state == QLatin1String("unlocked") && _state[index].value("state").toString() != QLatin1String("unlocked");
    _state[index].insert("state", new_state);
    // Taken before update_character moves the entry and makes `index` stale. It is also the stored
    // spelling, which may differ in case from `char_name`.
    const QString name = _state[index].value("name").toString();
    update_character(char_name);
    // A new contact wears a badge until the player opens it.
    if (newly_unlocked)
        core::chat_activity::mark_new(name);
}

void ChatAppChatsHelper::lock_character(const QString& char_name) {
    if (platform::is_verbose())
        platform::log::info("locking char: " + char_name);
    set_character_state(char_name, QStringLiteral("locked"));
}

void ChatAppChatsHelper::unlock_character(const QString& char_name) {
    if (platform::is_verbose())
        platform::log::info("unlocking char: " + char_name);
    set_character_state(char_name, QStringLiteral("unlocked"));
}

bool ChatAppChatsHelper::is_character_unlocked(const QString& character) const {
    const QJsonObject* record = get_character(character);
    return record && record->value("state").toString() == QLatin1String("unlocked");
}

// Brings back the roster's order and lock states and drops entries the roster does not have, then
// saves at once.
void ChatAppChatsHelper::reset() {
    _state = ChatAppConstants::characters();
    save_characters_to_file();
}

void ChatAppChatsHelper::save_characters_to_file() {
    // An empty list is not written, so whatever the file holds stays there.
    if (_state.isEmpty()) {
        platform::log::info(QStringLiteral("no chats data to save, skipping."));
        return;
    }
    QJsonArray array;
    for (const QJsonObject& entry : _state)
        array.append(entry);
    // When this answers false the save ends here; the change stays in memory only.
    if (!_damaged.before_overwrite(file_path()))
        return;
    QString error;
    if (!platform::save_files::write(file_path(), platform::json::stringify(array), &error))
        platform::log::error("couldn't write the contacts list to " + file_path() + ": " + error);
}

void ChatAppChatsHelper::load_characters_from_file() {
    const QString path = file_path();
    std::optional<platform::json::Document> document;
    const platform::save_files::LoadReport report{
        {Stream::Out,
         QStringLiteral("INFO: no save file found for chat chats_list (this is normal if nothing has been saved yet)")},
        {Stream::Err, "ERROR: couldn't read the contacts list " + path + ": "},
        Stream::Err,
        {Stream::Err,
         QStringLiteral("ERROR: contacts save file is not a list of characters, keeping the contacts list in memory")}};
    switch (platform::save_files::load(path, platform::save_files::Shape::List, report, _damaged, &document)) {
        case platform::save_files::LoadResult::Missing:
            return;
        case platform::save_files::LoadResult::Damaged:
        case platform::save_files::LoadResult::TooLarge:  // only files read in runs
            platform::dev_assert(false, PARSE_FAILED);
            return;
        case platform::save_files::LoadResult::Loaded:
            break;
    }
    QList<QJsonObject> loaded;
    bool altered = false;
    for (const QJsonValue& value : document->root().to_qt().toArray()) {
        if (std::optional<QJsonObject> entry = read_entry(value, altered))
            loaded.append(std::move(*entry));
    }
    // The next save would lose what was skipped for good.
    if (altered)
        _damaged.mark();
    // The list is replaced only once the whole file has been read, so the early returns above
    // leave it untouched.
    _state = std::move(loaded);

    // Saved entries keep their place and state, while dialogue and image are refreshed from the
    // roster. Roster characters the file lacks go to the end: roster A, B, C with saved C, A gives
    // C, A, B. Saved entries without a roster row stay. The merged list is not written here; the
    // next save does that.
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        if (QJsonObject* saved = get_character(row.value("name").toString())) {
            saved->insert("dialogue", row.value("dialogue"));
            saved->insert("image", row.value("image"));
            continue;
        }
        _state.append(row);
        platform::log::info(QStringLiteral("appended missing character to saved contacts list"));
        if (platform::is_verbose())
            platform::log::write(platform::log::Stream::Out, QString::fromUtf8(platform::json::stringify(row)));
    }
}
