/*
 * Carries out the commands that dialogue scripts call and holds the globals all chats share, saved
 * in one JSON file. The constructor binds each command name to a lambda that unpacks the JSON
 * arguments and calls the method of the same name. It also registers the command table's names as
 * rollback operations, so actions recorded in a chat's history come back through
 * _run_rollback_operation into the same commands. Contacts are handled by chats_helper and
 * pictures by the gallery or CreatorProfileData, while commands about another chat load that
 * chat's save into a temporary ChatData.
 */
#include "core/chat_app/chat_app_global.h"

#include <QFileInfo>

#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_preview.h"
#include "core/chat_app/command_args.h"
#include "core/chat_app/command_table.h"
#include "core/chat_app/rollback_operations.h"
#include "core/chat_app/util_dialogue.h"
#include "core/gallery/gallery_global.h"
#include "core/rosedrop/creator_profile_data.h"
#include "platform/atomic_file.h"
#include "platform/dev_build.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"

using core::command_args::text;
using core::command_args::value;
using dialogue::CommandResult;

namespace {

// The service whose operations the chats' histories call back; the newest
// one wins, and only it takes them away again.
ChatAppGlobal* g_rollback_owner = nullptr;

}  // namespace

// The gallery is borrowed, not owned, and may be null; is_image_unlocked checks for that.
ChatAppGlobal::ChatAppGlobal(GalleryGlobal* gallery) : _gallery(gallery) {
    const dialogue::CommandSignatures& signatures = core::command_table::global_commands();
    auto add = [&](const QString& name, dialogue::CommandTable::Function function) {
        // A name missing from the signature table would get a default-built signature here, so
        // every name added below has to be spelled exactly as its key there.
        _commands.add(name, signatures.value(name), std::move(function));
    };
    add("read_global", [this](const QJsonArray& a) { return CommandResult(read_global(text(a, 0))); });
    add("global_exists", [this](const QJsonArray& a) { return CommandResult(global_exists(text(a, 0))); });
    add("write_global", [this](const QJsonArray& a) {
        write_global(text(a, 0), value(a, 1));
        return CommandResult();
    });
    add("init_global", [this](const QJsonArray& a) {
        init_global(text(a, 0), value(a, 1));
        return CommandResult();
    });
    add("reset_globals", [this](const QJsonArray&) {
        reset_globals();
        return CommandResult();
    });
    add("unlock_character", [this](const QJsonArray& a) {
        unlock_character(text(a, 0));
        return CommandResult();
    });
    add("lock_character", [this](const QJsonArray& a) {
        lock_character(text(a, 0));
        return CommandResult();
    });
    add("is_character_unlocked",
        [this](const QJsonArray& a) { return CommandResult(is_character_unlocked(text(a, 0))); });
    add("is_image_unlocked", [this](const QJsonArray& a) { return CommandResult(is_image_unlocked(text(a, 0))); });
    add("read_chat", [this](const QJsonArray& a) { return CommandResult(read_chat(text(a, 0), text(a, 1))); });
    add("chat_has_marker",
        [this](const QJsonArray& a) { return CommandResult(chat_has_marker(text(a, 0), text(a, 1))); });
    add("rd_add_img_permanent", [this](const QJsonArray& a) {
        rd_add_img_permanent(text(a, 0), text(a, 1));
        return CommandResult();
    });
    add("rd_remove_img_permanent", [this](const QJsonArray& a) {
        rd_remove_img_permanent(text(a, 0), text(a, 1));
        return CommandResult();
    });
    add("rd_reset_images", [this](const QJsonArray& a) {
        rd_reset_images(text(a, 0));
        return CommandResult();
    });
    add("rollback_character_to_marker", [this](const QJsonArray& a) {
        rollback_character_to_marker(text(a, 0), text(a, 1));
        return CommandResult();
    });

    _register_rollback_operations();
    // chats_helper has loaded the contact list while being built.
    _load_persistent_data();
}

ChatAppGlobal::~ChatAppGlobal() {
    // The registered operations capture `this` and must be gone before the object is. If a second
    // service was built after this one, the names now lead to that one, and removing them here
    // would take away its operations.
    if (g_rollback_owner != this)
        return;
    for (auto it = core::command_table::global_commands().cbegin(); it != core::command_table::global_commands().cend();
         ++it)
        RollbackOperations::unregister_operation(it.key());
    g_rollback_owner = nullptr;
}

// The operations a script may record in on_rollback, each with the number of arguments it takes.
const QHash<QString, int>& ChatAppGlobal::rollback_operations() {
    static const QHash<QString, int> allowed{
        {QStringLiteral("rollback_character_to_marker"), 2},
        {QStringLiteral("lock_character"), 1},
        {QStringLiteral("rd_remove_img_permanent"), 2},
    };
    return allowed;
}

