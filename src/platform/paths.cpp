/*
 * Keeps three base folders (user data, assets, downloads) and builds paths below the first two.
 * Each folder is cached in a function-local static where an empty string means undecided: the
 * getter then works out a default and stores it, and a setter given an empty string brings that
 * state back. init() sets all three, and resolve_asset() turns an asset name into a real path
 * inside the asset root.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::paths {
namespace {

QString& user_root() {
    static QString root;
    return root;
}

QString& assets_root() {
    static QString root;
    return root;
}

QString& downloads_root() {
    static QString root;
    return root;
}

// An empty `dir` would come out as the current directory, so the setters test for it first. The
// result is absolute and stays valid if the process changes directory later.
QString clean_dir(const QString& dir) {
    return QDir::cleanPath(QDir(dir).absolutePath());
}

QString default_asset_root() {
    const QString app_dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!app_dir.isEmpty()) {
        // The installed tree counts only if its assets folder exists; otherwise the source tree's
        // path is returned unchecked.
        const QString installed = app_dir + QStringLiteral("/../share/zel-phone/content");
        if (QFileInfo::exists(installed + QStringLiteral("/assets")))
            return installed;
    }
    return QStringLiteral(ZEL_SOURCE_ASSET_ROOT);
}

}  // namespace

QString user_data_root() {
    if (user_root().isEmpty())
        user_root() = clean_dir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return user_root();
}

void set_user_data_root(const QString& dir) {
    user_root() = dir.isEmpty() ? QString() : clean_dir(dir);
}

QString user_path(const QString& relative) {
    return user_data_root() + QLatin1Char('/') + relative;
}

QString asset_root() {
    if (assets_root().isEmpty())
        assets_root() = clean_dir(default_asset_root());
    return assets_root();
}

void set_asset_root(const QString& dir) {
    assets_root() = dir.isEmpty() ? QString() : clean_dir(dir);
}

QString asset(const QString& relative) {
    return QLatin1String(ASSET_PREFIX) + relative;
}

bool is_asset_path(const QString& path) {
    return path.startsWith(QLatin1String(ASSET_PREFIX));
}

QString asset_relative(const QString& full_asset_path) {
    if (!is_asset_path(full_asset_path))
        return {};
    return full_asset_path.mid(static_cast<qsizetype>(qstrlen(ASSET_PREFIX)));
}

QString resolve_asset(const QString& full_asset_path) {
    if (!is_asset_path(full_asset_path))
        return {};
    const QString root = asset_root();
    const QString resolved = QDir::cleanPath(root + QLatin1Char('/') + asset_relative(full_asset_path));
    // Save files and scripts name assets; none of them may reach outside the root.
    if (resolved != root && !resolved.startsWith(root + QLatin1Char('/')))
        return {};
    return resolved;
}

QString downloads_dir() {
    if (downloads_root().isEmpty())
        downloads_root() = clean_dir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    return downloads_root();
}

void set_downloads_dir(const QString& dir) {
    downloads_root() = dir.isEmpty() ? QString() : clean_dir(dir);
}

// For each folder the argument wins over the environment variable. If both are empty, the setter
// gets an empty string and the default is worked out on first use.
void init(const QString& user_data_dir, const QString& asset_root_dir, const QString& downloads_dir) {
    QString user = user_data_dir;
    if (user.isEmpty())
        user = qEnvironmentVariable("ZEL_USER_DATA");
    set_user_data_root(user);
    QString assets = asset_root_dir;
    if (assets.isEmpty())
        assets = qEnvironmentVariable("ZEL_ASSET_ROOT");
    set_asset_root(assets);
    QString downloads = downloads_dir;
    if (downloads.isEmpty())
        downloads = qEnvironmentVariable("ZEL_DOWNLOADS_DIR");
    set_downloads_dir(downloads);
}

}  // namespace platform::paths
