#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes `bytes` as the whole content of `path`, creating missing parent
// directories. The file is replaced atomically, so a crash or a full disk
// leaves either the old content or the new one. On failure the old file is
// kept, `error` (if given) says why, and false is returned.
bool write_file_atomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Reads a whole file; false if it does not exist or cannot be read.
bool read_file(const QString& path, QByteArray* bytes, QString* error = nullptr);

}  // namespace platform
