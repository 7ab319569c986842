/*
 * Judges the save by the version text in save_info and either accepts it, refuses it untouched,
 * sets up a fresh one, or brings an old one up to date. check() decides first; when it answers
 * CONVERT, convert_save() runs run_step() from the stored version upward and writes the new
 * version at the end. The steps change the messenger, contact list and gallery objects borrowed by
 * the constructor as well as the chat files on disk. Work on chat files first passes
 * _messenger_dir_is_ours(), and background writes are waited for before a reset or conversion, so
 * that a late write cannot bring old data back.
 */
#include "core/save/save_version_checker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_files.h"
#include "core/chat_app/chat_preview.h"
#include "core/gallery/gallery_global.h"
#include "core/save/save_check.h"
#include "core/util/util_filesystem.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"

namespace {

const QString CHAT_PREFIX = QStringLiteral("chat_");
// The highest version that still has a step, one below current_version: 16 and "17". A new save
// version needs both raised and a case in run_step, because check() offers conversion for 1 to
// LAST_STEP only.
constexpr int LAST_STEP = 16;

// The folder without its closing slash, so callers that build a file path add the separator
// themselves.
QString messenger_dir() {
    QString dir = ChatAppConstants::SAVE_DIR;
    if (dir.endsWith('/'))
        dir.chop(1);
    return platform::paths::user_path(dir);
}

// Step 2 renamed the first Rachel pictures; an entry takes the first matching
// row only, so Rachel7 -> Rachel10 does not go on to Rachel13 in the same run.
const QList<QPair<QString, QString>>& rachel_renames() {
    // Built once, on the first call. The new number is the old one plus 3, padded to two digits:
    // Rachel1 becomes Rachel04, Rachel7 becomes Rachel10 and Rachel10 becomes Rachel13.
    static const QList<QPair<QString, QString>> renames = [] {
        QList<QPair<QString, QString>> list;
        for (int old_number = 1; old_number <= 10; ++old_number)
            list.append(
                {platform::paths::asset(QStringLiteral("assets/images/Rachel%1.jpg").arg(old_number)),
                 platform::paths::asset(
                     QStringLiteral("assets/images/Rachel%1.jpg").arg(old_number + 3, 2, 10, QLatin1Char('0')))});
        return list;
    }();
    return renames;
}

// With "reset naomi" and 9 this gives "reset naomi while upgrading from save version 9 to 10".
QString upgrade_line(const QString& what, int from) {
    return QStringLiteral("%1 while upgrading from save version %2 to %3").arg(what).arg(from).arg(from + 1);
}

}  // namespace

// Both services are borrowed and must outlive the checker, since every reset and step works
// directly on them.
SaveVersionChecker::SaveVersionChecker(ChatAppGlobal& chat_app, GalleryGlobal& gallery)
    : _chat_app(chat_app), _gallery(gallery), _save_info(SAVE_INFO_FILE) {}

bool SaveVersionChecker::_save_info_damaged() const {
    // The store that reads the version is the judge: a text it refuses is
    // damage, whatever another parser would make of it.
    return _save_info.load_failed();
}

// Does not ask check() first, so it also replaces a save that check() refuses. Whoever calls it
// must have put the old data somewhere else before.
void SaveVersionChecker::start_fresh_save() {
    platform::save_files::wait_for_background_writes();
    platform::log::info(QStringLiteral("setting up a new save"));
    _reset_save();
    // The version goes in after the reset, so a new save is not marked as current before its old
    // contents have been cleared.
    _save_info.write(QStringLiteral("version"), current_version);
}

// Gives text in every case, so that check() and convert_save() compare one form: a version stored
// as the number 12 is treated like the string "12".
QString SaveVersionChecker::stored_version() {
    if (!_save_info.exists(QStringLiteral("version")))
        return QString();
    const QJsonValue value = _save_info.read(QStringLiteral("version"));
    if (value.isString())
        return value.toString();
    // Not written by any of our builds; its JSON text never names a known version
    // unless it is a plain number.
    return QString::fromUtf8(platform::json::stringify(value));
}

// The order of the tests matters: damage is ruled out before a missing version is taken to mean a
// fresh save, because that second branch clears the chats.
SaveVersionChecker::Status SaveVersionChecker::check() {
    // A save_info that exists but cannot be read says nothing about the save's
    // age; wiping the player's chats on that guess would lose them for good, so
    // the save is refused as an unknown format and left as it is.
    if (_save_info_damaged()) {
        platform::log::error(QStringLiteral("save_info is damaged; leaving the save untouched"));
        return Status::ERROR;
    }
    if (!_save_info.exists(QStringLiteral("version"))) {
        platform::log::info(QStringLiteral("no save found; overwriting."));
        _reset_save();
        _save_info.write(QStringLiteral("version"), current_version);
        return Status::OK;
    }
    const QString version = stored_version();
    platform::log::info(QStringLiteral("save version ") + version);
    // Compared as text, not as numbers: "1" to "16" and "17" are known, while "18" and "07" are
    // refused.
    bool known = version == current_version;
    for (int v = 1; v <= LAST_STEP; ++v)
        known = known || version == QString::number(v);
    // A save this build does not know stays exactly as it is.
    if (!known)
        return Status::ERROR;
    // Derived data, not the save's format: older builds run on a save
    // without it and write it again, so no version marks the move.
    if (_messenger_dir_is_ours() && core::chat_activity::move_legacy_file())
        core::chat_preview::renew_older_entries();
    return version == current_version ? Status::OK : Status::CONVERT;
}

