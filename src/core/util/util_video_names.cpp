/*
 * Finds a video's companion files by swapping its ending for a fixed tail and trying a list of
 * extensions until one exists.
 */
#include "core/util/util_video_names.h"

#include "platform/paths.h"

#include <QFileInfo>
#include <QStringList>

namespace util_video_names {
namespace {

// Only a lower-case ".ogv" is cut off; "clip.webm" stays whole and leads to "clip.webm_thumb.jpg".
QString base_of(const QString& video_path) {
    static const QString extension = QStringLiteral(".ogv");
    return video_path.endsWith(extension) ? video_path.chopped(extension.size()) : video_path;
}

// The order of `extensions` is the order of preference. The result is the candidate in the form
// the caller used, not the resolved location.
QString first_packaged(const QString& base, const QStringList& extensions) {
    for (const QString& extension : extensions) {
        const QString candidate = base + extension;
        const QString location = platform::paths::resolve_asset(candidate);
        if (!location.isEmpty() && QFileInfo(location).isFile())
            return candidate;
    }
    return {};
}

}  // namespace

QString get_thumb_path(const QString& video_path) {
    return first_packaged(
        base_of(video_path) + QStringLiteral("_thumb"),
        {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"), QStringLiteral(".webp")});
}

QString get_audio_path(const QString& video_path) {
    return first_packaged(base_of(video_path) + QStringLiteral("_audio"),
                          {QStringLiteral(".mp3"), QStringLiteral(".wav"), QStringLiteral(".ogg")});
}

}  // namespace util_video_names
