/*
 * Carries out disk changes through std::filesystem, with plain descriptors for writing and syncing
 * outside Windows. Failures come back as false, null or a shortened list instead of an exception,
 * because the error_code overloads are used. A new file goes through create, then write, then
 * finish, and only a true result from finish completes it. make_path, remove_tree and sync_tree
 * touch the disk solely through the virtual steps, so a substituted FileSteps sees each part of
 * them.
 */
#include "core/save/file_steps.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace core::save {

namespace {

namespace fs = std::filesystem;

fs::path fs_path(const QString& path) {
    return fs::path(path.toStdU16String());
}

#ifndef Q_OS_WIN

class SystemOutput : public FileSteps::Output {
public:
    explicit SystemOutput(int fd) : _fd(fd) {}
    ~SystemOutput() override {
        if (_fd >= 0)
            ::close(_fd);
    }
    bool write(const char* data, qint64 size) override {
        while (size > 0) {
            // The system may take less than it was offered: if 4096 of 10000 bytes go out, data
            // moves on by 4096 and the loop runs again with size 5904.
            const ssize_t written = ::write(_fd, data, static_cast<size_t>(size));
            if (written < 0) {
                // A signal that came before any byte was written is no failure; the same range is
                // tried again.
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }
    bool finish() override {
        const bool synced = ::fsync(_fd) == 0;
        const bool closed = ::close(_fd) == 0;
        // Keeps the destructor from closing this number again, which the system may have given to
        // another file since.
        _fd = -1;
        return synced && closed;
    }

private:
    int _fd;
};

#else

class SystemOutput : public FileSteps::Output {
public:
    explicit SystemOutput(const QString& path) : _file(path) {}
    bool open() { return _file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered); }
    bool write(const char* data, qint64 size) override { return _file.write(data, size) == size; }
    bool finish() override {
        const bool ok = _file.flush() && _file.error() == QFileDevice::NoError;
        _file.close();
        return ok;
    }

private:
    QFile _file;
};

#endif

}  // namespace

FileSteps& FileSteps::system() {
    static FileSteps instance;
    return instance;
}

bool FileSteps::exists(const QString& path) {
    std::error_code error;
    return fs::symlink_status(fs_path(path), error).type() != fs::file_type::not_found && !error;
}

bool FileSteps::is_dir(const QString& path) {
    std::error_code error;
    return fs::symlink_status(fs_path(path), error).type() == fs::file_type::directory && !error;
}

QStringList FileSteps::list(const QString& dir) {
    QStringList names;
    std::error_code error;
    // An error ends the walk, so a folder that cannot be opened gives an empty list.
    for (fs::directory_iterator it(fs_path(dir), error), end; !error && it != end; it.increment(error))
        names.append(QString::fromStdU16String(it->path().filename().u16string()));
    return names;
}

bool FileSteps::make_dir(const QString& path) {
    std::error_code error;
    fs::create_directory(fs_path(path), error);
    // create_directory also returns false for a folder that is there already, so what now stands
    // at the path decides; a file or a link there gives false.
    return is_dir(path);
}

std::unique_ptr<FileSteps::Output> FileSteps::create(const QString& path) {
#ifndef Q_OS_WIN
    // A link placed at the name is never written through.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return nullptr;
    return std::make_unique<SystemOutput>(fd);
#else
    auto output = std::make_unique<SystemOutput>(path);
    if (!output->open())
        return nullptr;
    return output;
#endif
}

bool FileSteps::rename(const QString& from, const QString& to) {
    std::error_code error;
    fs::rename(fs_path(from), fs_path(to), error);
    return !error;
}

bool FileSteps::remove_file(const QString& path) {
    std::error_code error;
    return fs::remove(fs_path(path), error) && !error;
}

bool FileSteps::remove_dir(const QString& path) {
    std::error_code error;
    return fs::remove(fs_path(path), error) && !error;
}

bool FileSteps::sync(const QString& path) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    // A folder cannot be opened for this there; files were flushed on closing.
    Q_UNUSED(path);
    return true;
#endif
}

bool make_path(FileSteps& steps, const QString& path) {
    if (steps.is_dir(path))
        return true;
    const QString parent = QFileInfo(path).path();
    // Climbs to the nearest existing folder and creates on the way back: with only /a present,
    // /a/b/c makes /a/b, then /a/b/c. A root is its own parent, which ends the climb.
    if (parent != path && !make_path(steps, parent))
        return false;
    return steps.make_dir(path);
}

bool remove_tree(FileSteps& steps, const QString& path) {
    if (!steps.exists(path))
        return true;
    if (!steps.is_dir(path))
        return steps.remove_file(path);
    // The names are a finished copy, so deleting does not disturb the listing. Results are ignored
    // here because an entry that stays keeps its folder from being removed, which the last check
    // sees.
    for (const QString& name : steps.list(path))
        remove_tree(steps, path + QLatin1Char('/') + name);
    steps.remove_dir(path);
    return !steps.exists(path);
}

bool sync_tree(FileSteps& steps, const QString& path) {
    bool ok = true;
    for (const QString& name : steps.list(path)) {
        const QString child = path + QLatin1Char('/') + name;
        // The recursive call stands before ok, so one failed folder does not keep its siblings
        // from being synced.
        if (steps.is_dir(child))
            ok = sync_tree(steps, child) && ok;
    }
    return steps.sync(path) && ok;
}

}  // namespace core::save