// Waits for pending writes once, before the first step, so that the steps work on settled files.
void SaveVersionChecker::convert_save() {
    platform::save_files::wait_for_background_writes();
    const QString version = stored_version();
    platform::log::info(QStringLiteral("converting save version ") + version + QStringLiteral(" to version ") +
                        current_version);
    bool ok = false;
    const int from = version.toInt(&ok);
    // Comparing the text with the parsed number again lets only the plain spelling through: "7"
    // runs steps, "07" would not.
    if (ok && from >= 1 && from <= LAST_STEP && version == QString::number(from)) {
        // Each step relies on the state the one before it left, so none is skipped. A save of
        // version 14 runs 14, which changes nothing, then 15 and 16.
        for (int step = from; step <= LAST_STEP; ++step)
            run_step(step);
    }
    // Written only after the last step. If the program stops midway, the old version is still
    // stored and the next start begins the chain again from there.
    _save_info.write(QStringLiteral("version"), current_version);
}

// The globals, gallery and contact list are reset in any case; the chat files and their activity
// entries go only when the messenger folder lies inside the save.
void SaveVersionChecker::_reset_save() {
    platform::save_files::wait_for_background_writes();
    _chat_app.reset_globals();
    _gallery.reset();
    _chat_app.chats_helper.reset();
    if (_messenger_dir_is_ours()) {
        util_filesystem::delete_files_with_prefix(messenger_dir(), CHAT_PREFIX);
        core::chat_activity::forget_all();
    }
}

bool SaveVersionChecker::_messenger_dir_is_ours() const {
    // The messenger folder (or a folder above it) may have been replaced by a
    // link; chat files are only ever deleted or rewritten inside the user data root.
    const QFileInfo dir(messenger_dir());
    // A folder that does not exist yet counts as ours, so a first start is not reported as a link
    // out of the save.
    if (!dir.exists())
        return true;
    // Both paths are resolved through their links before they are compared.
    const QString root = QFileInfo(platform::paths::user_data_root()).canonicalFilePath();
    const QString real = dir.canonicalFilePath();
    // The added slash keeps a sibling out: with the root /data/save, the folder /data/save2 starts
    // with the same text but is not inside it.
    const bool inside = !root.isEmpty() && (real == root || real.startsWith(root + QLatin1Char('/')));
    if (!inside)
        platform::log::error(QStringLiteral("the messenger save folder points outside the save; not touching it"));
    return inside;
}

QStringList SaveVersionChecker::_saved_chats() const {
    if (!_messenger_dir_is_ours())
        return {};
    return core::chat_files::saved_chats();
}

// Deletes the chat's file, where _reset_chat() rewrites it with a reset chat. The name must match
// exactly, and the activity entry is forgotten only if the file was really removed.
void SaveVersionChecker::hard_reset_character_chat(const QString& character_name) {
    if (!_messenger_dir_is_ours())
        return;
    // Matched against the listing rather than joined into a path, so a name
    // can only ever pick a file that is really in the messenger folder.
    const QString wanted = CHAT_PREFIX + character_name;
    const QDir dir(messenger_dir());
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::System, QDir::NoSort))
        if (info.fileName() == wanted && QFile::remove(info.filePath()))
            core::chat_activity::forget(character_name);
}

void SaveVersionChecker::_reset_chat(const QString& chat_name, const QString& log_line) {
    platform::save_files::wait_for_background_writes();
    // The link test is needed beside exists() and isFile(), which both follow links: a link to a
    // regular file would look plain, and saving could then write outside the folder. A file that
    // is missing passes.
    const QFileInfo file(messenger_dir() + QLatin1Char('/') + CHAT_PREFIX + chat_name);
    if (!_messenger_dir_is_ours() || file.isSymLink() || (file.exists() && !file.isFile())) {
        platform::log::error(QStringLiteral("couldn't reset chat ") + chat_name +
                             QStringLiteral(": its save file is not a plain file"));
        return;
    }
    ChatData chat;
    chat.chat_name = chat_name;
    // Loads what is stored before resetting, so reset() starts from the saved chat and not from an
    // empty object.
    chat.load_from_file();
    chat.reset();
    chat.save_to_file();
    core::chat_activity::forget(chat_name);
    platform::log::info(log_line);
}