void ChatAppGlobal::_register_rollback_operations() {
    g_rollback_owner = this;
    // An entry in a saved history may name any of the service's operations,
    // not only those on_rollback lets a script record today.
    for (auto it = core::command_table::global_commands().cbegin(); it != core::command_table::global_commands().cend();
         ++it) {
        const QString name = it.key();
        // The lambda holds its own copy of `name`, because it is called long after this loop has
        // ended.
        RollbackOperations::register_operation(
            name, [this, name](const QJsonArray& args) { _run_rollback_operation(name, args); });
    }
}

void ChatAppGlobal::_run_rollback_operation(const QString& name, const QJsonArray& args) {
    const std::optional<dialogue::Arity> expected = arity(name);
    // The arguments come from a saved history, so their count is checked before the command
    // unpacks them by position. A mismatch skips this one operation. A name without a known arity
    // goes straight to the command table.
    if (expected && !expected->accepts(static_cast<int>(args.size()))) {
        const QString text =
            QStringLiteral("chat_data handling on_rollback: function %1 expects %2 arguments, got %3! ignoring!")
                .arg(name, expected->describe())
                .arg(args.size());
        platform::log::error(text);
        platform::dev_assert(false, text);
        return;
    }
    _commands.call(name, args);
}

bool ChatAppGlobal::has_command(const QString& name) const {
    return _commands.has_command(name);
}

std::optional<dialogue::Arity> ChatAppGlobal::arity(const QString& name) const {
    return _commands.arity(name);
}

CommandResult ChatAppGlobal::call(const QString& name, const QJsonArray& args) {
    return _commands.call(name, args);
}

QString ChatAppGlobal::file_path() {
    return platform::paths::user_path(SAVE_DIR + FILE_NAME);
}

// An unset key and a key holding null both read as null; global_exists tells them apart.
QJsonValue ChatAppGlobal::read_global(const QString& key) {
    const auto found = _persistent_data.constFind(key);
    if (found == _persistent_data.constEnd()) {
        platform::log::info(QStringLiteral("returning null from read_global mutation - key ") + key +
                            QStringLiteral(" hasn't been set yet."));
        return QJsonValue();
    }
    return found.value();
}

bool ChatAppGlobal::global_exists(const QString& key) const {
    return _persistent_data.contains(key);
}

void ChatAppGlobal::write_global(const QString& key, const QJsonValue& value) {
    // QJsonObject removes a key when undefined is inserted under it. Storing null instead keeps
    // the key, so global_exists stays true after a write.
    _persistent_data.insert(key, value.isUndefined() ? QJsonValue() : value);
    _save_persistent_data();
}

void ChatAppGlobal::init_global(const QString& key, const QJsonValue& value) {
    // A key that holds null counts as existing and is left alone. When the key exists, the file is
    // not written either.
    if (!global_exists(key))
        write_global(key, value);
}

// Writes the empty object out too, so the old globals do not return at the next start.
void ChatAppGlobal::reset_globals() {
    _persistent_data = QJsonObject();
    _save_persistent_data();
}

void ChatAppGlobal::_load_persistent_data() {
    using platform::log::Stream;
    std::optional<platform::json::Document> document;
    const platform::save_files::LoadReport report{
        {Stream::Out,
         QStringLiteral(
             "INFO: no save file found for persistent data. (this is normal if nothing has been saved yet)")},
        {Stream::Out, QStringLiteral("ERROR: couldn't read the persistent data file: ")},
        Stream::Out,
        {Stream::Out, QStringLiteral("ERROR: persistent data file is not a JSON object, keeping the globals held")}};
    // Any result but Loaded leaves the globals as they are, which during construction means empty.
    if (platform::save_files::load(file_path(), platform::save_files::Shape::Object, report, _damaged, &document) !=
        platform::save_files::LoadResult::Loaded)
        return;
    _persistent_data = document->root().to_qt().toObject();
}

