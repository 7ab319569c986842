#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace platform {

// Writes `bytes` as the whole content of `path`, creating missing parent
// directories. The bytes go to a hidden temporary file beside the target
// (".<name>.zeltmp.XXXXXX"), are forced to the disk and only then renamed over
// the target, so a crash or a full disk leaves either the old content or the
// new one, byte for byte. A symbolic link at `path` is replaced itself, never
// written through. On failure the old file is kept, no temporary file stays,
// `error` (if given) says why, and false is returned.
bool write_file_atomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// write_file_atomic, unless `path` already holds exactly `bytes`: a generated
// file left alone keeps its time stamp, so the build recompiles nothing for it.
bool write_file_if_changed(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Reads a whole file; false if it does not exist or cannot be read. The bytes
// have at least READ_SLACK bytes of spare capacity past their end.
constexpr qsizetype READ_SLACK = 64;
bool read_file(const QString& path, QByteArray* bytes, QString* error = nullptr);
// The same for a file already open for reading, from where it stands.
bool read_file(QFile& file, QByteArray* bytes, QString* error = nullptr);

// Whether a file name is one of write_file_atomic's temporary files.
bool is_atomic_temp_name(const QString& file_name);

// The steps of an atomic write, in order, for tests that make one fail.
enum class WriteStep { None, Open, Write, Flush, Commit };

// While alive, every atomic write fails at `step` as if the disk were full.
class InjectedWriteFailure {
public:
    explicit InjectedWriteFailure(WriteStep step);
    ~InjectedWriteFailure();
    InjectedWriteFailure(const InjectedWriteFailure&) = delete;
    InjectedWriteFailure& operator=(const InjectedWriteFailure&) = delete;

private:
    WriteStep _previous;
};

}  // namespace platform
