/*
 * Binds the shell's hooks to the running services, by reference for the two globals. The save
 * check and the conversion share one checker slot: the check fills it, and it stays filled only
 * when a conversion is due. Starting a new save makes the backup first and touches the save only
 * once that has succeeded.
 */
#include <QDir>

#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/locale/util_locale.h"
#include "core/save/backup_manager.h"
#include "core/save/save_version_checker.h"
#include "core/util/util_filesystem.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/shell/shell_services.h"

namespace shell_services {

void connect_services(ChatAppGlobal& chat_app, GalleryGlobal& gallery) {
    Hooks& h = hooks();
    h.contacts = [&chat_app] { return chat_app.chats_helper.state(); };
    h.init_global = [&chat_app](const QString& key, const QJsonValue& value) { chat_app.init_global(key, value); };
    // std::function needs copyable callables, so the unique_ptr sits behind a shared_ptr; both
    // lambdas then see the same slot.
    h.read_global = [&chat_app](const QString& key) { return chat_app.read_global(key); };
    // One checker per start: convert_save follows the check of the same start.
    auto checker = std::make_shared<std::unique_ptr<SaveVersionChecker>>();
    h.check_save = [&chat_app, &gallery, checker] {
        // A restore cut off by a crash is undone before the save is judged.
        BackupManager::recover_interrupted_restore();
        *checker = std::make_unique<SaveVersionChecker>(chat_app, gallery);
        const SaveVersionChecker::Status status = (*checker)->check();
        // The checker stays in the slot here, because convert_save runs on it.
        if (status == SaveVersionChecker::Status::CONVERT)
            return SaveStatus::CONVERT;
        // Has to be read before reset() destroys the checker.
        const bool damaged = (*checker)->save_info_damaged();
        checker->reset();
        if (status == SaveVersionChecker::Status::OK)
            return SaveStatus::OK;
        return damaged ? SaveStatus::DAMAGED : SaveStatus::ERROR;
    };
    h.load_locale = [&chat_app] {
        // Stays as constructed when the global is absent or is not a string.
        util_locale::StoredLocale stored;
        if (chat_app.global_exists(QStringLiteral("user_locale"))) {
            const QJsonValue value = chat_app.read_global(QStringLiteral("user_locale"));
            if (value.isString())
                stored = value.toString();
        }
        util_locale::check_and_load_current_locale(stored);
    };
    h.start_new_save = [&chat_app, &gallery]() -> QString {
        const QString dir = platform::paths::downloads_dir();
        QDir().mkpath(dir);
        const QString path =
            util_filesystem::get_unique_path(QDir(dir).filePath(BackupManager::proposed_backup_name()));
        const BackupManager::Result result = BackupManager(&chat_app, &gallery).create_backup_zip(path);
        // Returning here keeps start_fresh_save() from running without a backup; the empty path
        // tells the caller so.
        if (!result.ok()) {
            platform::log::err(QStringLiteral("ERROR: couldn't back up the damaged save to ") + path +
                               QStringLiteral(": ") + result.detail + QStringLiteral("; nothing was changed"));
            return {};
        }
        platform::log::out(QStringLiteral("INFO: damaged save backed up to ") + path);
        SaveVersionChecker(chat_app, gallery).start_fresh_save();
        return path;
    };
    h.font_for_locale = [](const QString& locale) { return util_locale::get_locale_font(locale); };
    h.convert_save = [checker] {
        // The slot is empty unless the last check answered CONVERT, and then nothing happens.
        if (*checker)
            (*checker)->convert_save();
        checker->reset();
    };
}

}  // namespace shell_services
