#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>

#include <zip.h>

#include <list>

namespace backup_test {

struct ArchiveEntry {
    QByteArray name;
    QByteArray bytes;
    // Unix mode bits for the external attributes; 0 leaves libzip's default.
    quint32 unix_mode = 0;
};

// Writes `entries` as a ZIP file at `path`, in this order, deflated.
inline bool write_archive(const QString& path, const QList<ArchiveEntry>& entries) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    // libzip copies nothing: the bytes must outlive zip_close.
    std::list<QByteArray> buffers;
    for (const ArchiveEntry& entry : entries) {
        const QByteArray& copy = buffers.emplace_back(entry.bytes);
        zip_source_t* source = zip_source_buffer(archive, copy.constData(), copy.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        if (entry.unix_mode)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, entry.unix_mode << 16);
    }
    return zip_close(archive) == 0;
}

inline QByteArray read_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// The entry names of an archive, in its order.
inline QStringList entry_names(const QString& path) {
    QStringList names;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, i, 0));
    zip_discard(archive);
    return names;
}

inline QByteArray entry_bytes(const QString& path, const QString& name) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return {};
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_stat(archive, name.toUtf8().constData(), 0, &stat) == 0) {
        bytes.resize(static_cast<qsizetype>(stat.size));
        zip_file_t* file = zip_fopen(archive, name.toUtf8().constData(), 0);
        if (file) {
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return bytes;
}

// Every file and folder below `root`, hidden ones too, with the files' bytes:
// two equal snapshots mean the tree is byte for byte the same.
inline QMap<QString, QByteArray> snapshot(const QString& root, const QStringList& ignored = {}) {
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        if (ignored.contains(relative))
            continue;
        const QFileInfo info(path);
        tree.insert(relative, info.isDir() ? QByteArray("<dir>") : read_bytes(path));
    }
    return tree;
}

}  // namespace backup_test
