#include "core/save/backup_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <zip.h>

#include <filesystem>
#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/util/util_filesystem.h"
#include "core/util/util_misc.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"

namespace {

namespace fs = std::filesystem;

const QString SAVE_INFO = QStringLiteral("save_info");
const QString SAVE_TREE = QStringLiteral("virtualphone");
// What a restore replaces, each swapped as a whole.
const QStringList SWAPPED = {SAVE_TREE, SAVE_INFO};
// In PREVIOUS_DIR: which of SWAPPED the save had before the swap, and that
// the new tree was completely in place.
const QString ORIGINALS_FILE = QStringLiteral(".originals");
const QString DONE_FILE = QStringLiteral(".done");
// zip's level 6: what a player's own archiver would use; level 9 costs twice
// the time for a few per cent.
constexpr zip_uint32_t COMPRESSION_LEVEL = 6;
constexpr zip_uint32_t REGULAR_FILE_ATTRIBUTES = 0100644u << 16;

fs::path fs_path(const QString& path) {
    return fs::path(path.toStdU16String());
}

bool exists_or_link(const QString& path) {
    std::error_code error;
    return fs::symlink_status(fs_path(path), error).type() != fs::file_type::not_found && !error;
}

void remove_tree(const QString& path) {
    std::error_code error;
    // remove_all removes links as links; it never follows them out of the save.
    fs::remove_all(fs_path(path), error);
}

bool rename_path(const QString& from, const QString& to) {
    BackupManager::Faults& faults = BackupManager::faults();
    if (faults.failing_rename > 0 && --faults.failing_rename == 0)
        return false;
    std::error_code error;
    fs::rename(fs_path(from), fs_path(to), error);
    return !error;
}

QString root_path(const QString& relative) {
    return platform::paths::user_path(relative);
}

// Puts back what PREVIOUS_DIR holds: each name that was moved aside replaces
// whatever stands in its place now, and a name the save did not have before
// is removed again.
void roll_back(const QString& previous) {
    QByteArray listed;
    const bool has_list = platform::read_file(previous + QLatin1Char('/') + ORIGINALS_FILE, &listed);
    const QStringList originals = QString::fromUtf8(listed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (has_list) {
        for (const QString& name : SWAPPED) {
            const QString kept = previous + QLatin1Char('/') + name;
            const QString current = root_path(name);
            if (exists_or_link(kept)) {
                remove_tree(current);
                if (!rename_path(kept, current))
                    platform::log::err(QStringLiteral("ERROR: couldn't put back ") + name +
                                       QStringLiteral(" after a failed restore; it is kept in ") + previous);
            } else if (!originals.contains(name)) {
                remove_tree(current);
            }
        }
    }
    // Anything of the old save still in there could not be put back: keep it.
    bool left = false;
    for (const QString& name : SWAPPED)
        left = left || exists_or_link(previous + QLatin1Char('/') + name);
    if (!left)
        remove_tree(previous);
}

QString zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

bool add_file(zip_t* writer, const QString& entry_name, const QString& file_path) {
    const QFileInfo info(file_path);
    zip_source_t* source = info.isFile() ? zip_source_file(writer, QFile::encodeName(file_path).constData(), 0,
                                                           static_cast<zip_int64_t>(info.size()))
                                         : zip_source_buffer(writer, nullptr, 0, 0);
    if (!source)
        return false;
    const zip_int64_t index =
        zip_file_add(writer, entry_name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(writer, at, ZIP_CM_DEFLATE, COMPRESSION_LEVEL);
    zip_file_set_external_attributes(writer, at, 0, ZIP_OPSYS_UNIX, REGULAR_FILE_ATTRIBUTES);
    return true;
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
    return BackupManager::Error::Damaged;
}

}  // namespace

BackupManager::Faults& BackupManager::faults() {
    static Faults instance;
    return instance;
}

QString BackupManager::proposed_backup_name() {
    return BACKUP_PREFIX + util_misc::get_datetime_string() + BACKUP_EXTENSION;
}

QString BackupManager::proposed_logs_name() {
    return LOGS_PREFIX + util_misc::get_datetime_string() + QStringLiteral(".zip");
}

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
    platform::save_files::wait_for_background_writes();
    int code = 0;
    zip_t* writer = zip_open(QFile::encodeName(save_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!writer)
        return {Error::WriteFailed, zip_error_text(code)};
    if (!add_file(writer, SAVE_INFO, root_path(SAVE_INFO))) {
        const QString text = QString::fromUtf8(zip_strerror(writer));
        zip_discard(writer);
        return {Error::WriteFailed, text};
    }
    _add_dir_to_zip(root_path(SAVE_TREE) + QLatin1Char('/'), writer);
    // The files are read here, one at a time: nothing is held whole.
    if (zip_close(writer) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(writer));
        zip_discard(writer);
        return {Error::WriteFailed, text};
    }
    return {};
}

void BackupManager::_add_dir_to_zip(const QString& path, zip* writer) {
    const QDir dir(path);
    if (!QFileInfo(path).isDir() || !dir.isReadable()) {
        platform::log::out(QStringLiteral("ERROR: dir ") + path +
                           QStringLiteral(" is null, aborting adding dir to zip."));
        return;
    }
    const QString root = QDir(platform::paths::user_data_root()).absolutePath() + QLatin1Char('/');
    const QString absolute = QDir(path).absolutePath() + QLatin1Char('/');
    const QString relative = absolute.startsWith(root) ? absolute.mid(root.size()) : QString();
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // A link could carry files from anywhere on the machine into an
        // archive that players hand to support; a save never holds one.
        if (entry.isSymLink()) {
            platform::log::err(QStringLiteral("WARNING: not backing up the link ") + path + entry.fileName());
            continue;
        }
        if (entry.isDir()) {
            _add_dir_to_zip(path + entry.fileName() + QLatin1Char('/'), writer);
        } else if (entry.isFile()) {
            if (!add_file(writer, relative + entry.fileName(), path + entry.fileName()))
                platform::log::err(QStringLiteral("ERROR: couldn't add ") + path + entry.fileName() +
                                   QStringLiteral(" to the archive: ") + QString::fromUtf8(zip_strerror(writer)));
        }
    }
}

