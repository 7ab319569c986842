#include "core/chat_app/chat_data.h"

#include <QCoreApplication>

#include <QFile>

#include <climits>
#include <cmath>
#include <optional>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/rollback_operations.h"
#include "platform/atomic_file.h"
#include "platform/dev_build.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"

namespace {

using platform::log::Stream;

// The chat name becomes part of a file name; no name may point the save
// anywhere else or cut the file name short.
bool is_safe_chat_name(const QString& name) {
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

std::optional<int> whole_number(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(number);
}

enum class Need { Text, List, Number, Any };

struct Member {
    const char* name;
    Need need;
    bool required;
};

bool has_shape(const QJsonValue& value, Need need) {
    switch (need) {
        case Need::Text:
            return value.isString();
        case Need::List:
            return value.isArray();
        case Need::Number:
            return value.isDouble();
        case Need::Any:
            return !value.isUndefined();
    }
    return false;
}

QList<Member> members_of(int type) {
    QList<Member> members = {{"current_id", Need::Text, false}, {"next_id", Need::Text, false}};
    switch (type) {
        case ChatData::MSG_SYSTEM:
        case ChatData::MSG_PLAYER:
        case ChatData::MSG_CHARACTER:
        case ChatData::CHOICE:
            members += {{"tr_key", Need::Text, true}, {"dialogue_file", Need::Text, false}};
            break;
        case ChatData::DATA_CHANGED:
            members += {{"key", Need::Text, true}, {"new", Need::Any, true}};
            break;
        case ChatData::JUMP_DIALOGUE:
            members += {{"old", Need::Text, true}, {"new", Need::Text, false}};
            break;
        case ChatData::SET_MARKER:
            members += {{"key", Need::Text, true}, {"history_index", Need::Number, false}};
            break;
        case ChatData::ON_ROLLBACK:
            members += {{"func", Need::Text, true}, {"args", Need::List, true}};
            break;
    }
    return members;
}

// Why a history read from a file cannot be used, or nothing if it can.
std::optional<QString> history_fault(const QJsonArray& history) {
    for (qsizetype i = 0; i < history.size(); ++i) {
        const QString where = QStringLiteral("entry ") + QString::number(i);
        if (!history.at(i).isObject())
            return where + QStringLiteral(" is not an object");
        const QJsonObject entry = history.at(i).toObject();
        const int type = ChatData::entry_type(entry);
        if (type < 0)
            return where + QStringLiteral(" has no valid \"type\"");
        for (const Member& member : members_of(type)) {
            const QJsonValue value = entry.value(QLatin1String(member.name));
            if (value.isUndefined() ? member.required : !has_shape(value, member.need))
                return where + QStringLiteral(" has no valid \"") + QLatin1String(member.name) + QLatin1Char('"');
        }
    }
    return std::nullopt;
}

std::optional<QString> markers_fault(const QJsonObject& markers) {
    for (auto it = markers.constBegin(); it != markers.constEnd(); ++it) {
        if (!whole_number(it.value()))
            return QStringLiteral("marker \"") + it.key() + QStringLiteral("\" has no whole-number index");
    }
    return std::nullopt;
}

}  // namespace

ChatData::ChatData(QObject* parent) : QObject(parent) {}

QString ChatData::file_path() const {
    return ChatAppConstants::save_path(FILE_PREFIX + chat_name);
}

int ChatData::entry_type(const QJsonObject& entry) {
    const std::optional<int> type = whole_number(entry.value(QLatin1String("type")));
    if (!type || *type < MSG_SYSTEM || *type > CHOICE)
        return -1;
    return *type;
}

QString ChatData::_create_seen_key(const QString& message_id) const {
    static const QString scripts = platform::paths::asset(QStringLiteral("assets/dialogue/"));
    static const QString extension = QStringLiteral(".dialogue");
    QString key = dialogue_file;
    if (key.startsWith(scripts))
        key.remove(0, scripts.size());
    if (key.endsWith(extension))
        key.chop(extension.size());
    if (!chat_name.isEmpty())
        key.remove(chat_name, Qt::CaseSensitive);
    return key + QLatin1Char(':') + message_id;
}

bool ChatData::is_seen(const QString& message_id) const {
    return seen_ids.contains(_create_seen_key(message_id));
}

void ChatData::set_seen(const QString& message_id, const QJsonValue& seen_value) {
    seen_ids.insert(_create_seen_key(message_id), seen_value);
}

QJsonObject ChatData::_entry(HistoryType type) const {
    return QJsonObject{{"type", static_cast<int>(type)}, {"current_id", current_id}, {"next_id", next_id}};
}

void ChatData::set_data(const QString& key, const QJsonValue& new_value) {
    const auto present = data_state.constFind(key);
    const bool existed = present != data_state.constEnd();
    // Qt compares numbers by value at every depth, so the 1.0 read back from
    // a file equals the 1 a script writes.
    if (existed && present.value() == new_value)
        return;
    QJsonObject entry = _entry(DATA_CHANGED);
    entry.insert("key", key);
    if (existed)
        entry.insert("old", present.value());
    entry.insert("new", new_value);
    history.append(entry);
    data_state.insert(key, new_value);
}

int ChatData::append_message(HistoryType msg_type, const QString& translation_key) {
    _block_jumping = false;
    if (!history.isEmpty())
        set_seen(history.last().value(QLatin1String("next_id")).toString(), translation_key);
    QJsonObject entry = _entry(msg_type);
    entry.insert("tr_key", translation_key);
    entry.insert("dialogue_file", dialogue_file);
    history.append(entry);
    return static_cast<int>(history.size() - 1);
}

int ChatData::append_choice(const QString& translation_key) {
    _block_jumping = false;
    QJsonObject entry = _entry(CHOICE);
    entry.insert("tr_key", translation_key);
    entry.insert("dialogue_file", dialogue_file);
    history.append(entry);
    return static_cast<int>(history.size() - 1);
}

void ChatData::jump_dialogue(const QString& new_dialogue_file) {
    if (_block_jumping) {
        platform::log::err("WARNING: blocked jumping to " + new_dialogue_file +
                           " because we had already just jumped to " + dialogue_file +
                           " and did not encounter new messages yet!");
        return;
    }
    _block_jumping = true;
    QJsonObject entry = _entry(JUMP_DIALOGUE);
    entry.insert("old", dialogue_file);
    entry.insert("new", new_dialogue_file);
    history.append(entry);
    dialogue_file = new_dialogue_file;
    current_id = NULL_LINE_ID;
    next_id = NULL_LINE_ID;
    emit dialogue_file_changed(dialogue_file);
}

void ChatData::set_history_marker(const QString& marker_name) {
    if (marker_name.isEmpty()) {
        platform::log::err(QStringLiteral("ERROR: history marker cannot be empty string!"));
        platform::dev_assert(false, QStringLiteral("history marker cannot be empty string!"));
        return;
    }
    if (history_markers_state.contains(marker_name)) {
        platform::log::out("WARNING: history marker \"" + marker_name + "\" already exists!");
        return;
    }
    const int index = static_cast<int>(history.size());
    history_markers_state.insert(marker_name, index);
    QJsonObject entry = _entry(SET_MARKER);
    entry.insert("key", marker_name);
    entry.insert("history_index", index);
    history.append(entry);
}

void ChatData::add_on_rollback(const QString& func_name, const QJsonArray& args) {
    platform::log::out("INFO: add_on_rollback: " + func_name +
                       " args: " + QString::fromUtf8(platform::json::stringify(args)));
    QJsonObject entry = _entry(ON_ROLLBACK);
    entry.insert("func", func_name);
    entry.insert("args", args);
    history.append(entry);
}

QJsonObject ChatData::pop_history() {
    if (history.isEmpty()) {
        platform::log::err(QStringLiteral("ERROR: pop_history called on an empty history!"));
        platform::dev_assert(false, QStringLiteral("pop_history called on an empty history!"));
        return {};
    }
    const QJsonObject removed = history.takeLast();

    if (history.isEmpty() || entry_type(history.last()) == JUMP_DIALOGUE) {
        current_id = NULL_LINE_ID;
        next_id = NULL_LINE_ID;
    } else {
        current_id = history.last().value(QLatin1String("current_id")).toString();
        next_id = history.last().value(QLatin1String("next_id")).toString();
    }

    switch (entry_type(removed)) {
        case DATA_CHANGED: {
            const QString key = removed.value(QLatin1String("key")).toString();
            const auto old = removed.constFind(QLatin1String("old"));
            if (old != removed.constEnd())
                data_state.insert(key, old.value());
            else
                data_state.remove(key);
            break;
        }
        case JUMP_DIALOGUE:
            dialogue_file = removed.value(QLatin1String("old")).toString();
            break;
        case SET_MARKER:
            history_markers_state.remove(removed.value(QLatin1String("key")).toString());
            break;
        case ON_ROLLBACK: {
            const QString name = removed.value(QLatin1String("func")).toString();
            if (!RollbackOperations::call(name, removed.value(QLatin1String("args")).toArray())) {
                const QString text =
                    "chat_data handling on_rollback: function " + name + " not found on ChatAppGlobal! ignoring!";
                platform::log::err("ERROR: " + text);
                platform::dev_assert(false, text);
            }
            break;
        }
        default:
            break;
    }
    return removed;
}

void ChatData::reset() {
    dialogue_file.clear();
    current_id = NULL_LINE_ID;
    next_id = NULL_LINE_ID;
    data_state = QJsonObject();
    history_markers_state.clear();
    history.clear();
}

bool ChatData::_may_save() const {
    if (!is_safe_chat_name(chat_name)) {
        platform::log::err("ERROR: refusing to save chat \"" + chat_name +
                           "\": a chat name cannot hold a path separator or a control character");
        return false;
    }
    return _damaged.before_overwrite(file_path());
}

ChatData::Snapshot ChatData::_snapshot() const {
    return {chat_name, dialogue_file, current_id, next_id, data_state, history_markers_state, history, seen_ids};
}

QByteArray ChatData::_encode(const Snapshot& chat) {
    QJsonArray entries;
    for (const QJsonObject& entry : chat.history)
        entries.append(entry);
    QJsonObject markers;
    for (auto it = chat.history_markers_state.constBegin(); it != chat.history_markers_state.constEnd(); ++it)
        markers.insert(it.key(), it.value());
    QJsonObject seen;
    for (auto it = chat.seen_ids.constBegin(); it != chat.seen_ids.constEnd(); ++it)
        seen.insert(it.key(), it.value());

    const QJsonObject root{{"chat_name", chat.chat_name},
                           {"dialogue_file", chat.dialogue_file},
                           {"current_id", chat.current_id},
                           {"next_id", chat.next_id},
                           {"data_state", chat.data_state},
                           {"history_markers_state", markers},
                           {"history", entries},
                           {"seen_ids", seen}};
    return platform::json::stringify(root);
}

bool ChatData::save_to_file() const {
    if (!_may_save())
        return false;
    QString error;
    if (!platform::save_files::write(file_path(), _encode(_snapshot()), &error)) {
        platform::log::err("ERROR: couldn't save chat \"" + chat_name + "\" to " + file_path() + ": " + error);
        return false;
    }
    return true;
}

bool ChatData::save_in_background() const {
    if (!_may_save())
        return false;
    const QString path = file_path();
    const QString name = chat_name;
    platform::save_files::write_in_background(
        path, [chat = _snapshot()] { return _encode(chat); }, QCoreApplication::instance(),
        [path, name](bool written, const QString& error) {
            if (!written)
                platform::log::err("ERROR: couldn't save chat \"" + name + "\" to " + path + ": " + error);
        });
    return true;
}

bool ChatData::load_from_file() {
    if (!is_safe_chat_name(chat_name)) {
        platform::log::err("ERROR: refusing to load chat \"" + chat_name +
                           "\": a chat name cannot hold a path separator or a control character");
        return false;
    }
    const QString path = file_path();
    QByteArray text;
    QString error;
    switch (platform::save_files::read(path, &text, &error)) {
        case platform::save_files::ReadResult::Missing:
            platform::log::out("INFO: no save file found for chat \"" + chat_name +
                               "\" (this is normal if nothing has been saved yet)");
            return false;
        case platform::save_files::ReadResult::Failed:
            platform::log::err("ERROR: couldn't read chat \"" + chat_name + "\" from " + path + ": " + error);
            _damaged.mark();
            return false;
        case platform::save_files::ReadResult::Ok:
            break;
    }
    const std::optional<QJsonValue> parsed = platform::json::parse(text, Stream::Out);
    if (!parsed) {
        _damaged.mark();
        return false;
    }
    if (!parsed->isObject()) {
        platform::log::err("ERROR: save file of chat \"" + chat_name +
                           "\" is not a JSON object, keeping the chat as it is");
        _damaged.mark();
        return false;
    }
    const QJsonObject root = parsed->toObject();
    const QString file_chat = chat_name;
    bool whole = true;
    // A member that is missing or of the wrong shape is skipped like a member
    // that failed to parse: the field keeps what it held.
    auto take = [&](const char* name, bool required, auto&& check) -> std::optional<QJsonValue> {
        const auto found = root.constFind(QLatin1String(name));
        if (found == root.constEnd()) {
            if (!required)
                return std::nullopt;
            whole = false;
            platform::log::err("ERROR: save file of chat \"" + file_chat + "\" has no \"" + QLatin1String(name) +
                               "\", keeping the value held");
            return std::nullopt;
        }
        if (const std::optional<QString> fault = check(found.value())) {
            whole = false;
            platform::log::err("ERROR: save file of chat \"" + file_chat + "\" has an unusable \"" +
                               QLatin1String(name) + "\" (" + *fault + "), keeping the value held");
            return std::nullopt;
        }
        return found.value();
    };
    auto text_member = [](const QJsonValue& v) -> std::optional<QString> {
        return v.isString() ? std::nullopt : std::optional<QString>(QStringLiteral("not text"));
    };
    auto object_member = [](const QJsonValue& v) -> std::optional<QString> {
        return v.isObject() ? std::nullopt : std::optional<QString>(QStringLiteral("not an object"));
    };

    // The chat is the one it was opened as, named by its file; a name inside
    // the file cannot send its history to another chat's file.
    if (const QJsonValue named = root.value(QLatin1String("chat_name"));
        !named.isUndefined() && named != QJsonValue(chat_name))
        platform::log::err("WARNING: save file of chat \"" + file_chat + "\" names the chat " +
                           QString::fromUtf8(platform::json::stringify(named)) + ", ignoring that");
    if (auto v = take("dialogue_file", true, text_member))
        dialogue_file = v->toString();
    if (auto v = take("current_id", true, text_member))
        current_id = v->toString();
    if (auto v = take("next_id", true, text_member))
        next_id = v->toString();
    if (auto v = take("data_state", true, object_member))
        data_state = v->toObject();
    if (auto v = take("history", true, [](const QJsonValue& value) -> std::optional<QString> {
            if (!value.isArray())
                return QStringLiteral("not a list");
            return history_fault(value.toArray());
        })) {
        const QJsonArray entries = v->toArray();
        QList<QJsonObject> loaded;
        loaded.reserve(entries.size());
        for (const QJsonValue& entry : entries)
            loaded.append(entry.toObject());
        history = std::move(loaded);
    }
    if (auto v = take("history_markers_state", false, [](const QJsonValue& value) -> std::optional<QString> {
            if (!value.isObject())
                return QStringLiteral("not an object");
            return markers_fault(value.toObject());
        })) {
        const QJsonObject markers = v->toObject();
        QMap<QString, int> loaded;
        for (auto it = markers.constBegin(); it != markers.constEnd(); ++it)
            loaded.insert(loaded.cend(), it.key(), *whole_number(it.value()));
        history_markers_state = std::move(loaded);
    }
    if (auto v = take("seen_ids", false, object_member)) {
        const QJsonObject seen = v->toObject();
        QMap<QString, QJsonValue> loaded;
        for (auto it = seen.constBegin(); it != seen.constEnd(); ++it)
            loaded.insert(loaded.cend(), it.key(), it.value());
        seen_ids = std::move(loaded);
    }
    if (!whole)
        _damaged.mark();
    return whole;
}
