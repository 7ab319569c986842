/*
 * Packs the save or the logs into an archive and puts a save back from a backup. An archive is
 * built under a hidden partial name beside its target and renamed only once it is closed and
 * synced, so the target name never holds a half-written one. A restore unpacks into a staging
 * folder while the archive is checked, then has the journal swap the result in. Making, restoring
 * and deleting first wait for background writes, so that the files on disk are current;
 * load_backup_zip finally has the globals read the new files.
 */
#include "core/save/backup_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/save/archives.h"
#include "core/save/save_layout.h"
#include "core/util/util_filesystem.h"
#include "core/util/util_misc.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"

namespace {

namespace journal = core::save::restore_journal;
using core::save::FileSteps;

using core::save_layout::SAVE_INFO;
using core::save_layout::SAVE_TREE;
using Writer = platform::archive_api::Writer;

// Without the backup module there is nothing to write or read archives with.
const BackupManager::Result UNAVAILABLE{BackupManager::Error::Unavailable,
                                        QStringLiteral("the backup module cannot be loaded")};

QString root_path(const QString& relative) {
    return platform::paths::user_path(relative);
}

// The partial file lies in the target's own folder, so the rename stays within one file system. A
// target "/d/x.zelbckp" gives "/d/.x.zelbckp" followed by PARTIAL_MARK, the form that
// is_partial_name has to recognise.
QString partial_path(const QString& target) {
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + BackupManager::PARTIAL_MARK;
}

// The optional tail of a dot and six letters or digits also catches a temporary file that an
// archive writer made beside the partial one. The mark is escaped because it is meant as plain
// text, not as part of the expression.
bool is_partial_name(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+") +
                                            QRegularExpression::escape(BackupManager::PARTIAL_MARK) +
                                            QStringLiteral("(\\.[A-Za-z0-9]{6})?$"));
    return pattern.match(name).hasMatch();
}

// The archive writer of earlier versions wrote "<target>.XXXXXX" beside the
// target; a kill left it there. Only the names the game proposes are ours.
bool is_earlier_partial_name(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^ZEL-Phone-(backup|logs)-\\d{8}-\\d{4}(_\\d+)?\\.(zelbckp|zip)\\.[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

// A ZIP file ends with its end record, written last: without it the writer
// was stopped before it was done.
bool is_complete_archive(const QString& path) {
    QFile file(path);
    // A file that cannot be read counts as complete, so that remove_partial_archives leaves it
    // alone.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // The end record takes 22 bytes and may be followed by a comment of up to 65535, so its
    // signature begins within the last 65557 bytes. A shorter file is read from its start.
    constexpr qint64 END_RECORD_REACH = 22 + 0xffff;
    file.seek(std::max<qint64>(0, file.size() - END_RECORD_REACH));
    return file.readAll().contains(QByteArray("PK\x05\x06", 4));
}

BackupManager::Error error_of(core::backup_archive::Problem problem) {
    switch (problem) {
        case core::backup_archive::Problem::None:
            return BackupManager::Error::None;
        case core::backup_archive::Problem::NotABackup:
            return BackupManager::Error::NotABackup;
        case core::backup_archive::Problem::Damaged:
            return BackupManager::Error::Damaged;
        case core::backup_archive::Problem::TooLarge:
            return BackupManager::Error::TooLarge;
        case core::backup_archive::Problem::WriteFailed:
            return BackupManager::Error::WriteFailed;
    }
    // Reached only by a value outside the enumerators; taking it as Damaged makes a restore refuse
    // the archive.
    return BackupManager::Error::Damaged;
}

}  // namespace

// newest_backup_name finds only names that fit backup_name_pattern, so prefix, stamp and extension
// must stay in step with that expression.
QString BackupManager::proposed_backup_name() {
    return BACKUP_PREFIX + util_misc::get_datetime_string() + BACKUP_EXTENSION;
}

QString BackupManager::proposed_logs_name() {
    return LOGS_PREFIX + util_misc::get_datetime_string() + QStringLiteral(".zip");
}

// Tied to the end of the name only: text before the prefix is accepted, while a "_1" between stamp
// and extension is not.
const QRegularExpression& BackupManager::backup_name_pattern() {
    static const QRegularExpression pattern(QStringLiteral("ZEL-Phone-backup-(\\d{8}-\\d{4})\\.zelbckp$"));
    return pattern;
}

QString BackupManager::newest_backup_name(const QString& dir) {
    QString newest;
    QString newest_stamp;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = backup_name_pattern().match(name);
        if (!match.hasMatch())
            continue;
        const QString stamp = match.captured(1);
        // The stamps all have eight digits, a dash and four digits, so comparing them as text
        // orders them like numbers. With equal stamps the first name in the sorted list stays.
        if (newest.isEmpty() || stamp > newest_stamp) {
            newest = name;
            newest_stamp = stamp;
        }
    }
    return newest;
}