// False means the file was not written. The change stays in memory, and since each save writes the
// whole object, the next one that succeeds includes it.
bool ChatAppGlobal::_save_persistent_data() {
    if (!_damaged.before_overwrite(file_path()))
        return false;
    QString error;
    if (!platform::save_files::write(file_path(), platform::json::stringify(_persistent_data), &error)) {
        platform::log::error(QStringLiteral("couldn't save the persistent data to ") + file_path() +
                             QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

void ChatAppGlobal::unlock_character(const QString& character) {
    chats_helper.unlock_character(character);
}

void ChatAppGlobal::lock_character(const QString& character) {
    // Like any accepted state change, this also moves the contact to the front of the list and
    // saves it.
    chats_helper.lock_character(character);
    // Locking a creator ends the player's fandom; the posted pictures stay.
    if (util_dialogue::is_rosedrop_chat(character))
        CreatorProfileData(character).set_fan_status(false);
}

bool ChatAppGlobal::is_character_unlocked(const QString& character) const {
    return chats_helper.is_character_unlocked(character);
}

bool ChatAppGlobal::is_image_unlocked(const QString& filepath) const {
    if (!_gallery) {
        platform::log::error(QStringLiteral("is_image_unlocked asked before the gallery service started"));
        return false;
    }
    return _gallery->is_image_unlocked(filepath);
}

// Loads the chat's save file on every call, so a script gets what was last saved, not what another
// ChatData still holds in memory. The name is lower-cased first, as in the other commands that
// load a chat. A variable the chat lacks gives null and a warning.
QJsonValue ChatAppGlobal::read_chat(const QString& chat_name, const QString& var_name) {
    ChatData chat;
    chat.chat_name = chat_name.toLower();
    chat.load_from_file();
    const auto found = chat.data_state.constFind(var_name);
    if (found != chat.data_state.constEnd())
        return found.value();
    platform::log::warning_to_stdout(
        QStringLiteral("could not load %1 from chat %2 in read_chat mutation. returning null.")
            .arg(var_name, chat_name));
    return QJsonValue();
}

// Only the marker's name is looked up; where in the history it points plays no part.
bool ChatAppGlobal::chat_has_marker(const QString& chat_name, const QString& marker_name) {
    ChatData chat;
    chat.chat_name = chat_name.toLower();
    chat.load_from_file();
    return chat.history_markers_state.contains(marker_name);
}

void ChatAppGlobal::rd_add_img_permanent(const QString& chat_name, const QString& media_path) {
    CreatorProfileData(chat_name).add_image_path(media_path);
}

// One of the operations on_rollback may record, so rolling back a chat can take a posted picture
// away again.
void ChatAppGlobal::rd_remove_img_permanent(const QString& chat_name, const QString& media_path) {
    CreatorProfileData(chat_name).remove_image_path(media_path);
}

void ChatAppGlobal::rd_reset_images(const QString& chat_name) {
    CreatorProfileData(chat_name).clear_image_paths();
}

// Cuts a chat's saved history back to where the marker was set. Removing entries can run the
// rollback actions recorded with them, and one of those may call this method again for another
// chat, hence the nesting limit.
void ChatAppGlobal::rollback_character_to_marker(const QString& character, const QString& marker) {
    platform::log::info(QStringLiteral("rolling back %1 to marker %2").arg(character, marker));
    // Chats whose actions roll each other back would otherwise recurse without end: an outer call
    // saves only after its last pop, so an inner load of the same chat still finds the marker. The
    // test comes before the count is raised, so exactly MAX_ROLLBACK_NESTING calls can be active
    // at once.
    if (_rollback_nesting >= MAX_ROLLBACK_NESTING) {
        const QString text = QStringLiteral(
                                 "rollback of %1 to marker %2 refused: rollbacks nested %3 deep, the chats' rollback "
                                 "actions probably roll each other back in a cycle")
                                 .arg(character, marker)
                                 .arg(_rollback_nesting);
        platform::log::error(text);
        platform::dev_assert(false, text);
        return;
    }
    // Lowers the depth again on every way out, the early returns below included. A plain decrement
    // at the end would miss those, and the count would creep up until rollbacks were refused.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(_rollback_nesting);

    ChatData chat;
    chat.chat_name = character.toLower();
    const bool loaded = chat.load_from_file();
    // A damaged save is left exactly as it is: rolling back half a chat and
    // writing it out would lose the rest of it.
    if (!loaded && QFileInfo::exists(chat.file_path())) {
        platform::log::error(QStringLiteral("couldn't read the save file of chat ") + character +
                             QStringLiteral(", not rolling it back"));
        return;
    }
    const auto found = chat.history_markers_state.constFind(marker);
    if (found == chat.history_markers_state.constEnd()) {
        platform::log::info(character + QStringLiteral(" does not have history marker ") + marker);
        return;
    }
    // The marker's value is the number of entries to keep: a marker at 3 in a history of 7 pops
    // four and leaves entries 0 to 2. A negative value counts as 0 and clears the history, and one
    // at or past the end pops nothing. It is copied out first, so the loop does not depend on the
    // iterator while pop_history changes the chat.
    const qsizetype index = std::max(0, found.value());
    // Entries go one at a time from the newest back, through pop_history rather than by cutting
    // the list, so that each one is undone in reverse order.
    while (chat.history.size() > index)
        chat.pop_history();
    // The preview follows only a successful save, so it does not show a rollback the file does not
    // have.
    if (chat.save_to_file())
        core::chat_preview::follow_saved_chat(chat.chat_name);
}
