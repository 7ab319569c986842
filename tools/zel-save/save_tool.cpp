/*
 * Runs the zel-save command line against one save folder and turns the outcome into an exit
 * status. run sorts the arguments into options, a command name and its operands, finds the
 * matching row in the table from commands, then points platform::paths at the save folder, takes
 * the SaveLock and lets BackupManager settle an interrupted restore. After that it calls the row's
 * function with a Context holding the operands, both streams and the size limit. The command
 * functions gather a result while a Forward captures log lines, then print that result or go
 * through fail. Paths are resolved from the user data root, so it has to be set before a command
 * runs.
 */
#include "save_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <optional>

#include "archive/zip_module.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_files.h"
#include "core/gallery/gallery_global.h"
#include "core/save/archives.h"
#include "core/save/backup_manager.h"
#include "core/save/save_check.h"
#include "core/save/save_lock.h"
#include "core/save/save_version_checker.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace save_tool {

namespace {

// These are the statuses the help text lists. IN_USE takes its value from SaveLock while the help
// text spells out 3, so the two have to be kept in step by hand.
constexpr int FAILED = 1;
constexpr int USAGE = 2;
constexpr int IN_USE = SaveLock::IN_USE_EXIT_CODE;

// What run hands to a command. The streams are references and have to outlive the call. By then
// run has matched the number of operands against the command's row, so a command that takes one
// file can read positional[0] without a check.
struct Context {
    QStringList positional;
    QTextStream& out;
    QTextStream& err;
    // Empty unless --max-size was given; command_restore is its reader.
    std::optional<qint64> max_bytes;
};

// Returns the status as well as printing, so a command can end with "return fail(...)".
int fail(Context& c, const QString& message) {
    c.err << "zel-save: " << message << Qt::endl;
    return FAILED;
}

// The game's log lines, which the commands produce on the way, go to the
// terminal's two streams like the game's would.
class Forward {
public:
    explicit Forward(Context& c) : _c(c) {}
    // The captured lines come out here, so the scope of a Forward decides where they appear.
    // Commands that close its block before printing show the log lines first and their own result
    // last. The body runs before the members are destroyed, so _capture can still be read.
    ~Forward() {
        for (const platform::log::Line& line : _capture.lines())
            (line.stream == platform::log::Stream::Out ? _c.out : _c.err) << line.text << Qt::endl;
    }

private:
    Context& _c;
    platform::log::Capture _capture;
};

// Puts the kind of error in front of the detail that BackupManager supplies. The switch has no
// default, so a compiler that checks enum switches can point out a new Error without a text.
QString describe(const BackupManager::Result& result) {
    switch (result.error) {
        case BackupManager::Error::None:
            return QStringLiteral("done");
        case BackupManager::Error::BadPath:
        case BackupManager::Error::NotABackup:
            return QStringLiteral("not a ZEL Phone backup: ") + result.detail;
        case BackupManager::Error::Damaged:
            return QStringLiteral("the backup is damaged: ") + result.detail;
        case BackupManager::Error::TooLarge:
            return QStringLiteral("the backup is too large: ") + result.detail;
        case BackupManager::Error::WriteFailed:
            return QStringLiteral("couldn't write: ") + result.detail;
        case BackupManager::Error::Unavailable:
            return QStringLiteral("backups are not available: ") + result.detail;
    }
    return result.detail;
}

// Collects problems in wrong and keeps going after the first, so one run reports them all. version
// stays null when the info file is damaged or holds no version.
int command_check(Context& c) {
    bool wrong = false;
    QString version;
    {
        Forward forward(c);
        const QString damage = core::save_check::damage_reason(SaveVersionChecker::SAVE_INFO_FILE);
        // A damaged info file is not read through KVStore; its version stays null and is reported
        // as unreadable.
        if (damage.isEmpty()) {
            KVStore info(SaveVersionChecker::SAVE_INFO_FILE);
            if (info.exists(QStringLiteral("version"))) {
                const QJsonValue value = info.read(QStringLiteral("version"));
                // A version stored as something other than a string is turned into its JSON text,
                // so it can still be compared and shown.
                version = value.isString() ? value.toString() : QString::fromUtf8(platform::json::stringify(value));
            }
        }
    }
    bool known_old = false;
    // The comparison is on text, against each number below the current one. If current_version
    // were 4, then 1, 2 and 3 would count as old, while 0, 04 and 5 would end up as unknown.
    for (int v = 1; v < SaveVersionChecker::current_version.toInt(); ++v)
        known_old = known_old || version == QString::number(v);
    // The missing file has to be tested before the null version, since version is null in both
    // cases. A save that does not exist yet is not counted as wrong.
    if (!QFileInfo::exists(platform::paths::user_path(SaveVersionChecker::SAVE_INFO_FILE)))
        c.out << "version: none (no save yet; the game sets up a fresh one at its next start)" << Qt::endl;
    else if (version.isNull())
        c.out << "version: unreadable" << Qt::endl;
    else if (version == SaveVersionChecker::current_version)
        c.out << "version: " << version << " (current)" << Qt::endl;
    else if (known_old)
        c.out << "version: " << version << " (conversion due: the game converts it to "
              << SaveVersionChecker::current_version << " at its next start, or run zel-save convert)" << Qt::endl;
    else {
        c.out << "version: " << version << " (unknown to this build: made by a newer version?)" << Qt::endl;
        wrong = true;
    }
    // run has tried the recovery before this command, except while the lock is held elsewhere, so
    // this folder is normally gone by now.
    if (QFileInfo::exists(platform::paths::user_path(BackupManager::PREVIOUS_DIR))) {
        c.out << "interrupted restore: the save from before it is kept in " << BackupManager::PREVIOUS_DIR
              << " and could not be put back (see the lines above)" << Qt::endl;
        wrong = true;
    }
    const QList<core::save_check::Finding> findings = core::save_check::find_damaged();
    for (const core::save_check::Finding& finding : findings)
        c.out << "damaged: " << finding.file << " " << finding.reason << Qt::endl;
    wrong = wrong || !findings.isEmpty();
    // Kept copies are listed for information and leave the exit status alone.
    for (const QString& copy : core::save_check::damaged_copies())
        c.out << "kept copy: damaged/" << copy << Qt::endl;
    c.out << (wrong ? "something is wrong with this save" : "the save is fine") << Qt::endl;
    return wrong ? FAILED : 0;
}

int command_convert(Context& c) {
    SaveVersionChecker::Status status;
    {
        // Declared first and so destroyed last: log lines written while the objects below are torn
        // down are captured too. gallery comes before chat_app because chat_app holds a pointer to
        // it.
        Forward forward(c);
        GalleryGlobal gallery;
        ChatAppGlobal chat_app(&gallery);
        gallery.start();
        SaveVersionChecker checker(chat_app, gallery);
        status = checker.check();
        if (status == SaveVersionChecker::Status::CONVERT)
            checker.convert_save();
    }
    // With ERROR the block above has not called convert_save.
    if (status == SaveVersionChecker::Status::ERROR)
        return fail(
            c, QStringLiteral("the save cannot be converted (damaged, or from a newer version); see zel-save check"));
    c.out << (status == SaveVersionChecker::Status::CONVERT ? "converted to version " : "already at version ")
          << SaveVersionChecker::current_version << Qt::endl;
    return 0;
}

int command_backup(Context& c) {
    BackupManager::Result result;
    {
        Forward forward(c);
        // The path is made absolute against the working directory, so a bare file name means the
        // folder the user is in, and the message below can name the full place.
        result = BackupManager().create_backup_zip(QFileInfo(c.positional[0]).absoluteFilePath());
    }
    if (!result.ok())
        return fail(c, describe(result));
    c.out << "backup written to " << QFileInfo(c.positional[0]).absoluteFilePath() << Qt::endl;
    return 0;
}

int command_restore(Context& c) {
    BackupManager::Result result;
    {
        Forward forward(c);
        BackupManager manager;
        // Without --max-size the limit that BackupManager sets itself stays in force.
        if (c.max_bytes)
            manager.limits.max_total_bytes = *c.max_bytes;
        result = manager.load_backup_zip(QFileInfo(c.positional[0]).absoluteFilePath());
    }
    // The added words rely on load_backup_zip leaving the old save in place whenever it returns an
    // error.
    if (!result.ok())
        return fail(c, describe(result) + QStringLiteral("; the save is unchanged"));
    c.out << "backup restored; the game checks (and if need be converts) it at its next start" << Qt::endl;
    return 0;
}

// Its row does not set writes, so logs can be exported while the game holds the lock.
int command_export_logs(Context& c) {
    BackupManager::Result result;
    {
        Forward forward(c);
        result = BackupManager().create_logs_zip(QFileInfo(c.positional[0]).absoluteFilePath());
    }
    if (!result.ok())
        return fail(c, describe(result));
    c.out << "logs written to " << QFileInfo(c.positional[0]).absoluteFilePath() << Qt::endl;
    return 0;
}

// A file that cannot be opened or parsed gives a null document, whose array() is empty. The list
// then shows no entries instead of failing.
QJsonDocument read_json(const QString& relative) {
    QFile file(platform::paths::user_path(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

// Here the Forward lives as long as the function, so log lines follow the listing instead of
// coming before it.
int command_list(Context& c) {
    Forward forward(c);
    c.out << "chats:" << Qt::endl;
    for (const QString& chat_name : core::chat_files::saved_chats()) {
        ChatData chat;
        // The name has to be set before load_from_file, as nothing else tells the new ChatData
        // which chat to load.
        chat.chat_name = chat_name;
        chat.load_from_file();
        int messages = 0;
        for (const QJsonObject& entry : chat.history) {
            const int type = ChatData::entry_type(entry);
            // Adds 1 for the three message types and 0 for other entries: a history of five with
            // two of another type prints "5 history entries, 3 messages".
            messages += type == ChatData::MSG_SYSTEM || type == ChatData::MSG_PLAYER || type == ChatData::MSG_CHARACTER;
        }
        c.out << "  " << chat_name << ": " << chat.history.size() << " history entries, " << messages << " messages"
              << Qt::endl;
    }
    c.out << "contacts:" << Qt::endl;
    // array() returns its own QJsonArray, which the loop keeps alive, so the temporary document
    // may go before the first pass.
    for (const QJsonValue& value : read_json(core::save_layout::contacts_list_file()).array()) {
        // An entry that is not an object becomes an empty one and prints with blank name and
        // state.
        const QJsonObject record = value.toObject();
        c.out << "  " << record.value(QStringLiteral("name")).toString() << ": "
              << record.value(QStringLiteral("state")).toString() << Qt::endl;
    }
    const QJsonArray gallery = read_json(core::save_layout::unlocked_photos_file()).array();
    c.out << "gallery: " << gallery.size() << " unlocked media" << Qt::endl;
    return 0;
}

struct Command {
    const char* name;
    // The exact number of operands, not a minimum; run refuses any other count before it touches
    // the save folder.
    int arguments;
    const char* usage;
    std::function<int(Context&)> run;
    // Changes the save (or, for backup, must see it whole): holds the save's
    // lock while it runs and refuses while the game holds it.
    bool writes = false;
};

// Built at the first call and shared by run and help_text, so a new row is both runnable and
// listed. Rows that leave out the last value get writes = false and run even while the game holds
// the lock.
const QList<Command>& commands() {
    static const QList<Command> table = {
        {"check", 0, "check              version, conversion due, damaged files (exit 1 if something is wrong)",
         command_check},
        {"convert", 0, "convert            bring an older save up to the current version", command_convert, true},
        {"backup", 1, "backup FILE        write the whole save into the backup archive FILE (.zelbckp)", command_backup,
         true},
        {"restore", 1, "restore FILE       replace the save by the backup FILE, after checking it whole",
         command_restore, true},
        {"list", 0, "list               chats, contacts and the gallery of the save", command_list},
        {"export-logs", 1, "export-logs FILE   write the logs and a fresh backup into the ZIP file FILE",
         command_export_logs},
    };
    return table;
}

int usage(QTextStream& err, const QString& message) {
    err << "zel-save: " << message << " (see zel-save --help)" << Qt::endl;
    return USAGE;
}

}  // namespace

QString help_text() {
    QString text = QStringLiteral(
        "Usage: zel-save [--user-data-dir DIR] COMMAND [ARGUMENTS]\n"
        "Looks after a ZEL Phone save. convert, backup and restore refuse while the game runs\n"
        "with the save; check, list and export-logs work at any time.\n\nCommands:\n");
    // The command list follows the table, but the sentence above on which commands refuse is fixed
    // text and has to be changed along with a row's writes.
    for (const Command& command : commands())
        text += QStringLiteral("  ") + QLatin1String(command.usage) + QLatin1Char('\n');
    text += QStringLiteral(
        "\nOptions:\n"
        "  --user-data-dir DIR  the save folder (default: ZEL_USER_DATA or the game's own)\n"
        "  --max-size MIB       restore: refuse a backup that unpacks to more (default 1024)\n"
        "  --help               this text\n"
        "\nExit status:\n"
        "  0  done (check: the save is fine)\n"
        "  1  the work failed, or check found something wrong\n"
        "  2  the command line is wrong\n"
        "  3  the game (or another zel-save) is using this save: close it first; nothing was changed\n");
    return text;
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // The tool links the archive code rather than loading the game's module.
    core::archives::set(&archive::zip_module());
    QString user_data_dir;
    std::optional<qint64> max_bytes;
    QStringList rest;
    // An index loop, because an option with a value also consumes the argument after it. Options
    // may stand before or after the command: "restore --max-size 5 a.zelbckp" leaves restore and
    // a.zelbckp in rest.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            out << help_text();
            out.flush();
            return 0;
        }
        const bool has_value = i + 1 < arguments.size();
        if (argument == QLatin1String("--user-data-dir")) {
            if (!has_value)
                return usage(err, QStringLiteral("--user-data-dir needs a folder"));
            user_data_dir = arguments[++i];
        } else if (argument == QLatin1String("--max-size")) {
            // ok stays false for a missing value as well as for one that is not a number, so one
            // test covers both.
            bool ok = false;
            const qint64 mib = has_value ? arguments[i + 1].toLongLong(&ok) : 0;
            if (!ok || mib <= 0)
                return usage(err, QStringLiteral("--max-size needs a number of MiB above 0"));
            max_bytes = mib * 1024 * 1024;
            ++i;
        } else if (argument.startsWith(QLatin1String("--"))) {
            return usage(err, QStringLiteral("unknown option ") + argument);
        } else {
            // An argument with a single dash, other than -h, also lands here and counts as a
            // command or file name.
            rest.append(argument);
        }
    }
    if (rest.isEmpty())
        return usage(err, QStringLiteral("no command given"));
    const QString name = rest.takeFirst();
    for (const Command& command : commands()) {
        if (name != QLatin1String(command.name))
            continue;
        if (rest.size() != command.arguments)
            return usage(err, QStringLiteral("%1 takes %2")
                                  .arg(name, command.arguments == 1 ? QStringLiteral("one file")
                                                                    : QStringLiteral("no arguments")));
        // Only the save folder matters here; the asset root and the downloads
        // folder stay as they are.
        if (user_data_dir.isEmpty())
            platform::paths::set_user_data_root(qEnvironmentVariable("ZEL_USER_DATA"));
        else
            platform::paths::set_user_data_root(QFileInfo(user_data_dir).absoluteFilePath());
        const bool writes_only_into_the_save = name == QLatin1String("convert") || name == QLatin1String("restore");
        // The other commands need an existing save, so a mistyped folder is reported instead of
        // being treated as an empty save. convert and restore may begin without one.
        if (!writes_only_into_the_save && !QFileInfo(platform::paths::user_data_root()).isDir()) {
            err << "zel-save: no save folder at " << platform::paths::user_data_root() << Qt::endl;
            return FAILED;
        }
        // Held until the command is done, so the game cannot start on a save
        // half restored either. The reading commands take it as well, for
        // the recovery below, and read on without it while a game holds it.
        SaveLock lock(platform::paths::user_data_root());
        // False when convert or restore was let through without a folder; there is then no
        // interrupted restore to look for.
        const bool save_folder = QFileInfo(platform::paths::user_data_root()).isDir();
        if (command.writes || save_folder)
            lock.acquire();
        if (command.writes && lock.state() == SaveLock::State::HeldElsewhere) {
            err << "zel-save: the save in " << platform::paths::user_data_root() << " is in use by "
                << lock.describe_holder() << "; close the game first (nothing was changed)" << Qt::endl;
            return IN_USE;
        }
        // An unguarded lock brings a warning but does not stop the command, unlike one held
        // elsewhere.
        if (command.writes && lock.state() == SaveLock::State::Unguarded)
            err << "zel-save: WARNING: " << lock.problem() << ", so the save cannot be guarded against the game"
                << Qt::endl;
        Context context{rest, out, err, max_bytes};
        // Whatever the command, it works on a whole save: a restore cut off
        // earlier is finished or undone first, as the game does at its start;
        // never under a running game, whose own restore may be under way.
        if (save_folder && lock.state() != SaveLock::State::HeldElsewhere) {
            // This capture ends with the block, so the recovery's lines are printed before the
            // command starts a capture of its own.
            Forward forward(context);
            BackupManager::recover_interrupted_restore();
        }
        const int code = command.run(context);
        out.flush();
        err.flush();
        return code;
    }
    // Reached when no row matched, before any folder was chosen or lock taken.
    return usage(err, QStringLiteral("unknown command ") + name);
}

}  // namespace save_tool
