/*
 * Maps an asset path to a file path below a root and returns the first reason it can't be played.
 * The checks on the path's text come first and need no disk; with a root given, the file must also
 * exist and its resolved location must still lie inside.
 */
#include "core/chat_app/chapter_check.h"

#include <QDir>
#include <QFileInfo>

#include "core/dialogue_resources.h"
#include "platform/paths.h"

namespace core::chapter_check {

namespace {

// The added slash makes the match end at a folder name: "/assets-old/a" is not inside "/assets".
bool inside(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + u'/');
}

}  // namespace

QString problem(const QString& full_asset_path, const QString& asset_root) {
    const QString relative = platform::paths::asset_relative(full_asset_path);
    if (relative.isEmpty())
        return QStringLiteral("%1 is not a full asset path (asset://assets/dialogue/NAME.dialogue)")
            .arg(full_asset_path);
    // Without a root, a stand-in one still tells a path that climbs out.
    const QString root =
        asset_root.isEmpty() ? QStringLiteral("/asset-root") : QDir::cleanPath(QDir(asset_root).absolutePath());
    // Folds ".." before the comparison: "/asset-root/../a.dialogue" becomes "/a.dialogue" and is
    // refused.
    const QString path = QDir::cleanPath(root + u'/' + relative);
    if (!inside(path, root) || path == root)
        return QStringLiteral("%1 lies outside the asset root").arg(full_asset_path);
    if (!path.endsWith(u'.' + QLatin1String(core::dialogue_resources::SUFFIX)))
        return QStringLiteral("%1 is not a script (.%2)")
            .arg(full_asset_path, QLatin1String(core::dialogue_resources::SUFFIX));
    if (asset_root.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("there is no script %1 under the asset root").arg(full_asset_path);
    // The root is resolved too, because it may itself be reached through a link; a resolved file
    // would then never match the unresolved root.
    const QString real_root = QFileInfo(root).canonicalFilePath();
    if (!inside(info.canonicalFilePath(), real_root))
        return QStringLiteral("%1 lies outside the asset root").arg(full_asset_path);
    return {};
}

}  // namespace core::chapter_check
