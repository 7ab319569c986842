/*
 * Lists the messenger folder's chat save files and strips the prefix from their names to get the
 * chat names.
 */
#include "core/chat_app/chat_files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_data.h"

namespace core::chat_files {

QStringList saved_chats() {
    // The constant may carry a folder, while entryList() gives bare file names, so only the last
    // part is compared.
    const QString legacy_previews = QFileInfo(chat_activity::LEGACY_FILE_NAME).fileName();
    QStringList files = QDir(ChatAppConstants::save_path(QString()))
                            .entryList({ChatData::FILE_PREFIX + QLatin1Char('*')},
                                       QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(files.begin(), files.end());
    QStringList names;
    for (const QString& file : files) {
        // A file named just like the prefix would yield an empty chat name.
        if (file.size() <= ChatData::FILE_PREFIX.size())
            continue;
        if (file == legacy_previews && chat_activity::is_previews_file(chat_activity::LEGACY_FILE_NAME))
            continue;
        names.append(file.mid(ChatData::FILE_PREFIX.size()));
    }
    return names;
}

}  // namespace core::chat_files
