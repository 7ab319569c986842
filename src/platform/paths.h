#pragma once

#include <QString>
#include <QStringList>

// The two roots every file of the game lives under: the read-only asset root of
// packaged content, named by full asset paths ("asset://assets/images/x.jpg"),
// and the user data root that holds the save.
namespace platform::paths {

inline constexpr auto ASSET_PREFIX = "asset://";

QString user_data_root();
void set_user_data_root(const QString& dir);
// `relative` below the user data root, e.g. "virtualphone/messenger/chat_rachel".
QString user_path(const QString& relative);

QString asset_root();
void set_asset_root(const QString& dir);
// The full asset path of a path relative to the asset root.
QString asset(const QString& relative);
bool is_asset_path(const QString& path);
// Strips the prefix: "asset://assets/x.jpg" -> "assets/x.jpg". Empty if `path`
// is not a full asset path.
QString asset_relative(const QString& full_asset_path);
// Where a full asset path can be read on this system; empty if `path` is not a
// full asset path or would leave the asset root.
QString resolve_asset(const QString& full_asset_path);

// Where the player's own files go: pictures saved from the gallery, backups and
// log archives. The system's downloads folder unless --downloads-dir or
// ZEL_DOWNLOADS_DIR names another; the folder may not exist (callers check).
QString downloads_dir();
void set_downloads_dir(const QString& dir);

// Applies --user-data-dir / ZEL_USER_DATA and --asset-root / ZEL_ASSET_ROOT,
// falling back to the platform's application data location and the packaged
// content next to the binary (or in the source tree during development).
// `user_data_dir` and `asset_root_dir` are the command-line values (may be empty).
// `downloads_dir` is the --downloads-dir value (may be empty).
void init(const QString& user_data_dir, const QString& asset_root_dir, const QString& downloads_dir = {});

}  // namespace platform::paths
