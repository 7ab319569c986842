/*
 * Holds one conversation as live fields plus an undo history, and moves both to and from a JSON
 * file. Each recording method stamps its entry with current_id and next_id as they stand, so a
 * caller sets the ids before it records a step. pop_history goes the other way: it drops the
 * newest entry, takes the ids from the entry before it and reverses what the dropped one recorded.
 * Both ways of saving pass _may_save, encode a Snapshot and note in _on_disk what was written,
 * which lets a later background save skip an unchanged chat. Loading takes the file member by
 * member, and chat_name must be set before it, because it picks the file.
 */
#include "core/chat_app/chat_data.h"

#include <QCoreApplication>
#include <QPointer>

#include <QFile>

#include <atomic>
#include <climits>
#include <memory>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/rollback_operations.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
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
    // Looks at UTF-16 units one by one: a space (0x20) is allowed, while a tab, a line break or a
    // zero is refused.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// Gives nothing for a value that is not a number, has a fraction or does not fit an int: 7.0 gives
// 7, 7.5 gives nothing.
std::optional<int> whole_number(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // NaN fails the first test because it never equals itself, and infinity fails the range test.
    // The range has to be checked before the cast, since casting an out-of-range double to int is
    // undefined.
    if (std::floor(number) != number || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(number);
}

// Follows the same rules for a value straight from the parser, so the marker indexes can be read
// without turning them into Qt values first.
std::optional<int> whole_number(const platform::json::Value& value) {
    if (!value.is_number())
        return std::nullopt;
    const double number = value.number();
    if (std::floor(number) != number || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(number);
}

// The members of a chat file, in the sorted order it lists them.
enum Root : int {
    // Has to stay the first member: append_member leaves out the comma for this one alone.
    CHAT_NAME,
    CURRENT_ID,
    DATA_STATE,
    DIALOGUE_FILE,
    HISTORY,
    HISTORY_MARKERS_STATE,
    NEXT_ID,
    SEEN_IDS,
    // Not a member but their count, 8, which sizes ROOT_NAMES and the array of members found while
    // loading.
    ROOT_MEMBERS,
};
// Indexed by Root, so a new member goes to the same position in both lists. A name out of place
// would save one field under another's name.
constexpr std::string_view ROOT_NAMES[ROOT_MEMBERS] = {"chat_name",     "current_id", "data_state",
                                                       "dialogue_file", "history",    "history_markers_state",
                                                       "next_id",       "seen_ids"};

// Writes the comma, the quoted name and the colon; the caller must append exactly one value next.
// Names go out unescaped, so they may not hold a quote or a backslash.
void append_member(QByteArray& out, Root member) {
    if (member != CHAT_NAME)
        out.append(',');
    out.append('"');
    out.append(ROOT_NAMES[member].data(), static_cast<qsizetype>(ROOT_NAMES[member].size()));
    out.append("\":");
}

}  // namespace

ChatData::ChatData(QObject* parent) : QObject(parent) {}

// Built from chat_name on each call, so renaming the chat points the next save or load at another
// file.
QString ChatData::file_path() const {
    return ChatAppConstants::save_path(FILE_PREFIX + chat_name);
}

// Relies on MSG_SYSTEM being the lowest and CHOICE the highest kind; a kind added above CHOICE
// would be read as -1 until the upper bound moves too.
int ChatData::entry_type(const QJsonObject& entry) {
    const std::optional<int> type = whole_number(entry.value(QLatin1String("type")));
    if (!type || *type < MSG_SYSTEM || *type > CHOICE)
        return -1;
    return *type;
}

// For the chat "anna", a script whose short name is "anna/anna_1" and the id "12" give "/_1:12",
// as every occurrence of the chat's name is taken out. These keys are stored in the save file, so
// changing their form makes steps of existing saves count as unseen.
QString ChatData::_create_seen_key(const QString& message_id) const {
    // Worked out once, on the first call; a later change of the asset location would not be
    // noticed here.
    static const QString scripts = platform::paths::asset(QStringLiteral("assets/dialogue/"));
    static const QString extension = QStringLiteral(".dialogue");
    QString key = dialogue_file;
    // A script outside the dialogue folder keeps its whole path in the key.
    if (key.startsWith(scripts))
        key.remove(0, scripts.size());
    if (key.endsWith(extension))
        key.chop(extension.size());
    if (!chat_name.isEmpty())
        key.remove(chat_name, Qt::CaseSensitive);
    return key + QLatin1Char(':') + message_id;
}

// Asks only whether the key is there, whatever value it holds. The answer depends on the present
// dialogue_file, so the same id can be seen in one script and not in another.
bool ChatData::is_seen(const QString& message_id) const {
    return seen_ids.contains(_create_seen_key(message_id));
}

// A second call for the same step replaces the earlier value. No history entry is made, so a
// rollback leaves the step marked as seen.
void ChatData::set_seen(const QString& message_id, const QJsonValue& seen_value) {
    seen_ids.insert(_create_seen_key(message_id), seen_value);
}

qint64 ChatData::arrival_time() {
    return static_cast<qint64>(std::floor(platform::clock::unix_time()));
}

// The ids stamped here are the place the chat returns to once the entries after this one have been
// popped.
ChatHistory::Entry ChatData::_entry(HistoryType type) const {
    ChatHistory::Entry entry;
    entry.type = type;
    entry.current_id = current_id;
    entry.next_id = next_id;
    return entry;
}

// Changing a variable from 5 to 7 records old value 5 and new value 7, and popping the entry puts
// 5 back. Setting the value already held records nothing, so it adds no step to undo.
void ChatData::set_data(const QString& key, const QJsonValue& new_value) {
    const auto present = data_state.constFind(key);
    const bool existed = present != data_state.constEnd();
    // Qt compares numbers by value at every depth, so the 1.0 read back from
    // a file equals the 1 a script writes.
    if (existed && present.value() == new_value)
        return;
    ChatHistory::Entry entry = _entry(DATA_CHANGED);
    entry.text = key;
    // Left unset for a new key: that absence tells pop_history to remove the key instead of
    // restoring a value. The iterator must be read before the insert below, which may invalidate
    // it.
    if (existed)
        entry.old_value = present.value();
    entry.value = new_value;
    history.append(entry);
    data_state.insert(key, new_value);
}

// Returns the index of the new entry, and lifts the block that a jump left behind.
int ChatData::append_message(HistoryType msg_type, const QString& translation_key) {
    _block_jumping = false;
    // The step being marked is the one the previous entry pointed to with its next_id, so this
    // must run before the new entry is appended. The first message of an empty history has no such
    // step.
    if (!history.isEmpty())
        set_seen(history.next_id(history.size() - 1), translation_key);
    ChatHistory::Entry entry = _entry(msg_type);
    entry.text = translation_key;
    entry.file = dialogue_file;
    entry.time = arrival_time();
    history.append(entry);
    return static_cast<int>(history.size() - 1);
}

// Lifts the jump block as a message does, but marks no step as seen.
int ChatData::append_choice(const QString& translation_key) {
    _block_jumping = false;
    ChatHistory::Entry entry = _entry(CHOICE);
    entry.text = translation_key;
    entry.file = dialogue_file;
    entry.time = arrival_time();
    history.append(entry);
    return static_cast<int>(history.size() - 1);
}

// An empty list returns without setting the marker, so a later call with messages can still write
// the past.
void ChatData::append_backlog(const QList<PastMessage>& messages) {
    if (messages.isEmpty() || history_markers_state.contains(BACKLOG_MARKER))
        return;
    // Built directly rather than through append_message, which would stamp the present time, mark
    // steps as seen and lift the jump block.
    for (const PastMessage& m : messages) {
        ChatHistory::Entry entry = _entry(m.type);
        entry.text = m.translation_key;
        entry.file = dialogue_file;
        entry.time = m.time;
        history.append(entry);
    }
    // Comes after the messages because backlog_end counts from it: three messages in an empty
    // history put the marker at index 3, and backlog_end then gives 4.
    set_history_marker(BACKLOG_MARKER);
}

int ChatData::backlog_end() const {
    const auto marker = history_markers_state.constFind(BACKLOG_MARKER);
    return marker == history_markers_state.constEnd() ? 0 : marker.value() + 1;
}

// Refuses a second jump until a message or a choice has been appended; a refused jump changes
// nothing and emits nothing.
void ChatData::jump_dialogue(const QString& new_dialogue_file) {
    if (_block_jumping) {
        platform::log::warning("blocked jumping to " + new_dialogue_file + " because we had already just jumped to " +
                               dialogue_file + " and did not encounter new messages yet!");
        return;
    }
    _block_jumping = true;
    // Made before the fields below change: it needs the old ids and the old script, which
    // pop_history restores from the entry's text.
    ChatHistory::Entry entry = _entry(JUMP_DIALOGUE);
    entry.text = dialogue_file;
    entry.file = new_dialogue_file;
    history.append(entry);
    dialogue_file = new_dialogue_file;
    // Line ids belong to the script just left, so both start again at the null id.
    current_id = dialogue::NULL_LINE_ID;
    next_id = dialogue::NULL_LINE_ID;
    // Sent last, so that a listener reading the chat finds the new script and the cleared ids.
    emit dialogue_file_changed(dialogue_file);
}

void ChatData::set_history_marker(const QString& marker_name) {
    if (marker_name.isEmpty()) {
        platform::log::error(QStringLiteral("history marker cannot be empty string!"));
        platform::dev_assert(false, QStringLiteral("history marker cannot be empty string!"));
        return;
    }
    // The first marker of a name wins; a repeat neither moves it nor adds an entry.
    if (history_markers_state.contains(marker_name)) {
        platform::log::warning_to_stdout("history marker \"" + marker_name + "\" already exists!");
        return;
    }
    // The size before the append is the index the marker's own entry will get: with five entries,
    // 0 to 4, the marker is at 5.
    const int index = static_cast<int>(history.size());
    history_markers_state.insert(marker_name, index);
    ChatHistory::Entry entry = _entry(SET_MARKER);
    entry.text = marker_name;
    entry.history_index = index;
    history.append(entry);
}

// Only records the call; it runs when pop_history reaches the entry. The name is not checked here,
// so an unknown one shows up no sooner than that.
void ChatData::add_on_rollback(const QString& func_name, const QJsonArray& args) {
    platform::log::info("add_on_rollback: " + func_name +
                        " args: " + QString::fromUtf8(platform::json::stringify(args)));
    ChatHistory::Entry entry = _entry(ON_ROLLBACK);
    entry.text = func_name;
    entry.value = args;
    history.append(entry);
}

QJsonObject ChatData::pop_history() {
    if (history.isEmpty()) {
        platform::log::error(QStringLiteral("pop_history called on an empty history!"));
        platform::dev_assert(false, QStringLiteral("pop_history called on an empty history!"));
        return {};
    }
    const qsizetype last = history.size() - 1;
    // Everything the undo needs is copied out first, since the entry cannot be read after
    // removeLast.
    const QJsonObject removed = history.at(last);
    const int type = history.type(last);
    const QString text = history.text(last);
    const QJsonValue old_value = history.old_value(last);
    const bool had_old = history.has_old_value(last);
    const QJsonValue args = history.value(last);
    history.removeLast();

    // The new last entry tells where the chat stands. If A holds ids 1 and 2 and B holds 2 and 3,
    // popping B gives back 1 and 2. A jump is the exception: its entry holds the ids from before
    // the jump, while the chat stood at null ids after it.
    if (history.isEmpty() || history.type(history.size() - 1) == JUMP_DIALOGUE) {
        current_id = dialogue::NULL_LINE_ID;
        next_id = dialogue::NULL_LINE_ID;
    } else {
        current_id = history.current_id(history.size() - 1);
        next_id = history.next_id(history.size() - 1);
    }

    // Undoes the recorded effect once the entry is gone and the ids are back. Messages and choices
    // fall to the default, as removing the entry is all their undo takes.
    switch (type) {
        case DATA_CHANGED:
            if (had_old)
                data_state.insert(text, old_value);
            else
                data_state.remove(text);
            break;
        case JUMP_DIALOGUE:
            // Goes back to the script the jump left. No signal is emitted here, unlike in
            // jump_dialogue.
            dialogue_file = text;
            break;
        case SET_MARKER:
            history_markers_state.remove(text);
            break;
        case ON_ROLLBACK:
            // The operation runs with its own entry already removed. An unknown name is reported,
            // and the entry stays removed.
            if (!RollbackOperations::call(text, args.toArray())) {
                const QString line =
                    "chat_data handling on_rollback: function " + text + " not found on ChatAppGlobal! ignoring!";
                platform::log::error(line);
                platform::dev_assert(false, line);
            }
            break;
        default:
            break;
    }
    return removed;
}

// Keeps chat_name and seen_ids, so a chat started over still knows which steps were seen.
void ChatData::reset() {
    _too_large = false;
    dialogue_file.clear();
    current_id = dialogue::NULL_LINE_ID;
    next_id = dialogue::NULL_LINE_ID;
    data_state = QJsonObject();
    history_markers_state.clear();
    history.clear();
}

bool ChatData::_may_save() const {
    if (!is_safe_chat_name(chat_name)) {
        platform::log::error("refusing to save chat \"" + chat_name +
                             "\": a chat name cannot hold a path separator or a control character");
        return false;
    }
    if (_too_large) {
        platform::log::error("not saving chat \"" + chat_name +
                             "\": its save file is larger than the game opens, and it is kept as it is");
        return false;
    }
    // Asked last, so that a save refused for its name or for the size of the file never gets as
    // far as handling a damaged file.
    return _damaged.before_overwrite(file_path());
}

ChatData::Snapshot ChatData::_snapshot() const {
    // The order must match the fields of Snapshot: the first four are all strings, so a swapped
    // pair would compile and save the wrong values.
    return {chat_name, dialogue_file, current_id, next_id, data_state, history_markers_state, history, seen_ids};
}

// Static and fed by a snapshot alone, so the save worker can run it while the live chat goes on
// changing.
QByteArray ChatData::_encode(const Snapshot& chat) {
    QByteArray out;
    // Most of a long chat is its history's texts; a little more than them
    // spares the buffer most of its regrowing.
    out.reserve(1024 + chat.history.size() * 200);
    out.append('{');
    append_member(out, CHAT_NAME);
    platform::json::append_string(out, chat.chat_name);
    append_member(out, CURRENT_ID);
    platform::json::append_string(out, chat.current_id);
    append_member(out, DATA_STATE);
    platform::json::append(out, chat.data_state);
    append_member(out, DIALOGUE_FILE);
    platform::json::append_string(out, chat.dialogue_file);
    append_member(out, HISTORY);
    chat.history.write_json(out);
    // QMap and QJsonObject order keys alike (by UTF-16 code unit), so both
    // maps are written in the order a QJsonObject of them would have.
    append_member(out, HISTORY_MARKERS_STATE);
    out.append('{');
    for (auto it = chat.history_markers_state.constBegin(); it != chat.history_markers_state.constEnd(); ++it) {
        if (it != chat.history_markers_state.constBegin())
            out.append(',');
        platform::json::append_string(out, it.key());
        out.append(':');
        out.append(QByteArray::number(it.value()));
    }
    out.append('}');
    append_member(out, NEXT_ID);
    platform::json::append_string(out, chat.next_id);
    append_member(out, SEEN_IDS);
    out.append('{');
    // A flag rather than a comparison with the first iterator: if the first value is skipped as
    // undefined, the next one must still go out without a comma.
    bool first = true;
    for (auto it = chat.seen_ids.constBegin(); it != chat.seen_ids.constEnd(); ++it) {
        // An undefined value is no value at all in a JSON object.
        if (it.value().isUndefined())
            continue;
        if (!first)
            out.append(',');
        first = false;
        platform::json::append_string(out, it.key());
        out.append(':');
        platform::json::append(out, it.value());
    }
    out.append('}');
    out.append('}');
    return out;
}

QByteArray ChatData::encoded() const {
    return _encode(_snapshot());
}

void ChatData::_remember_on_disk(const Snapshot& chat, qint64 size) const {
    _on_disk = OnDisk{chat.chat_name,
                      chat.dialogue_file,
                      chat.current_id,
                      chat.next_id,
                      chat.data_state,
                      chat.history_markers_state,
                      chat.history.revision(),
                      chat.seen_ids,
                      size};
}

bool ChatData::_unchanged_on_disk() const {
    // With no record of the file there is nothing to compare, and a file marked as damaged has to
    // be written anew even if the fields match.
    if (!_on_disk || _damaged.is_marked())
        return false;
    const OnDisk& disk = *_on_disk;
    // The name and the history's revision are compared first, so a chat that has taken a step is
    // found changed without comparing its maps.
    if (disk.chat_name != chat_name || disk.history_revision != history.revision() ||
        disk.dialogue_file != dialogue_file || disk.current_id != current_id || disk.next_id != next_id ||
        disk.data_state != data_state || disk.history_markers_state != history_markers_state ||
        disk.seen_ids != seen_ids)
        return false;
    // Something else may have replaced or removed the file meanwhile.
    return platform::save_files::settled_size(file_path()) == disk.size;
}

// Writes even when nothing changed, and returns only when the outcome is known; save_in_background
// is the one that skips an unchanged chat.
bool ChatData::save_to_file() const {
    if (!_may_save())
        return false;
    const Snapshot chat = _snapshot();
    const QByteArray bytes = _encode(chat);
    QString error;
    if (!platform::save_files::write(file_path(), bytes, &error)) {
        // After a failed write the old record may no longer fit the file, so it is dropped and the
        // next background save writes again.
        _on_disk.reset();
        platform::log::error("couldn't save chat \"" + chat_name + "\" to " + file_path() + ": " + error);
        return false;
    }
    _remember_on_disk(chat, bytes.size());
    return true;
}

// True means the save was queued or not needed, not that it succeeded; a failed write is only
// logged later.
bool ChatData::save_in_background() const {
    if (!_may_save())
        return false;
    if (_unchanged_on_disk())
        return true;
    const QString path = file_path();
    const QString name = chat_name;
    const Snapshot chat = _snapshot();
    // The size is known only once the worker has encoded the chat; until then
    // nothing counts as unchanged.
    _on_disk.reset();
    // The chat may be destroyed before the write ends; the pointer then turns null and the result
    // is not recorded.
    QPointer<const ChatData> self(this);
    // Carries the size from the encoding step to the completion step. It is shared because both
    // can outlive this call, and atomic because they may run on different threads.
    auto size = std::make_shared<std::atomic<qint64>>(-1);
    platform::save_files::write_in_background(
        path,
        [chat, size] {
            QByteArray bytes = _encode(chat);
            size->store(bytes.size());
            return bytes;
        },
        QCoreApplication::instance(),
        [path, name, self, chat, size](bool written, const QString& error) {
            // _on_disk was cleared before queueing and stays empty here, so the next background
            // save tries again.
            if (!written) {
                platform::log::error("couldn't save chat \"" + name + "\" to " + path + ": " + error);
                return;
            }
            // Only if the chat has not moved on (or been saved again) since.
            if (self && !self->_on_disk && self->history.revision() == chat.history.revision() &&
                self->data_state == chat.data_state && self->seen_ids == chat.seen_ids &&
                self->current_id == chat.current_id && self->next_id == chat.next_id &&
                self->dialogue_file == chat.dialogue_file && self->chat_name == chat.chat_name &&
                self->history_markers_state == chat.history_markers_state)
                self->_remember_on_disk(chat, size->load());
        });
    return true;
}

// True only if the file loaded and no member was faulty. False can still leave the chat partly
// updated, since usable members are taken even when others are not.
bool ChatData::load_from_file() {
    if (!is_safe_chat_name(chat_name)) {
        platform::log::error("refusing to load chat \"" + chat_name +
                             "\": a chat name cannot hold a path separator or a control character");
        return false;
    }
    const QString path = file_path();
    std::optional<platform::json::Document> document;
    const platform::save_files::LoadReport report{
        {Stream::Out,
         "INFO: no save file found for chat \"" + chat_name + "\" (this is normal if nothing has been saved yet)"},
        {Stream::Err, "ERROR: couldn't read chat \"" + chat_name + "\" from " + path + ": "},
        Stream::Out,
        {Stream::Err,
         "ERROR: save file of chat \"" + chat_name + "\" is not a JSON object, keeping the chat as it is"}};
    // A long history is converted run by run as it is read.
    ChatHistory loaded_history;
    std::optional<QString> history_fault;
    const platform::json::Document::Runs runs{
        .key = ROOT_NAMES[HISTORY],
        .take =
            [&](const platform::json::Value& run) {
                // After the first fault the remaining runs are ignored, so the fault reported is
                // the earliest one.
                if (!history_fault)
                    history_fault = loaded_history.read_more(run);
            },
        .restart =
            [&] {
                // Reading begins again from the start, so entries and a fault from the abandoned
                // attempt must not carry over.
                loaded_history.clear();
                history_fault.reset();
            },
        .begin = [&](qsizetype text_bytes) { loaded_history.reserve_for_file(text_bytes); }};
    _too_large = false;
    const platform::save_files::LoadResult result =
        platform::save_files::load(path, platform::save_files::Shape::Object, report, _damaged, &document, &runs);
    _too_large = result == platform::save_files::LoadResult::TooLarge;
    // Up to here only local values were filled, so a missing, unreadable or too large file leaves
    // the chat's fields as they were.
    if (result != platform::save_files::LoadResult::Loaded)
        return false;
    const platform::json::Value root = document->root();
    // The last of two equal names counts, as with any JSON object.
    std::optional<platform::json::Value> members[ROOT_MEMBERS];
    platform::json::Cursor cursor = root.members();
    while (cursor.next()) {
        for (int m = 0; m < ROOT_MEMBERS; ++m)
            if (cursor.key() == ROOT_NAMES[m])
                members[m] = cursor.value();
    }

    const QString file_chat = chat_name;
    // Turns false at the first fault, but loading goes on so that the other members are still
    // recovered.
    bool whole = true;
    const auto name_of = [](Root member) {
        return QLatin1String(ROOT_NAMES[member].data(), static_cast<qsizetype>(ROOT_NAMES[member].size()));
    };
    // A member that is missing or of the wrong shape is skipped like a member
    // that failed to parse: the field keeps what it held.
    auto take = [&](Root member, bool required, auto&& check) -> const platform::json::Value* {
        const std::optional<platform::json::Value>& found = members[member];
        if (!found) {
            // Being optional excuses only absence: a member that is there but has the wrong shape
            // counts as a fault either way.
            if (!required)
                return nullptr;
            whole = false;
            platform::log::error("save file of chat \"" + file_chat + "\" has no \"" + name_of(member) +
                                 "\", keeping the value held");
            return nullptr;
        }
        // A check returns a description of the fault, or nothing if the value is usable. For the
        // history and the markers it also does the conversion, into a local that is moved into the
        // chat only on success.
        if (const std::optional<QString> fault = check(*found)) {
            whole = false;
            platform::log::error("save file of chat \"" + file_chat + "\" has an unusable \"" + name_of(member) +
                                 "\" (" + *fault + "), keeping the value held");
            return nullptr;
        }
        return &*found;
    };
    auto text_member = [](const platform::json::Value& v) -> std::optional<QString> {
        return v.is_string() ? std::nullopt : std::optional<QString>(QStringLiteral("not text"));
    };
    auto object_member = [](const platform::json::Value& v) -> std::optional<QString> {
        return v.is_object() ? std::nullopt : std::optional<QString>(QStringLiteral("not an object"));
    };

    // The chat is the one it was opened as, named by its file; a name inside
    // the file cannot send its history to another chat's file.
    if (const auto& named = members[CHAT_NAME]; named && !(named->is_string() && named->to_string() == chat_name))
        platform::log::warning("save file of chat \"" + file_chat + "\" names the chat " +
                               QString::fromUtf8(platform::json::stringify(named->to_qt())) + ", ignoring that");
    if (auto v = take(DIALOGUE_FILE, true, text_member))
        dialogue_file = v->to_string();
    if (auto v = take(CURRENT_ID, true, text_member))
        current_id = v->to_string();
    if (auto v = take(NEXT_ID, true, text_member))
        next_id = v->to_string();
    if (auto v = take(DATA_STATE, true, object_member))
        data_state = v->to_qt().toObject();
    if (take(HISTORY, true, [&](const platform::json::Value& value) -> std::optional<QString> {
            if (!value.is_array())
                return QStringLiteral("not a list");
            if (history_fault)
                return history_fault;
            // Adds to what the runs have already put into loaded_history, so entries keep the
            // order of the file.
            return loaded_history.read_more(value);
        })) {
        loaded_history.squeeze();
        history = std::move(loaded_history);
    }
    QMap<QString, int> loaded_markers;
    if (take(HISTORY_MARKERS_STATE, false, [&](const platform::json::Value& value) -> std::optional<QString> {
            if (!value.is_object())
                return QStringLiteral("not an object");
            platform::json::Cursor markers = value.members();
            while (markers.next()) {
                const QString key =
                    QString::fromUtf8(markers.key().data(), static_cast<qsizetype>(markers.key().size()));
                const std::optional<int> index = whole_number(markers.value());
                // One bad index, such as 2.5, rejects the whole marker map, and the chat keeps the
                // markers it held.
                if (!index)
                    return QStringLiteral("marker \"") + key + QStringLiteral("\" has no whole-number index");
                loaded_markers.insert(loaded_markers.cend(), key, *index);
            }
            return std::nullopt;
        }))
        history_markers_state = std::move(loaded_markers);
    if (auto v = take(SEEN_IDS, false, object_member)) {
        QMap<QString, QJsonValue> loaded;
        platform::json::Cursor seen = v->members();
        // A file lists its keys in the map's own order, so each goes in at the
        // end; the hint only costs a lookup when a file does not.
        while (seen.next())
            loaded.insert(loaded.cend(),
                          QString::fromUtf8(seen.key().data(), static_cast<qsizetype>(seen.key().size())),
                          seen.value().to_qt());
        seen_ids = std::move(loaded);
    }
    if (!whole) {
        // Makes the next save deal with the faulty file before overwriting it, and keeps
        // _unchanged_on_disk from skipping that save.
        _damaged.mark();
        return false;
    }
    // Taken after the last member is in place, so leaving the chat without a change finds it equal
    // to its file and writes nothing.
    _remember_on_disk(_snapshot(), platform::save_files::settled_size(path));
    return true;
}