void SaveVersionChecker::reset_character_chat(const QString& char_name) {
    _reset_chat(char_name, QStringLiteral("reset ") + char_name + QStringLiteral(" while upgrading save"));
}

void SaveVersionChecker::run_step(int step) {
    ChatAppChatsHelper& contacts = _chat_app.chats_helper;
    switch (step) {
        case 1:
            // Like _reset_save(), except that the gallery keeps its unlocked media.
            _chat_app.reset_globals();
            if (_messenger_dir_is_ours()) {
                util_filesystem::delete_files_with_prefix(messenger_dir(), CHAT_PREFIX);
                core::chat_activity::forget_all();
            }
            contacts.reset();
            break;
        case 2: {
            hard_reset_character_chat(QStringLiteral("rachel"));
            contacts.reset();
            hard_reset_character_chat(QStringLiteral("quillbee"));
            for (QJsonObject& entry : _gallery.state()) {
                // An entry whose filepath is missing or not a string reads as empty text here and
                // does not stop the loop.
                const QString path = entry.value(QStringLiteral("filepath")).toString();
                for (const auto& [old_path, new_path] : rachel_renames()) {
                    if (path == old_path) {
                        entry.insert(QStringLiteral("filepath"), new_path);
                        break;
                    }
                }
            }
            _gallery._save_state_to_file();
            break;
        }
        case 3:
            hard_reset_character_chat(QStringLiteral("naomi"));
            break;
        case 4:
            hard_reset_character_chat(QStringLiteral("lilith"));
            break;
        case 5:
            // The entries are edited in place, so the gallery must be written out once the loop is
            // done.
            for (QJsonObject& entry : _gallery.state())
                if (entry.value(QStringLiteral("character")) == QJsonValue(QStringLiteral("mary")))
                    entry.insert(QStringLiteral("character"), QStringLiteral("mabel"));
            _gallery._save_state_to_file();
            break;
        case 6:
            _gallery._remove_legacy_images();
            break;
        case 7:
            for (QJsonObject& entry : _gallery.state())
                entry.remove(QStringLiteral("chapter"));
            _gallery._save_state_to_file();
            break;
        case 8:
            // The list of chats is complete before the first one is rewritten, so the resets
            // cannot disturb the walk.
            for (const QString& chat : _saved_chats())
                _reset_chat(chat, upgrade_line(QStringLiteral("reset ") + chat, 8));
            break;
        case 9:
            _reset_chat(QStringLiteral("naomi"), upgrade_line(QStringLiteral("reset naomi"), 9));
            break;
        case 10:
        case 12: {
            // Versions 10 and 12 share this repair. A save that starts at 10 gets it twice, the
            // second time after step 11 has reset the contact list.
            for (const QString& chat : {QStringLiteral("alice"), QStringLiteral("cathryn")})
                _reset_chat(chat, upgrade_line(QStringLiteral("reset ") + chat, step));
            _chat_app.lock_character(QStringLiteral("alice"));
            contacts.save_characters_to_file();
            platform::log::info(upgrade_line(QStringLiteral("locked alice"), step));
            if (step == 10) {
                // Only these two settings survive, and only if they were present; every other
                // global is dropped when the object is replaced.
                QJsonObject kept;
                for (const QString& key : {QStringLiteral("user_background_img_path"), QStringLiteral("user_locale")})
                    if (_chat_app._persistent_data.contains(key))
                        kept.insert(key, _chat_app._persistent_data.value(key));
                _chat_app._persistent_data = kept;
                _chat_app._save_persistent_data();
                platform::log::info(upgrade_line(QStringLiteral("cleaned global vars"), 10));
            }
            break;
        }
        case 11:
            for (const QString& chat : _saved_chats())
                _reset_chat(chat, upgrade_line(QStringLiteral("reset ") + chat, 11));
            contacts.reset();
            platform::log::info(upgrade_line(QStringLiteral("reset contacts list"), 11));
            break;
        case 13:
            platform::log::info(QStringLiteral("upgrading save to save version 14"));
            reset_character_chat(QStringLiteral("mabel"));
            break;
        case 14:
            break;
        case 15:
            reset_character_chat(QStringLiteral("polly"));
            reset_character_chat(QStringLiteral("anna"));
            _chat_app.lock_character(QStringLiteral("anna"));
            reset_character_chat(QStringLiteral("group_polly's_lamp_chat"));
            _chat_app.lock_character(QStringLiteral("group_polly's_lamp_chat"));
            break;
        case 16:
            reset_character_chat(QStringLiteral("naomi"));
            break;
        // A step outside 1 to 16 changes nothing.
        default:
            break;
    }
}
