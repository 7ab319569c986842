/*
 * Measures the gallery's unlocking and its grouping by character on thousands of generated
 * records, and a scan of a generated tree of dialogue scripts for the media they name. The gallery
 * benchmarks put the records straight into the gallery's state instead of unlocking them one by
 * one, so the setup stays out of what is timed. Those that unlock, and the scan, work in a
 * temporary directory of their own.
 */
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/gallery/gallery_global.h"
#include "core/gallery/unlockable_images_counter.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

const QStringList CHARACTERS = {"tutorial",
                                "cathryn",
                                "lilith",
                                "naomi",
                                "polly",
                                "rachel",
                                "amber",
                                "mabel",
                                "alice",
                                "anna",
                                "rachel's_bull",
                                "group_polly's_lamp_chat",
                                "rosedrop-juniper",
                                "rosedrop-sienna",
                                "rosedrop-odette"};

// Each number gives its own path, so two records name the same medium exactly when their numbers
// are equal.
QString media_path(int i) {
    return QStringLiteral("asset://assets/images/Media%1.jpg").arg(i);
}

// A gallery as a long game leaves it: `count` records over every character,
// unlocked one second apart in shuffled order.
GalleryGlobal::Records records(int count) {
    GalleryGlobal::Records list;
    list.reserve(count);
    // The factor 7919 is prime, so unless count is a multiple of it the remainders are all
    // different and each record gets its own second. With 5000 records, record 1 lands at offset
    // 2919 and record 2 at 838, so list order is not time order. The product is an int, which
    // holds for counts up to about 271,000.
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"filepath", media_path(i)},
                                {"character", CHARACTERS[i % CHARACTERS.size()]},
                                {"type", i % 3},
                                {"timestamp", 1.7e9 + (i * 7919) % count}});
    return list;
}

void BM_GalleryUnlockIntoAndSave(benchmark::State& state) {
    QTemporaryDir dir;
    platform::paths::set_user_data_root(dir.path());
    GalleryGlobal gallery({}, 0);
    gallery.state() = records(static_cast<int>(state.range(0)));
    // The records use the numbers 0 to count - 1, so counting on from count gives a path the
    // gallery has not seen at every unlock.
    int next = static_cast<int>(state.range(0));
    for (auto _ : state) {
        gallery.unlock_media(media_path(next++), "rachel", GalleryMediaType::IMAGE);
        state.PauseTiming();
        // Takes one record off for the one just unlocked, outside the timing, so that the list
        // stays at its starting size however many iterations are run.
        gallery.state().removeFirst();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GalleryUnlockIntoAndSave)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_GalleryRepeatUnlock(benchmark::State& state) {
    QTemporaryDir dir;
    platform::paths::set_user_data_root(dir.path());
    GalleryGlobal gallery({}, 0);
    gallery.state() = records(static_cast<int>(state.range(0)));
    // Number 1234 is among the records only when there are more than 1234 of them. With a smaller
    // argument the first call would be a new unlock instead of a repeat.
    for (auto _ : state)
        gallery.unlock_media(media_path(1234), "rachel", GalleryMediaType::IMAGE);
}
BENCHMARK(BM_GalleryRepeatUnlock)->Arg(5000);

void BM_GalleryMediaByCharacter(benchmark::State& state) {
    GalleryGlobal gallery({}, 0);
    const GalleryGlobal::Records shuffled = records(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        gallery.state() = shuffled;  // every call sorts from the unlock order again
        state.ResumeTiming();
        benchmark::DoNotOptimize(gallery.get_media_by_character());
    }
}
BENCHMARK(BM_GalleryMediaByCharacter)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_GalleryMediaByCharacterSorted(benchmark::State& state) {
    GalleryGlobal gallery({}, 0);
    gallery.state() = records(static_cast<int>(state.range(0)));
    // The result is dropped because the call is made for the order it leaves in the gallery. The
    // timed calls then find the records already sorted, unlike in BM_GalleryMediaByCharacter,
    // which puts the shuffled list back each time.
    gallery.get_media_as_list();
    for (auto _ : state)
        benchmark::DoNotOptimize(gallery.get_media_by_character());
}
BENCHMARK(BM_GalleryMediaByCharacterSorted)->Arg(5000)->Unit(benchmark::kMicrosecond);

// 200 chapters of 120 lines each, one in six naming a medium, some with quotes,
// comments and no-unlock prefixes, as writers mix them.
void BM_CatalogueScan(benchmark::State& state) {
    QTemporaryDir dir;
    const QString dialogue = dir.filePath("assets/dialogue/");
    // Creates the dialogue directory along with its subdirectory, as files go into both.
    QDir().mkpath(dialogue + "extra");
    int medium = 0;
    for (int file = 0; file < state.range(0); ++file) {
        const QString character = CHARACTERS[file % CHARACTERS.size()];
        QByteArray text;
        for (int line = 0; line < 120; ++line) {
            switch (line % 6) {
                case 0:
                    // medium runs on across files, so these paths never repeat: 20 per file, or
                    // 4,000 for 200 files.
                    text += QStringLiteral("%1: img: \"asset://assets/images/M%2.jpg\"\n")
                                .arg(character)
                                .arg(medium++)
                                .toUtf8();
                    break;
                case 1:
                    text += "# a writer's note: img: asset://assets/images/Old.jpg\n";
                    break;
                case 2:
                    // Numbered by line (2, 8, up to 116), so every file names the same 20 paths,
                    // in contrast to the running number above.
                    text += QStringLiteral("%1: img-no-unlock: asset://assets/images/N%2.jpg\n")
                                .arg(character)
                                .arg(line)
                                .toUtf8();
                    break;
                default:
                    text += QStringLiteral("%1: Hey, how was your day? It has been a while since we talked.\n")
                                .arg(character)
                                .toUtf8();
            }
        }
        // Every fourth file goes one level deeper, 50 of 200, so the tree is not flat. The file
        // number in the name keeps chapters of the same character apart.
        const QString sub = file % 4 == 0 ? QStringLiteral("extra/") : QString();
        platform::write_file_atomic(dialogue + sub + QStringLiteral("%1_chapter_%2.dialogue").arg(character).arg(file),
                                    text);
    }
    UnlockableImagesCounter counter(dir.path(), CHARACTERS, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(counter.scan());
    // This further scan runs after the loop and is not timed; it only supplies the total for the
    // report.
    state.counters["paths"] = static_cast<double>(counter.scan().total);
}
BENCHMARK(BM_CatalogueScan)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Lives until main returns and so spans all the benchmarks, which is why none of them holds a
    // capture of its own.
    platform::log::Capture quiet;
    return bench::run<QCoreApplication>(argc, argv);
}
