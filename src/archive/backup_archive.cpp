/*
 * Checks a ZIP archive as a backup of a save and, given a sink, hands it the content of the
 * entries that belong. Archives on disk and in memory take the same path: the directory's end
 * record is read by hand and may refuse the archive at once, then libzip opens it, then inspect()
 * judges names, types and sizes before any content is read. Foreign or unsafe entries are skipped
 * with a warning, while damage or excess size refuses the whole archive. Content is streamed last,
 * so a sink may already have received entries when a later one fails.
 */
#include "archive/backup_archive.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <array>
#include <memory>
#include <optional>

#include "core/save/save_layout.h"

namespace archive {

namespace {

constexpr zip_uint32_t UNIX_TYPE_MASK = 0170000;
constexpr zip_uint32_t UNIX_REGULAR = 0100000;
constexpr zip_uint32_t UNIX_DIRECTORY = 0040000;
constexpr qint64 CHUNK = 64 * 1024;

using core::save_layout::SAVE_INFO;
// The slash keeps out a neighbour whose name merely begins like the save tree's.
const QString SAVE_TREE = core::save_layout::SAVE_TREE + QLatin1Char('/');

// Discarding closes the archive without writing anything back, which suits the read-only opens
// below.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;
using FileHandle = std::unique_ptr<zip_file_t, FileCloser>;

// A Report made here carries only the problem and its detail, so warnings gathered before a
// failure are not passed on.
Report failure(Problem problem, const QString& detail) {
    Report report;
    report.problem = problem;
    report.detail = detail;
    return report;
}

// For messages only: bytes that are not UTF-8 are replaced in the conversion, so two different
// names can get the same label. Comparisons use the raw bytes.
QString entry_label(const QByteArray& raw) {
    // Names are shown in log lines; control characters would garble them.
    QString text = QString::fromUtf8(raw);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Little-endian: the bytes 34 12 (hex) give 0x1234. The cast to quint8 stops a byte above 0x7F
// from being sign-extended into the upper bits. The caller must make sure that both bytes exist.
quint32 u16_at(const QByteArray& bytes, qsizetype at) {
    return static_cast<quint32>(static_cast<quint8>(bytes[at])) |
           (static_cast<quint32>(static_cast<quint8>(bytes[at + 1])) << 8);
}
quint32 u32_at(const QByteArray& bytes, qsizetype at) {
    return u16_at(bytes, at) | (u16_at(bytes, at + 2) << 16);
}

quint64 u64_at(const QByteArray& bytes, qsizetype at) {
    return static_cast<quint64>(u32_at(bytes, at)) | (static_cast<quint64>(u32_at(bytes, at + 4)) << 32);
}

// What the end of the archive says about its central directory, read before
// libzip opens it: libzip builds its whole table of entries at once, so an
// archive claiming millions of entries is refused here, from a few bytes.
struct Directory {
    // False means no end record was seen, and the other fields then say nothing about the archive.
    bool found = false;
    // As claimed by the archive; nothing has been counted yet.
    quint64 entries = 0;
    quint64 size = 0;
    // The stored names, in index order. libzip hands names out as C strings
    // and does not show a NUL inside a name; these are the bytes themselves.
    // Empty when the directory is not where the end record says.
    QList<QByteArray> names;
};

// Past this a central directory belongs to no save (100,000 entries with long
// names stay far below it), and it is not read into memory.
constexpr quint64 MAX_DIRECTORY_BYTES = 64 * 1024 * 1024;

// Searches backwards for the end record and follows it to the directory. Every early return leaves
// what was learnt so far, so the claimed figures can still cause a refusal when the names could
// not be read.
Directory read_directory(QIODevice& device) {
    Directory directory;
    constexpr qint64 EOCD_SIZE = 22;
    const qint64 file_size = device.size();
    if (file_size < EOCD_SIZE)
        return directory;
    // The end record may be followed by a comment of up to 0xFFFF bytes, so it can start that far
    // before the end. The extra 76 bytes leave room for the ZIP64 locator in front of it.
    const qint64 tail_size = std::min<qint64>(file_size, EOCD_SIZE + 0xFFFF + 76);
    if (!device.seek(file_size - tail_size))
        return directory;
    const QByteArray tail = device.read(tail_size);
    if (tail.size() != tail_size)
        return directory;
    // Starts at the last place where a whole record fits, which keeps the fixed offsets read below
    // inside the tail. The match nearest the end of the file wins.
    for (qsizetype at = tail.size() - EOCD_SIZE; at >= 0; --at) {
        if (u32_at(tail, at) != 0x06054b50)
            continue;
        directory.found = true;
        directory.entries = u16_at(tail, at + 10);
        directory.size = u32_at(tail, at + 12);
        quint64 offset = u32_at(tail, at + 16);
        // ZIP64: the real figures are in the record the locator points to.
        if (directory.entries == 0xFFFF || offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF) {
            // The locator takes the 20 bytes right before the end record. Without it the plain
            // record's figures stand, and refuse_by_directory() judges by those.
            if (at < 20 || u32_at(tail, at - 20) != 0x07064b50)
                return directory;
            const quint64 record = u64_at(tail, at - 20 + 8);
            if (record + 56 > static_cast<quint64>(file_size) || !device.seek(static_cast<qint64>(record)))
                return directory;
            const QByteArray zip64 = device.read(56);
            if (zip64.size() != 56 || u32_at(zip64, 0) != 0x06064b50)
                return directory;
            directory.entries = u64_at(zip64, 32);
            directory.size = u64_at(zip64, 40);
            offset = u64_at(zip64, 48);
        }
        // The size is tested before the read, so a false claim cannot make this allocate more than
        // the maximum. The claimed size stays in the result, where refuse_by_directory() finds it.
        if (directory.size > MAX_DIRECTORY_BYTES || offset + directory.size > static_cast<quint64>(file_size) ||
            !device.seek(static_cast<qint64>(offset)))
            return directory;
        const QByteArray bytes = device.read(static_cast<qint64>(directory.size));
        QList<QByteArray> names;
        qsizetype position = 0;
        for (quint64 i = 0; i < directory.entries; ++i) {
            // Each header is 46 fixed bytes followed by name, extra field and comment. With a
            // 9-byte name and nothing else, the next header is expected 55 bytes on. A claimed
            // count that is too high ends here, once the bytes run out.
            if (position + 46 > bytes.size() || u32_at(bytes, position) != 0x02014b50)
                return directory;
            const quint32 name_length = u16_at(bytes, position + 28);
            const quint32 extra_length = u16_at(bytes, position + 30);
            const quint32 comment_length = u16_at(bytes, position + 32);
            if (position + 46 + name_length > bytes.size())
                return directory;
            names.append(bytes.mid(position + 46, name_length));
            position += 46 + name_length + extra_length + comment_length;
        }
        // Handed over only when every header was read: inspect() matches names to entries by
        // index, and a partial list would be of no use as a record of the whole directory.
        directory.names = std::move(names);
        return directory;
    }
    return directory;
}

// Refuses what the end record alone shows to be too big.
std::optional<Report> refuse_by_directory(const Directory& directory, const Limits& limits) {
    // Not a verdict: libzip gets to open the file and its error decides what is reported.
    if (!directory.found)
        return std::nullopt;
    if (directory.entries > static_cast<quint64>(limits.max_entries))
        return failure(Problem::TooLarge, QStringLiteral("%1 entries, more than the %2 a backup may hold")
                                              .arg(directory.entries)
                                              .arg(limits.max_entries));
    if (directory.size > MAX_DIRECTORY_BYTES)
        return failure(
            Problem::TooLarge,
            QStringLiteral("its list of entries takes %1 bytes, more than any save needs").arg(directory.size));
    return std::nullopt;
}

// Reads one entry whole, never past its stated size, into the sink (if any).
Report stream_entry(zip_t* archive, const Entry& entry, const Sink* sink) {
    FileHandle file(zip_fopen_index(archive, static_cast<zip_uint64_t>(entry.index), 0));
    if (!file)
        return failure(
            Problem::Damaged,
            QStringLiteral("entry %1 cannot be read: %2").arg(entry.name, QString::fromUtf8(zip_strerror(archive))));
    // Asked only once the entry is open, so a sink never begins one that libzip cannot open. Each
    // of the sink's callbacks may be left unset.
    if (sink && sink->begin && !sink->begin(entry))
        return failure(Problem::WriteFailed, QStringLiteral("cannot write %1").arg(entry.name));
    std::array<char, CHUNK> buffer{};
    qint64 total = 0;
    // An entry of 100,000 bytes is asked for as 65,536, then 34,465, of which 34,464 arrive, then
    // 1, which gives 0 and ends the loop. As total never passes entry.size here, wanted is at
    // least 1, even for an empty entry. Reading up to the end also lets libzip compare the
    // checksum, which is why entries are read even without a sink.
    while (true) {
        // One byte more than the entry claims is enough to catch a liar.
        const qint64 wanted = std::min<qint64>(CHUNK, entry.size - total + 1);
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), static_cast<zip_uint64_t>(wanted));
        if (got < 0)
            return failure(Problem::Damaged, QStringLiteral("entry %1 is corrupt: %2")
                                                 .arg(entry.name, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (got == 0)
            break;
        total += got;
        // Tested before the write, so the sink never receives more bytes than the entry states.
        if (total > entry.size)
            return failure(Problem::Damaged, QStringLiteral("entry %1 holds more than it claims").arg(entry.name));
        if (sink && sink->write && !sink->write(buffer.data(), got))
            return failure(Problem::WriteFailed, QStringLiteral("cannot write %1").arg(entry.name));
    }
    // Only a shortfall can remain here. The sink's end is called for complete entries alone; after
    // any failure past begin, the sink is left with an unfinished one.
    if (total != entry.size)
        return failure(Problem::Damaged, QStringLiteral("entry %1 is shorter than it claims").arg(entry.name));
    if (sink && sink->end && !sink->end())
        return failure(Problem::WriteFailed, QStringLiteral("cannot write %1").arg(entry.name));
    return {};
}

// Works in passes: classify every entry and add up the sizes, look for clashes between files and
// folders, require save_info, and only then stream. Moving the streaming earlier would let a sink
// receive parts of an archive that is refused for its names or sizes.
Report inspect(zip_t* archive, const QList<QByteArray>& raw_names, const Limits& limits, const Sink* sink) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return failure(Problem::Damaged, QStringLiteral("the list of entries cannot be read"));
    // Tested again on libzip's own count, since the end record may not have been found beforehand.
    if (count > limits.max_entries)
        return failure(
            Problem::TooLarge,
            QStringLiteral("%1 entries, more than the %2 a backup may hold").arg(count).arg(limits.max_entries));
    Report report;
    QSet<QByteArray> seen;
    qint64 total = 0;
    bool has_save_info = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The raw flag gives the name as stored, without a guess at its encoding, so that
        // unsafe_name_reason() can judge the actual bytes.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0 || !stat.name)
            return failure(Problem::Damaged, QStringLiteral("entry %1 cannot be read").arg(i));
        QByteArray raw(stat.name);
        // libzip shows a NUL inside a name as something else; the stored
        // bytes tell.
        if (i < raw_names.size() && raw_names[i].contains('\0'))
            raw = raw_names[i];
        if (seen.contains(raw))
            return failure(Problem::Damaged, QStringLiteral("the name %1 appears twice").arg(entry_label(raw)));
        // Recorded before any skipping, so a repeated name refuses the archive even if both
        // entries would have been skipped.
        seen.insert(raw);

        const QString label = entry_label(raw);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
        // Archives made on Unix keep the file mode in the upper 16 bits: mode 0100644 is masked to
        // 0100000, a regular file, and a symbolic link's 0120777 to 0120000. Other systems give 0,
        // meaning no type is known.
        const zip_uint32_t type = system == ZIP_OPSYS_UNIX ? (attributes >> 16) & UNIX_TYPE_MASK : 0;
        if (raw.endsWith('/') || type == UNIX_DIRECTORY) {
            report.skipped.append(QStringLiteral("WARNING: backup entry %1 is a directory; skipped").arg(label));
            // The closing slash is cut off first, because "a/" would otherwise split into "a" and
            // an empty part and be called unsafe.
            if (unsafe_name_reason(raw.endsWith('/') ? raw.chopped(1) : raw).isEmpty())
                report.directories.append(QString::fromUtf8(raw));
            continue;
        }
        // Type 0 passes as a file, or archives made outside Unix would lose all their entries.
        if (type != 0 && type != UNIX_REGULAR) {
            report.skipped.append(
                QStringLiteral("WARNING: backup entry %1 is a link or a device, not a file; skipped").arg(label));
            continue;
        }
        const QString unsafe = unsafe_name_reason(raw);
        if (!unsafe.isEmpty()) {
            report.skipped.append(QStringLiteral("WARNING: backup entry %1 %2; skipped").arg(label, unsafe));
            continue;
        }
        const QString name = QString::fromUtf8(raw);
        if (name != SAVE_INFO && !name.startsWith(SAVE_TREE)) {
            report.skipped.append(QStringLiteral("WARNING: backup entry %1 is not part of a save; skipped").arg(label));
            continue;
        }
        // Both sizes are needed: the limits below and the reading in stream_entry() rest on them.
        if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
            return failure(Problem::Damaged, QStringLiteral("entry %1 has no size").arg(label));
        // The stated sizes are unsigned 64-bit numbers. Capped at 2^62 they stay positive as
        // qint64; a claim of 2^63 would otherwise turn negative and pass under the limits.
        const auto size = static_cast<qint64>(std::min<zip_uint64_t>(stat.size, zip_uint64_t(1) << 62));
        const auto packed = static_cast<qint64>(std::min<zip_uint64_t>(stat.comp_size, zip_uint64_t(1) << 62));
        if (size > limits.max_total_bytes || total + size > limits.max_total_bytes)
            return failure(Problem::TooLarge, QStringLiteral("it would unpack to more than %1 bytes (at entry %2)")
                                                  .arg(limits.max_total_bytes)
                                                  .arg(label));
        // With a max_ratio of 100, say, 1,000 packed bytes may state up to 100,000. Entries up to
        // the floor are exempt, as small repetitive files can shrink a lot. Counting at least 1
        // packed byte keeps the limit above zero.
        if (size > limits.ratio_floor_bytes &&
            static_cast<double>(size) > limits.max_ratio * std::max<qint64>(packed, 1))
            return failure(Problem::TooLarge,
                           QStringLiteral("entry %1 is compressed beyond what a save can be (%2 bytes from %3)")
                               .arg(label)
                               .arg(size)
                               .arg(packed));
        // Adds up claims, not bytes read. The total still bounds what is unpacked, because
        // stream_entry() holds each entry to its claim.
        total += size;
        if (name == SAVE_INFO)
            has_save_info = true;
        // The archive's own index is kept, since skipped entries make positions in this list
        // differ from it.
        report.entries.append({i, name, size});
    }
    // "a" as a file and "a/b" below it cannot both be unpacked.
    QSet<QString> folders;
    // Collects every parent: "a/b/c" gives "a" and "a/b". The comparison needs a second loop
    // because a file may be listed before or after the entries below it.
    for (const Entry& entry : report.entries)
        for (qsizetype slash = entry.name.indexOf(QLatin1Char('/')); slash > 0;
             slash = entry.name.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(entry.name.left(slash));
    for (const Entry& entry : report.entries)
        if (folders.contains(entry.name))
            return failure(Problem::Damaged, QStringLiteral("%1 is both a file and a folder").arg(entry.name));
    if (!has_save_info)
        return failure(Problem::NotABackup, report.entries.isEmpty() ? QStringLiteral("it holds nothing of a save")
                                                                     : QStringLiteral("it has no save_info entry"));
    for (const Entry& entry : report.entries) {
        Report streamed = stream_entry(archive, entry, sink);
        if (!streamed.ok())
            return streamed;
    }
    return report;
}

// A file that begins like a ZIP but cannot be opened as one was cut short or
// broken on the way; anything else was never a backup.
bool looks_like_zip(const QByteArray& head) {
    return head.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

// With a ZIP's first bytes present, every code counts as damage: a download cut short lacks its
// end record and gives ZIP_ER_NOZIP, yet it was a backup once.
Report open_failure(int code, bool zip_head) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied before zip_error_fini(), because the text belongs to the error object.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    if (!zip_head && (code == ZIP_ER_NOZIP || code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ))
        return failure(Problem::NotABackup, QStringLiteral("it is not a ZIP archive (%1)").arg(text));
    return failure(Problem::Damaged, QStringLiteral("the archive cannot be opened (%1)").arg(text));
}

}  // namespace

// Returns an empty string for an acceptable name, otherwise words that continue "backup entry X
// ..." in the warning. It judges the form of the name only; whether it belongs to a save is tested
// in inspect().
QString unsafe_name_reason(const QByteArray& raw) {
    if (raw.isEmpty())
        return QStringLiteral("has no name");
    if (raw.contains('\0'))
        return QStringLiteral("holds a NUL character");
    if (raw.contains('\\'))
        return QStringLiteral("holds a backslash");
    // The second test catches drive letters, as in "C:x", which Windows does not take as relative
    // to the target folder.
    if (raw.startsWith('/') || (raw.size() >= 2 && raw[1] == ':'))
        return QStringLiteral("is an absolute path");
    for (const QByteArray& part : raw.split('/')) {
        if (part == "..")
            return QStringLiteral("climbs out with ..");
        if (part.isEmpty() || part == ".")
            return QStringLiteral("has an empty or \".\" part");
    }
    // Invalid bytes become replacement characters and do not survive the way back. Without this
    // test, names that differ as bytes could turn into the same QString after the duplicate check.
    if (QString::fromUtf8(raw).toUtf8() != raw)
        return QStringLiteral("is not UTF-8");
    return {};
}

Report inspect_file(const QString& path, const Limits& limits, const Sink* sink) {
    const QFileInfo info(path);
    if (!info.isFile())
        return failure(Problem::NotABackup, QStringLiteral("no file is there"));
    if (info.size() == 0)
        return failure(Problem::NotABackup, QStringLiteral("the file is empty"));
    Directory directory;
    bool zip_head = false;
    {
        // The block closes this handle before libzip opens the path for itself.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return failure(Problem::NotABackup, QStringLiteral("it cannot be read: ") + file.errorString());
        zip_head = looks_like_zip(file.peek(4));
        directory = read_directory(file);
    }
    if (auto refused = refuse_by_directory(directory, limits))
        return *refused;
    int code = 0;
    // ZIP_CHECKCONS makes libzip run extra consistency checks on the archive and fail the open if
    // they do not hold.
    ZipHandle archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive)
        return open_failure(code, zip_head);
    return inspect(archive.get(), directory.names, limits, sink);
}

Report inspect_bytes(const QByteArray& bytes, const Limits& limits, const Sink* sink) {
    if (bytes.isEmpty())
        return failure(Problem::NotABackup, QStringLiteral("the file is empty"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const Directory directory = read_directory(buffer);
    if (auto refused = refuse_by_directory(directory, limits))
        return *refused;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the memory with the caller: libzip reads straight from bytes, which must stay
    // unchanged until the archive is closed at the return.
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return failure(Problem::Damaged, QStringLiteral("out of memory"));
    }
    ZipHandle archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        // An archive that opened owns the source, but after a failed open it is still ours to
        // free. The code is taken out before the error object is cleared.
        const int code = zip_error_code_zip(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        return open_failure(code, looks_like_zip(bytes));
    }
    zip_error_fini(&error);
    return inspect(archive.get(), directory.names, limits, sink);
}

}  // namespace archive
