// A backup is any file a player picks, so any bytes at all must be checked
// without a crash, a hang or a sanitizer report: either refused with a reason
// or accepted with only safe entry names, each streamed no further than the
// size it claims and never past the bound.
// Seeds: backups written by the game (zel-save backup) and the archives of
// tests/core/save; a handful is enough, libFuzzer mutates the rest.
#include <QByteArray>
#include <QString>

#include "archive/backup_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    archive::Limits limits;
    // Small bounds make the fuzzer reach the limit checks within its memory.
    limits.max_total_bytes = 8 << 20;
    limits.ratio_floor_bytes = 64 << 10;
    limits.max_entries = 2000;
    qint64 streamed = 0;
    qint64 entry_size = 0;
    qint64 entry_seen = 0;
    archive::Sink sink;
    sink.begin = [&](const archive::Entry& entry) {
        if (!archive::unsafe_name_reason(entry.name.toUtf8()).isEmpty())
            __builtin_trap();  // an unsafe name must never reach the writer
        entry_size = entry.size;
        entry_seen = 0;
        return true;
    };
    sink.write = [&](const char*, qint64 chunk) {
        entry_seen += chunk;
        streamed += chunk;
        if (entry_seen > entry_size || streamed > limits.max_total_bytes)
            __builtin_trap();  // nothing is inflated past what was allowed
        return true;
    };
    sink.end = [] { return true; };
    const archive::Report report = archive::inspect_bytes(bytes, limits, &sink);
    if (!report.ok() && report.detail.isEmpty())
        __builtin_trap();  // a refusal always says why
    return 0;
}
