#include "core/save/save_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

namespace {

// A holder takes the file's advisory lock right after creating it and only
// then writes the contents: an empty file that is still unlocked this long
// after it was made is a holder that died in between. Waiting for it, not
// refusing, keeps a game killed at that moment from blocking the next start.
constexpr qint64 UNWRITTEN_GRACE_MS = 250;

}  // namespace

SaveLock::SaveLock(const QString& user_data_root)
    : _root(user_data_root), _file(QDir(user_data_root).filePath(FILE_NAME)) {
    // Never stale by age alone: a game runs for hours. Qt still takes over a
    // lock whose process is gone; the rest is _take_over_if_unlocked.
    _file.setStaleLockTime(0);
}

SaveLock::~SaveLock() {
    release();
}

QString SaveLock::file_path() const {
    return _file.fileName();
}

SaveLock::State SaveLock::acquire() {
    if (_state == State::Held)
        return _state;
    _holder = {};
    _problem.clear();
    if (!QDir().mkpath(_root)) {
        _problem = QStringLiteral("cannot create the folder ") + _root;
        return _state = State::Unguarded;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (_file.tryLock(0))
            return _state = State::Held;
        if (_file.error() != QLockFile::LockFailedError) {
            _problem = (_file.error() == QLockFile::PermissionError ? QStringLiteral("no permission to write ")
                                                                    : QStringLiteral("cannot write ")) +
                       file_path();
            return _state = State::Unguarded;
        }
        if (attempt > 0 || !_take_over_if_unlocked())
            break;
    }
    if (!_file.getLockInfo(&_holder.pid, &_holder.host, &_holder.program))
        _holder = {};
    return _state = State::HeldElsewhere;
}

bool SaveLock::_take_over_if_unlocked() {
    // Qt has already taken over a lock whose PID is gone. One naming a live
    // process of the same name may still be stale (the PID was reused, or the
    // file came from another machine); its holder's advisory lock decides,
    // since removing the file takes that lock first and fails while it is held.
    qint64 pid = 0;
    QString host;
    QString program;
    if (!_file.getLockInfo(&pid, &host, &program)) {
        const QFileInfo info(file_path());
        if (!info.exists())
            return true;  // released meanwhile: try again
        const qint64 age = qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime()));
        if (age < UNWRITTEN_GRACE_MS)
            QThread::msleep(static_cast<unsigned long>(UNWRITTEN_GRACE_MS - age));
    }
    return _file.removeStaleLockFile();
}

void SaveLock::release() {
    if (_state == State::Held)
        _file.unlock();
    _state = State::Free;
}

QString SaveLock::describe_holder() const {
    if (_holder.pid <= 0)
        return QStringLiteral("another program");
    QString text = (_holder.program.isEmpty() ? QStringLiteral("a program") : _holder.program) +
                   QStringLiteral(" (process %1)").arg(_holder.pid);
    if (!_holder.host.isEmpty() && _holder.host != QSysInfo::machineHostName())
        text += QStringLiteral(" on ") + _holder.host;
    return text;
}
