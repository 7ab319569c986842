/*
 * Splits a PO file at its blank lines into a header and raw blocks, and joins them the same way on
 * save. load_file records the path that save_file later writes to.
 */
#include "core/locale/po_file.h"

#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

QString on_disk(const QString& path) {
    // An asset path may resolve to nothing; both callers treat the empty result as a failure.
    return platform::paths::is_asset_path(path) ? platform::paths::resolve_asset(path) : path;
}

const QString BLOCK_SEPARATOR = QStringLiteral("\n\n");

}  // namespace

void POFile::load_file(const QString& path) {
    file_path = path;
    QByteArray bytes;
    const QString readable = on_disk(path);
    if (readable.isEmpty() || !platform::read_file(readable, &bytes))
        bytes.clear();
    QStringList blocks = QString::fromUtf8(bytes).split(BLOCK_SEPARATOR);
    // Splitting yields at least one piece even for empty text, so there is always a header to
    // take. A header h followed by blocks a and b leaves a and b to the loop.
    header = blocks.takeFirst();
    for (QString& block : blocks) {
        if (!block.contains(QLatin1String("#~ msgid")))
            entries.append(std::move(block));
    }
}

void POFile::save_file() const {
    if (entries.isEmpty())
        return;
    QString text = header;
    for (const QString& entry : entries)
        text += BLOCK_SEPARATOR + entry;
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const QString writable = on_disk(file_path);
    if (writable.isEmpty() || !platform::write_file_atomic(writable, text.toUtf8()))
        platform::log::write(platform::log::Stream::Err,
                             QStringLiteral("Failed to save translations to: ") + file_path);
}

int POFile::get_fuzzy_count() const {
    int count = 0;
    for (const QString& entry : entries) {
        // Counts entries, not flags, and leaves the header out.
        if (entry.contains(QLatin1String("#, fuzzy")))
            ++count;
    }
    return count;
}