BackupManager::BackupManager(ChatAppGlobal* chat_app, GalleryGlobal* gallery)
    : _chat_app(chat_app), _gallery(gallery) {}

BackupManager::Result BackupManager::create_backup_zip(const QString& save_path) {
    // A write still under way could otherwise leave the archive with old or partly written files.
    platform::save_files::wait_for_background_writes();
    Result failed;
    std::unique_ptr<Writer> writer = _open_partial(save_path, &failed);
    if (!writer)
        return failed;
    // The save info is required: without it nothing is committed and save_path stays as it was. A
    // file of the tree that cannot be added is only logged.
    if (!writer->add_file(SAVE_INFO, root_path(SAVE_INFO)))
        return {Error::WriteFailed, writer->error()};
    // The slash at the end is needed, as _add_dir_to_zip joins file names straight onto the path.
    _add_dir_to_zip(root_path(SAVE_TREE) + QLatin1Char('/'), *writer);
    // The files are read at the commit, one at a time: nothing is held whole.
    return _commit_partial(*writer, save_path);
}

// Fills `failed` only when it answers null, so callers look at it only then.
std::unique_ptr<Writer> BackupManager::_open_partial(const QString& target, Result* failed) {
    platform::archive_api::Module* archives = core::archives::get();
    if (!archives) {
        *failed = UNAVAILABLE;
        return nullptr;
    }
    // Leftovers go before the new partial file is created, because the clean-up would match that
    // one as well.
    remove_partial_archives(QFileInfo(target).absolutePath(), *file_steps);
    QString error;
    std::unique_ptr<Writer> writer = archives->create(partial_path(target), &error);
    if (!writer)
        *failed = {Error::WriteFailed, error};
    return writer;
}

BackupManager::Result BackupManager::_commit_partial(Writer& writer, const QString& target) {
    const QString partial = partial_path(target);
    // The error text is fetched before the partial file is removed, while it still tells why the
    // close failed.
    if (!writer.close()) {
        const QString text = writer.error();
        file_steps->remove_file(partial);
        return {Error::WriteFailed, text};
    }
    // The contents must be on the disk before the rename; otherwise a power cut could leave the
    // target name on an empty or cut-off file.
    if (!file_steps->sync(partial) || !file_steps->rename(partial, target)) {
        file_steps->remove_file(partial);
        return {Error::WriteFailed, QStringLiteral("cannot write ") + target};
    }
    // Syncing the folder makes the rename itself last. The archive is already in place by then, so
    // the result does not change the answer.
    file_steps->sync(QFileInfo(target).absolutePath());
    return {};
}

void BackupManager::remove_partial_archives(const QString& dir, FileSteps& steps) {
    for (const QString& name : steps.list(dir)) {
        // By name first: a downloads folder may hold thousands of files.
        const bool ours = is_partial_name(name);
        if (!ours && !is_earlier_partial_name(name))
            continue;
        const QString path = dir + QLatin1Char('/') + name;
        // A name in the game's own partial form is enough for removal. One that only
        // is_earlier_partial_name matches goes only if its end record is missing, so a finished
        // archive stays. Folders are left in either case.
        if (!steps.is_dir(path) && (ours || !is_complete_archive(path)))
            steps.remove_file(path);
    }
}

