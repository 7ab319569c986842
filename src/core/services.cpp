/*
 * Carries out the start-up decisions about the save and owns the run's services. StartedServices
 * builds the gallery and then the messenger, and lends both to Services, whose save functions pass
 * them on to short-lived BackupManager and SaveVersionChecker objects.
 */
#include "core/services.h"

#include <QDir>

#include "core/async_loader.h"
#include "core/chat_app/chat_app_global.h"
#include "core/dialogue_setup.h"
#include "core/gallery/gallery_global.h"
#include "core/save/backup_manager.h"
#include "core/save/save_version_checker.h"
#include "core/util/util_filesystem.h"
#include "platform/log.h"
#include "platform/paths.h"

Services::SaveStatus Services::check_and_convert_save() const {
    // A restore cut off by a crash is finished or undone before the save is
    // judged; the services may have read the files halfway through it.
    if (BackupManager::recover_interrupted_restore())
        BackupManager(&chat_app_global, &gallery_global).reload_globals();
    SaveVersionChecker checker(chat_app_global, gallery_global);
    switch (checker.check()) {
        case SaveVersionChecker::Status::OK:
            return SaveStatus::OK;
        case SaveVersionChecker::Status::CONVERT:
            // The conversion is finished before this returns; CONVERT only tells the caller that
            // it took place.
            checker.convert_save();
            return SaveStatus::CONVERT;
        case SaveVersionChecker::Status::ERROR:
            break;
    }
    // check() answers ERROR for damage and for an unknown version alike, so the checker is asked
    // which of the two it was.
    return checker.save_info_damaged() ? SaveStatus::DAMAGED : SaveStatus::ERROR;
}

QString Services::start_new_save() const {
    const QString dir = platform::paths::downloads_dir();
    QDir().mkpath(dir);
    // A unique path keeps an earlier backup of the same name from being overwritten.
    const QString path = util_filesystem::get_unique_path(QDir(dir).filePath(BackupManager::proposed_backup_name()));
    const BackupManager::Result result = BackupManager(&chat_app_global, &gallery_global).create_backup_zip(path);
    if (!result.ok()) {
        platform::log::error(QStringLiteral("couldn't back up the damaged save to ") + path + QStringLiteral(": ") +
                             result.detail + QStringLiteral("; nothing was changed"));
        return {};
    }
    platform::log::info(QStringLiteral("damaged save backed up to ") + path);
    SaveVersionChecker(chat_app_global, gallery_global).start_fresh_save();
    return path;
}

namespace {

// Scripts may load from the moment the messenger is made, in the background too.
std::unique_ptr<GalleryGlobal> gallery_with_scripts_ready() {
    // Runs before the messenger exists because _gallery is the first member to be initialised.
    core::dialogue_setup::install();
    return std::make_unique<GalleryGlobal>();
}

}  // namespace

// Members are initialised in the order of their declaration, and the later ones use the earlier
// ones, so that order must stay.
StartedServices::StartedServices()
    : _gallery(gallery_with_scripts_ready()),
      _chat_app(std::make_unique<ChatAppGlobal>(_gallery.get())),
      _services(*_chat_app, *_gallery) {
    _gallery->start();
    AsyncLoader::instance().start();
}

// The messenger was given a pointer to the gallery, so it goes first. The references in _services
// must not be used from here on.
StartedServices::~StartedServices() {
    _chat_app.reset();
    _gallery.reset();
}
