#include "core/util/util_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace util_filesystem {

namespace {

// Hidden entries are left out (QDir::Hidden is not set); System brings in
// dangling links, sockets and pipes, which are removed like files.
constexpr QDir::Filters ENTRIES = QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot;

bool is_real_directory(const QFileInfo& info) {
    return info.isDir() && !info.isSymLink();
}

}  // namespace

int delete_dir_recursive(const QString& path) {
    const QDir dir(path);
    if (!QFileInfo(path).isDir())
        return 0;
    // The walk takes the system's order; only lists of names are sorted.
    const QFileInfoList entries = dir.entryInfoList(ENTRIES, QDir::Unsorted);
    int count = 0;
    for (const QFileInfo& entry : entries) {
        if (is_real_directory(entry))
            count += delete_dir_recursive(path + QLatin1Char('/') + entry.fileName());
    }
    for (const QFileInfo& entry : entries) {
        if (is_real_directory(entry))
            continue;
        // QFile::remove on a link removes the link itself, not its target.
        QFile::remove(path + QLatin1Char('/') + entry.fileName());
        ++count;
    }
    return count;
}

int delete_files_with_prefix(const QString& path, const QString& prefix) {
    if (!QFileInfo(path).isDir())
        return 0;
    const QDir dir(path);
    int count = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            continue;
        if (!entry.fileName().startsWith(prefix, Qt::CaseSensitive))
            continue;
        QFile::remove(path + QLatin1Char('/') + entry.fileName());
        ++count;
    }
    return count;
}

namespace {

// Anything but a real directory blocks a name, a dangling link included:
// writing "into" one would create its target somewhere else.
bool is_taken(const QString& candidate) {
    const QFileInfo info(candidate);
    if (info.isSymLink())
        return !info.isDir();
    return info.exists() && !info.isDir();
}

}  // namespace

QString get_unique_path(const QString& base_path) {
    const qsizetype slash = base_path.lastIndexOf(QLatin1Char('/'));
    const QString directory = base_path.left(slash + 1);
    const QString file_name = base_path.mid(slash + 1);
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? file_name : file_name.left(dot);
    const QString extension = dot < 0 ? QString() : file_name.mid(dot + 1);

    QString candidate = base_path;
    for (int counter = 1; is_taken(candidate); ++counter)
        candidate = directory + base + QLatin1Char('_') + QString::number(counter) + QLatin1Char('.') + extension;
    return candidate;
}

}  // namespace util_filesystem