void BackupManager::_add_dir_to_zip(const QString& path, Writer& writer) {
    const QDir dir(path);
    if (!QFileInfo(path).isDir() || !dir.isReadable()) {
        platform::log::error_to_stdout(QStringLiteral("dir ") + path +
                                       QStringLiteral(" is null, aborting adding dir to zip."));
        return;
    }
    const QString root = QDir(platform::paths::user_data_root()).absolutePath() + QLatin1Char('/');
    const QString absolute = QDir(path).absolutePath() + QLatin1Char('/');
    // Names in the archive are relative to the data root: with the root "/u/data/" the folder
    // "/u/data/logs/old/" gives "logs/old/". The slash at the end of `root` keeps "/u/data2/" from
    // matching; a folder outside the root gives an empty prefix.
    const QString relative = absolute.startsWith(root) ? absolute.mid(root.size()) : QString();
    // QDir::System also lists links that lead nowhere, so they are logged below; pipes and sockets
    // come along too, but neither branch takes them. Hidden entries are not listed, which keeps
    // partial archives out.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // A link could carry files from anywhere on the machine into an
        // archive that players hand to support; a save never holds one.
        if (entry.isSymLink()) {
            platform::log::warning(QStringLiteral("not backing up the link ") + path + entry.fileName());
            continue;
        }
        // Asked only after the link test, because isDir() and isFile() look through a link at what
        // it points to.
        if (entry.isDir()) {
            _add_dir_to_zip(path + entry.fileName() + QLatin1Char('/'), writer);
        } else if (entry.isFile()) {
            if (!writer.add_file(relative + entry.fileName(), path + entry.fileName()))
                platform::log::error(QStringLiteral("couldn't add ") + path + entry.fileName() +
                                     QStringLiteral(" to the archive: ") + writer.error());
        }
    }
}

BackupManager::Result BackupManager::check_backup(const QString& zip_path) const {
    if (!zip_path.endsWith(BACKUP_EXTENSION))
        return {Error::BadPath, QStringLiteral("the file name does not end with ") + BACKUP_EXTENSION};
    platform::archive_api::Module* archives = core::archives::get();
    if (!archives)
        return UNAVAILABLE;
    // Without a sink the archive is only inspected and nothing is unpacked. The limits are the
    // same as in _stage.
    const core::backup_archive::Report report = archives->inspect_file(zip_path, limits, nullptr);
    return {error_of(report.problem), report.detail};
}

// Callers that use restore_files directly have to call reload_globals themselves, or the globals
// keep the old save's data.
BackupManager::Result BackupManager::load_backup_zip(const QString& zip_path) {
    Result result = restore_files(zip_path);
    if (result.ok())
        reload_globals();
    return result;
}

BackupManager::Result BackupManager::restore_files(const QString& zip_path) {
    platform::save_files::wait_for_background_writes();
    const auto refuse = [&zip_path](const Result& result) {
        platform::log::error(QStringLiteral("backup ") + zip_path + QStringLiteral(" not loaded: ") + result.detail +
                             QStringLiteral("; the save is unchanged"));
        return result;
    };
    if (!zip_path.endsWith(BACKUP_EXTENSION))
        return refuse({Error::BadPath, QStringLiteral("the file name does not end with ") + BACKUP_EXTENSION});
    platform::archive_api::Module* archives = core::archives::get();
    if (!archives)
        return refuse(UNAVAILABLE);
    const QString root = QDir(platform::paths::user_data_root()).absolutePath();
    // A swap that an earlier run left unfinished is settled first, before _stage empties the
    // staging folder and a new swap begins.
    journal::recover(root, *file_steps);
    const QString staging = root + QLatin1Char('/') + STAGING_DIR;
    Result staged = _stage(*archives, zip_path, staging);
    if (!staged.ok()) {
        core::save::remove_tree(*file_steps, staging);
        return refuse(staged);
    }
    QString why;
    const bool swapped = journal::swap_in(root, *file_steps, &why);
    // The staging folder goes whether or not the swap worked; after a failure `why` already holds
    // the reason.
    core::save::remove_tree(*file_steps, staging);
    if (!swapped)
        return refuse({Error::WriteFailed, why});
    return {};
}