BackupManager::Result BackupManager::check_backup(const QString& zip_path) const {
    if (!zip_path.endsWith(BACKUP_EXTENSION))
        return {Error::BadPath, QStringLiteral("the file name does not end with ") + BACKUP_EXTENSION};
    const core::backup_archive::Report report = core::backup_archive::inspect_file(zip_path, limits);
    return {error_of(report.problem), report.detail};
}

BackupManager::Result BackupManager::load_backup_zip(const QString& zip_path) {
    Result result = restore_files(zip_path);
    if (result.ok())
        reload_globals();
    return result;
}

BackupManager::Result BackupManager::restore_files(const QString& zip_path) {
    platform::save_files::wait_for_background_writes();
    const auto refuse = [&zip_path](const Result& result) {
        platform::log::err(QStringLiteral("ERROR: backup ") + zip_path + QStringLiteral(" not loaded: ") +
                           result.detail + QStringLiteral("; the save is unchanged"));
        return result;
    };
    if (!zip_path.endsWith(BACKUP_EXTENSION))
        return refuse({Error::BadPath, QStringLiteral("the file name does not end with ") + BACKUP_EXTENSION});
    recover_interrupted_restore();
    const QString staging = root_path(STAGING_DIR);
    Result staged = _stage(zip_path, staging);
    if (!staged.ok()) {
        remove_tree(staging);
        return refuse(staged);
    }
    Result swapped = _swap_in(staging);
    remove_tree(staging);
    if (!swapped.ok())
        return refuse(swapped);
    return {};
}

