/*
 * Decodes a picture, then writes it as a JPEG into the downloads folder. The picture is checked
 * first, the folder next, and only then is a free target name chosen, so an early failure touches
 * nothing on disk. Every way out logs one line and returns the matching Result.
 */
#include "ui/gallery/picture_saving.h"

#include "core/util/util_filesystem.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/media_loading.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

namespace picture_saving {

Result save_to_downloads(const QString& picture_path) {
    const QImage picture = ui::media_loading::load_picture(picture_path);
    if (picture.isNull()) {
        platform::log::write(platform::log::Stream::Out, QStringLiteral("Failed to load texture"));
        return Result::NO_PICTURE;
    }
    const QString folder = platform::paths::downloads_dir();
    const QFileInfo folder_info(folder);
    // An empty folder name has to stop here, because QDir would take it as the current directory.
    if (folder.isEmpty() || !folder_info.isDir() || !folder_info.isWritable()) {
        platform::log::error(QStringLiteral("couldn't save the picture: the downloads folder ") + folder +
                             QStringLiteral(" doesn't exist or can't be written"));
        return Result::FAILED;
    }
    const QString target = util_filesystem::get_unique_path(
        QDir(folder).filePath(QFileInfo(platform::paths::asset_relative(picture_path)).fileName()));
    // Written aside and moved into place, so a failed write leaves no half picture.
    QSaveFile out(target);
    // Leaving before commit() makes QSaveFile drop what it wrote. The format is given outright, so
    // the target's suffix doesn't choose it.
    if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "JPG") || !out.commit()) {
        platform::log::error(QStringLiteral("couldn't save the picture to ") + target);
        return Result::FAILED;
    }
    platform::log::info(QStringLiteral("saved picture to ") + target);
    return Result::SAVED;
}

}  // namespace picture_saving