BackupManager::Result BackupManager::_stage(platform::archive_api::Module& archives, const QString& zip_path,
                                            const QString& staging) {
    FileSteps& steps = *file_steps;
    const Result cannot_write{Error::WriteFailed, QStringLiteral("cannot write in ") + staging};
    // Files left from an earlier attempt would otherwise be swapped in together with the new ones.
    if (!core::save::remove_tree(steps, staging) || !core::save::make_path(steps, staging))
        return cannot_write;
    std::unique_ptr<FileSteps::Output> target;
    core::backup_archive::Sink sink;
    // The three callbacks share `target`: begin opens the file of an entry, write fills it, end
    // finishes and releases it. They capture locals by reference, so the sink must not be used
    // after this method returns. A false result reports a failed write to the inspection.
    sink.begin = [&](const core::backup_archive::Entry& entry) {
        const QString path = staging + QLatin1Char('/') + entry.name;
        if (!core::save::make_path(steps, QFileInfo(path).path()))
            return false;
        target = steps.create(path);
        return target != nullptr;
    };
    sink.write = [&](const char* data, qint64 size) { return target->write(data, size); };
    sink.end = [&] {
        const bool ok = target->finish();
        target.reset();
        return ok;
    };
    const core::backup_archive::Report report = archives.inspect_file(zip_path, limits, &sink);
    // If the inspection stopped in the middle of an entry, its file is still open; it is released
    // here, before the caller removes the staging folder.
    target.reset();
    if (!report.ok())
        return {error_of(report.problem), report.detail};
    for (const QString& line : report.skipped)
        platform::log::write(platform::log::Stream::Err, line);
    for (const QString& directory : report.directories)
        platform::log::write(
            platform::log::Stream::Err,
            QStringLiteral("file content is null when trying to load file %1 from backup!").arg(root_path(directory)));
    // The new save always brings both halves, so the swap replaces both; and
    // it is all on the disk before the swap makes it the save.
    if (!core::save::make_path(steps, staging + QLatin1Char('/') + SAVE_TREE) || !core::save::sync_tree(steps, staging))
        return cannot_write;
    platform::log::info(QStringLiteral("backup ") + zip_path +
                        QStringLiteral(" checked, %1 files staged").arg(report.entries.size()));
    return {};
}

// True when the journal undid or completed an interrupted swap; any other outcome gives false.
bool BackupManager::recover_interrupted_restore(FileSteps& steps) {
    const journal::Recovery recovery = journal::recover(QDir(platform::paths::user_data_root()).absolutePath(), steps);
    return recovery == journal::Recovery::RolledBack || recovery == journal::Recovery::Finished;
}

void BackupManager::clean_up_after_interruptions() {
    recover_interrupted_restore();
    remove_partial_archives(platform::paths::downloads_dir());
    // create_logs_zip writes its inner backup into the logs folder, so a partial file can be left
    // there too.
    remove_partial_archives(root_path(core::save_layout::LOGS_DIR));
}

void BackupManager::release_thread_state() {
    // A thread that never needed the module does not load it now.
    if (platform::archive_api::Module* archives = core::archives::loaded())
        archives->release_thread_state();
}

void BackupManager::delete_current_save() {
    // A pending write could otherwise bring a file back after it was deleted.
    platform::save_files::wait_for_background_writes();
    QFile::remove(root_path(SAVE_INFO));
    util_filesystem::delete_dir_recursive(root_path(SAVE_TREE));
}

// Either pointer may be null, and that part is then skipped.
void BackupManager::reload_globals() {
    if (_chat_app) {
        _chat_app->_load_persistent_data();
        _chat_app->chats_helper.load_characters_from_file();
    }
    if (_gallery)
        _gallery->_load_state_from_file();
}

BackupManager::Result BackupManager::create_logs_zip(const QString& save_path) {
    platform::save_files::wait_for_background_writes();
    Result failed;
    std::unique_ptr<Writer> writer = _open_partial(save_path, &failed);
    if (!writer)
        return failed;
    // Support sees the save as it was when the logs were taken.
    const QString logs = root_path(core::save_layout::LOGS_DIR) + QLatin1Char('/');
    // The backup has to be finished before the logs folder is listed, or it would be missing from
    // the archive. Its fixed name replaces the one from the last time, and its result is not
    // looked at, so the logs are still packed when it fails.
    create_backup_zip(logs + QStringLiteral("backup.zelbckp"));
    _add_dir_to_zip(logs, *writer);
    return _commit_partial(*writer, save_path);
}