BackupManager::Result BackupManager::_stage(const QString& zip_path, const QString& staging) {
    remove_tree(staging);
    if (!QDir().mkpath(staging))
        return {Error::WriteFailed, QStringLiteral("cannot create ") + staging};
    std::unique_ptr<QFile> target;
    qint64 written = 0;
    const qint64 limit = faults().write_limit;
    core::backup_archive::Sink sink;
    sink.begin = [&](const core::backup_archive::Entry& entry) {
        const QString path = staging + QLatin1Char('/') + entry.name;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        target = std::make_unique<QFile>(path);
        return target->open(QIODevice::WriteOnly | QIODevice::Truncate);
    };
    sink.write = [&](const char* data, qint64 size) {
        if (limit >= 0 && written + size > limit)
            return false;
        written += size;
        return target->write(data, size) == size;
    };
    sink.end = [&] {
        const bool ok = target->flush() && target->error() == QFileDevice::NoError;
        target->close();
        target.reset();
        return ok;
    };
    const core::backup_archive::Report report = core::backup_archive::inspect_file(zip_path, limits, &sink);
    target.reset();
    if (!report.ok())
        return {error_of(report.problem), report.detail};
    for (const QString& line : report.skipped)
        platform::log::err(line);
    for (const QString& directory : report.directories)
        platform::log::err(
            QStringLiteral("file content is null when trying to load file %1 from backup!").arg(root_path(directory)));
    // The new save always brings both halves, so the swap replaces both.
    if (!QDir().mkpath(staging + QLatin1Char('/') + SAVE_TREE))
        return {Error::WriteFailed, QStringLiteral("cannot create ") + staging};
    platform::log::out(QStringLiteral("INFO: backup ") + zip_path +
                       QStringLiteral(" checked, %1 files staged").arg(report.entries.size()));
    return {};
}

BackupManager::Result BackupManager::_swap_in(const QString& staging) {
    const QString previous = root_path(PREVIOUS_DIR);
    const auto fail = [&previous](const QString& what) {
        roll_back(previous);
        return Result{Error::WriteFailed, what + QStringLiteral("; the old save was put back")};
    };
    // What an earlier restore could not put back stays where it is, untouched.
    if (exists_or_link(previous))
        return {Error::WriteFailed, QStringLiteral("an earlier restore left ") + previous + QStringLiteral(" behind")};
    QStringList originals;
    for (const QString& name : SWAPPED)
        if (exists_or_link(root_path(name)))
            originals.append(name);
    // Written before anything moves, so a crash at any later point can be undone.
    if (!platform::write_file_atomic(previous + QLatin1Char('/') + ORIGINALS_FILE,
                                     originals.join(QLatin1Char('\n')).toUtf8())) {
        remove_tree(previous);
        return {Error::WriteFailed, QStringLiteral("cannot write in ") + platform::paths::user_data_root()};
    }
    for (const QString& name : originals)
        if (!rename_path(root_path(name), previous + QLatin1Char('/') + name))
            return fail(QStringLiteral("cannot move the current ") + name + QStringLiteral(" aside"));
    for (const QString& name : SWAPPED)
        if (!rename_path(staging + QLatin1Char('/') + name, root_path(name)))
            return fail(QStringLiteral("cannot move the restored ") + name + QStringLiteral(" in place"));
    platform::write_file_atomic(previous + QLatin1Char('/') + DONE_FILE, QByteArray());
    remove_tree(previous);
    return {};
}

void BackupManager::recover_interrupted_restore() {
    remove_tree(root_path(STAGING_DIR));
    const QString previous = root_path(PREVIOUS_DIR);
    if (!exists_or_link(previous))
        return;
    if (QFileInfo::exists(previous + QLatin1Char('/') + DONE_FILE)) {
        remove_tree(previous);
        return;
    }
    platform::log::err(QStringLiteral("WARNING: an earlier restore was cut off; putting the save back as it was"));
    roll_back(previous);
}

void BackupManager::release_thread_state() {
    OPENSSL_thread_stop();
}

void BackupManager::delete_current_save() {
    platform::save_files::wait_for_background_writes();
    QFile::remove(root_path(SAVE_INFO));
    util_filesystem::delete_dir_recursive(root_path(SAVE_TREE));
}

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
    int code = 0;
    zip_t* writer = zip_open(QFile::encodeName(save_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!writer)
        return {Error::WriteFailed, zip_error_text(code)};
    // Support sees the save as it was when the logs were taken.
    create_backup_zip(root_path(QStringLiteral("logs/backup.zelbckp")));
    _add_dir_to_zip(root_path(QStringLiteral("logs")) + QLatin1Char('/'), writer);
    if (zip_close(writer) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(writer));
        zip_discard(writer);
        return {Error::WriteFailed, text};
    }
    return {};
}
