// The save of a long-time player, 50 chats of 2,000 history entries each
// (about 25 MB), written into a backup and restored through the staged swap,
// next to the system's zip and unzip of the same tree in the same run. Each
// benchmark reports, as "peak_rss_above_start_mib", how far the process's
// peak resident memory rose above where it stood before the operation.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

#include "core/chat_app/chat_data.h"
#include "core/save/backup_manager.h"
#include "platform/paths.h"

namespace {

constexpr int CHATS = 50;
constexpr int ENTRIES = 2000;

const char* const WORDS[] = {"the",    "cat",      "was",   "asleep", "in",    "greenhouse", "tomatoes",
                             "coffee", "tomorrow", "sorry", "thank",  "you",   "so",         "much",
                             "lamp",   "stripes",  "moon",  "tide",   "pools", "Biscuit",    "Sunday",
                             "park",   "scarf",    "heart", "night",  "walk",  "bring",      "gloves"};

// Four to seventeen words, as bounded(14) answers 0 to 13.
QString sentence(QRandomGenerator& random) {
    QStringList words;
    const int count = 4 + static_cast<int>(random.bounded(14));
    for (int i = 0; i < count; ++i)
        words << QLatin1String(WORDS[random.bounded(static_cast<int>(std::size(WORDS)))]);
    return words.join(QLatin1Char(' '));
}

// Built once for the whole run; the benchmarks only read it (or restore it).
struct Save {
    QTemporaryDir root;
    // Archives and unpacked copies go here, apart from the save, so that no archive ends up inside
    // the tree being packed.
    QTemporaryDir out;
    qint64 bytes = 0;
    Save() {
        platform::paths::set_user_data_root(root.path());
        // A fixed seed gives the same text in each run, which keeps the sizes and times
        // comparable.
        QRandomGenerator random(12);
        QFile info(root.filePath("save_info"));
        info.open(QIODevice::WriteOnly);
        info.write("{\n\t\"version\": \"17\"\n}");
        info.close();
        for (int c = 0; c < CHATS; ++c) {
            ChatData chat;
            chat.chat_name = QStringLiteral("chat%1").arg(c);
            chat.dialogue_file = QStringLiteral("asset://assets/dialogue/chat%1_chapter_1.dialogue").arg(c);
            for (int e = 0; e < ENTRIES; ++e) {
                // Each entry's next_id is the current_id of the one after it: entry 0 has "0" and
                // "63z" (7919 in base 36), and entry 1 starts at "63z". The ids within a chat
                // don't repeat, since 100003 is prime and larger than the number of entries.
                chat.current_id = QString::number(e * 7919 % 100003, 36);
                chat.next_id = QString::number((e + 1) * 7919 % 100003, 36);
                chat.append_message(e % 3 == 0 ? ChatData::MSG_PLAYER : ChatData::MSG_CHARACTER, sentence(random));
            }
            chat.save_to_file();
        }
        // Only the files directly in this folder are summed, so save_mb leaves out save_info.
        const QDir messenger(root.filePath("virtualphone/messenger"));
        for (const QFileInfo& file : messenger.entryInfoList(QDir::Files))
            bytes += file.size();
    }
    QString archive() const { return out.filePath("save.zelbckp"); }
};

// Built on the first call. The benchmarks call it before their loops, and before the peak is
// reset, so neither the times nor the memory figures include building the save.
Save& save() {
    static Save instance;
    return instance;
}

// Takes the number from a line such as "VmHWM:   61440 kB", here 61440. Answers 0 when the file
// can't be opened or has no such field.
qint64 status_kib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Resets the peak to the present (Linux 4.0+) and answers where it stands.
qint64 start_peak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // If the reset can't be made, the old peak stands and the figure also takes in memory used
    // before the operation.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return status_kib("VmRSS:");
}

// With 51200 KiB at the start and a peak of 61440 KiB this reports 10 MiB. The peak is the highest
// of all the iterations, not an average. The save's size is in millions of bytes, not MiB.
void report_peak(benchmark::State& state, qint64 started_kib) {
    state.counters["peak_rss_above_start_mib"] = static_cast<double>(status_kib("VmHWM:") - started_kib) / 1024.0;
    state.counters["save_mb"] = static_cast<double>(save().bytes) / 1e6;
}

bool run_program(const QString& program, const QStringList& arguments, const QString& dir) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(program, arguments);
    // Waits without a time limit. A program that can't be started makes the wait fail, and a crash
    // or a non-zero exit code counts as failure too.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void BM_CreateBackupZip(benchmark::State& state) {
    Save& s = save();
    const qint64 started = start_peak();
    for (auto _ : state)
        if (!BackupManager().create_backup_zip(s.archive()).ok())
            state.SkipWithError("backup failed");
    report_peak(state, started);
}

void BM_SystemZip(benchmark::State& state) {
    Save& s = save();
    const QString target = s.out.filePath("system.zip");
    for (auto _ : state) {
        // zip updates an archive that already exists, so the last one is removed to make each
        // iteration pack from nothing. No peak is reported here: zip runs as a process of its own,
        // and its memory doesn't show in this one's status.
        QFile::remove(target);
        if (!run_program("zip", {"-q", "-r", target, "save_info", "virtualphone"}, s.root.path()))
            state.SkipWithError("zip is missing or failed");
    }
}

void BM_StagedRestore(benchmark::State& state) {
    Save& s = save();
    // The archive is normally left by BM_CreateBackupZip. When a filter runs this benchmark alone,
    // it is made here, before the peak is reset, so that making it isn't measured as part of the
    // restore.
    if (!QFile::exists(s.archive()))
        BackupManager().create_backup_zip(s.archive());
    const qint64 started = start_peak();
    for (auto _ : state)
        if (!BackupManager().load_backup_zip(s.archive()).ok())
            state.SkipWithError("restore failed");
    report_peak(state, started);
}

void BM_SystemUnzip(benchmark::State& state) {
    Save& s = save();
    if (!QFile::exists(s.archive()))
        BackupManager().create_backup_zip(s.archive());
    const QString target = s.out.filePath("unzipped");
    for (auto _ : state) {
        // Each iteration unpacks into a folder that isn't there yet, so later ones do the same
        // work as the first. The removal is timed along with it.
        QDir(target).removeRecursively();
        if (!run_program("unzip", {"-q", "-o", s.archive(), "-d", target}, s.out.path()))
            state.SkipWithError("unzip is missing or failed");
    }
}

}  // namespace

// Benchmarks run in the order they are registered, so the backup comes first and leaves its
// archive for the two that unpack it. The fixed five iterations give each side the same amount of
// work.
BENCHMARK(BM_CreateBackupZip)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SystemZip)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StagedRestore)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SystemUnzip)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    return bench::run<QCoreApplication>(argc, argv);
}
