#pragma once

#include <QString>

// Bulk deletion and free file names. Every path is a full path (a place under
// the user data root or a system directory); nothing here adds a root.
namespace util_filesystem {

// Removes every file in the tree below `path` and returns how many it tried to
// remove (a removal that fails still counts and does not stop the walk). The
// directories, `path` included, stay in place, empty. Hidden entries are not
// seen, and a symbolic link is removed as a link, never followed, so nothing
// outside `path` is touched. A missing directory gives 0.
int delete_dir_recursive(const QString& path);

// Removes the files directly in `path` whose names begin with `prefix`
// (case-sensitive); subdirectories are neither entered nor removed. Returns how
// many it tried to remove, like delete_dir_recursive; a missing directory gives 0.
int delete_files_with_prefix(const QString& path, const QString& prefix);

// `base_path` if nothing is there, else the first free name of the series
// dir/base_1.ext, dir/base_2.ext, ... where base is the file name up to its
// last "." and ext what follows it ("notes" gives "notes_1."). A directory of
// that name does not block it.
QString get_unique_path(const QString& base_path);

}  // namespace util_filesystem
