/*
 * Replaces files whole and reads them whole. A write fills a temporary file beside the target and
 * puts it in the target's place as the last step, so a failure before that leaves the target
 * untouched; Windows uses QSaveFile for this, other systems use POSIX calls. The steps consult
 * injected(), which lets a test fail one of them through the shared g_injected.
 */
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <climits>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// A plain global without a lock: it must not be changed while another thread writes files.
WriteStep g_injected = WriteStep::None;

// The pattern in is_atomic_temp_name() spells this mark out again, so the two must change
// together.
const char* TEMP_MARK = ".zeltmp.";

bool injected(WriteStep step, QString* error) {
    if (g_injected != step)
        return false;
    if (error)
        *error = QStringLiteral("No space left on device");
    return true;
}

#ifndef Q_OS_WIN
QString errno_text() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
#endif

}  // namespace

// Remembers the step set before it, so guards may nest as long as they end in reverse order.
InjectedWriteFailure::InjectedWriteFailure(WriteStep step) : _previous(g_injected) {
    g_injected = step;
}

InjectedWriteFailure::~InjectedWriteFailure() {
    g_injected = _previous;
}

bool is_atomic_temp_name(const QString& file_name) {
    // Matches ".save.json.zeltmp.a1B2c3" but not "save.json": the leading dot, the mark and
    // exactly six letters or digits are all required.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.zeltmp\\.[A-Za-z0-9]{6}$"));
    return pattern.match(file_name).hasMatch();
}

#ifdef Q_OS_WIN

bool write_file_atomic(const QString& path, const QByteArray& bytes, QString* error) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent)) {
        if (error)
            *error = QStringLiteral("cannot create directory ") + parent;
        return false;
    }
    // Unbuffered, so that a write the disk cannot take fails here and not
    // unnoticed in a flush inside commit().
    QSaveFile file(path);
    if (injected(WriteStep::Open, error) || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error && error->isEmpty())
            *error = file.errorString();
        return false;
    }
    // The order matters: each injected failure is tested just before the real step it stands for,
    // and the first failure skips the rest.
    if (injected(WriteStep::Write, error) || file.write(bytes) != bytes.size() || injected(WriteStep::Flush, error) ||
        !file.flush() || injected(WriteStep::Commit, error)) {
        if (error && error->isEmpty())
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

#else

bool write_file_atomic(const QString& path, const QByteArray& bytes, QString* error) {
    // Must start empty, because fail() fills in a reason only where none is set yet; that keeps an
    // injected message from being overwritten.
    if (error)
        error->clear();
    const QFileInfo target(path);
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent)) {
        if (error)
            *error = QStringLiteral("cannot create directory ") + parent;
        return false;
    }
    // The same directory means the same file system, which rename() needs. For "a.json" the name
    // is ".a.json.zeltmp.XXXXXX"; mkstemp() overwrites the six X in this buffer, so later steps
    // find the real name in it.
    QByteArray temp_name =
        QFile::encodeName(parent + QLatin1String("/.") + target.fileName() + QLatin1String(TEMP_MARK)) + "XXXXXX";
    if (injected(WriteStep::Open, error))
        return false;
    const int fd = ::mkstemp(temp_name.data());
    if (fd < 0) {
        if (error)
            *error = errno_text();
        return false;
    }
    // Removes the temporary file but doesn't close it: callers deal with the descriptor first.
    auto fail = [&](const QString& why) {
        if (error && error->isEmpty())
            *error = why;
        ::unlink(temp_name.constData());
        return false;
    };
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat old_stat {};
    // mkstemp() creates the file readable by its owner alone, so the mode is set explicitly. The
    // mask drops the file type: 0100600 becomes 0600. A directory or other special file at the
    // path doesn't pass on its mode.
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &old_stat) == 0 && S_ISREG(old_stat.st_mode)
                            ? (old_stat.st_mode & 07777)
                            : 0644;
    ::fchmod(fd, mode);

    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (injected(WriteStep::Write, error)) {
            ::close(fd);
            return fail(QString());
        }
        // May take fewer bytes than asked: of 100 bytes it may write 60, and the next turn goes on
        // with the remaining 40.
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Fetched before close(), which may change errno.
            const QString why = errno_text();
            ::close(fd);
            return fail(why);
        }
        data += written;
        left -= written;
    }
    // Only a file that is on the disk may replace the old one: without this a
    // full disk or a power cut could leave an empty file in its place.
    if (injected(WriteStep::Flush, error) || ::fsync(fd) != 0) {
        const QString why = errno_text();
        ::close(fd);
        return fail(why);
    }
    // A close can still report a write error. The descriptor isn't closed a second time after a
    // failure.
    if (::close(fd) != 0)
        return fail(errno_text());
    if (injected(WriteStep::Commit, error) || ::rename(temp_name.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(errno_text());
    return true;
}

#endif

// A file that can't be read counts as changed and goes on to the write, whose error is the one
// reported.
bool write_file_if_changed(const QString& path, const QByteArray& bytes, QString* error) {
    QByteArray present;
    if (QFileInfo(path).isFile() && read_file(path, &present) && present == bytes)
        return true;
    return write_file_atomic(path, bytes, error);
}

bool read_file(const QString& path, QByteArray* bytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return read_file(file, bytes, error);
}

bool read_file(QFile& file, QByteArray* bytes, QString* error) {
    // Room past the end lets the JSON reader read the text in place instead of
    // copying it first; a long chat's file is many megabytes.
    const qint64 expected = file.size();
    // Files that report size 0, as those under /proc do, and very large ones take the readAll()
    // branch. The upper bound keeps size plus slack below INT_MAX.
    if (expected > 0 && expected < qint64(INT_MAX) - READ_SLACK) {
        QByteArray read;
        // Reserved before resizing, so the slack is part of the one allocation and survives the
        // truncate below.
        read.reserve(static_cast<qsizetype>(expected) + READ_SLACK);
        read.resize(static_cast<qsizetype>(expected));
        qint64 got = 0;
        while (got < expected) {
            const qint64 n = file.read(read.data() + got, expected - got);
            // Zero means the file ended early and a negative value an error; the check of
            // file.error() below tells them apart.
            if (n <= 0)
                break;
            got += n;
        }
        // Cuts off the part that was never filled when the file turned out shorter than its size
        // said.
        read.truncate(static_cast<qsizetype>(got));
        // A file that grew while it was read is read to its end.
        if (got == expected && !file.atEnd())
            read.append(file.readAll());
        *bytes = std::move(read);
    } else {
        *bytes = file.readAll();
    }
    // By now the caller's buffer already holds whatever was read, even when the result is false.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace platform
