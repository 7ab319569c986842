/*
 * Times parsing a translation catalogue from memory, loading it from disk, looking texts up in it,
 * and loading a whole set of languages. All four feed on generated_catalogue(), which produces the
 * same text for the same count and locale, so no packaged translation is needed. Input is
 * generated and files are written before the timed loops.
 */
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/locale/util_locale.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "platform/translation_server.h"

namespace {

// A catalogue shaped like the exported ones: references, speaker comments,
// a context on every fifth entry, a multi-line text on every seventh.
QByteArray generated_catalogue(int entries, const QByteArray& locale = "fr") {
    QByteArray text =
        "msgid \"\"\nmsgstr \"\"\n\"Language: " + locale + "\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    // Entry 0 has both a context and a multi-line text, as does every 35th entry after it; entry 5
    // has only the context and entry 7 only the multi-line text. The references cycle through
    // chapters 0 to 11.
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "\n#: asset://assets/dialogue/chapter" + QByteArray::number(i % 12) + ".dlg:" + n + "\n";
        text += "#. Rachel\n";
        if (i % 5 == 0)
            text += "msgctxt \"chat_rachel\"\n";
        if (i % 7 == 0) {
            // An empty msgid followed by quoted lines is how PO files split a long text; the
            // pieces join into one string. The doubled escapes leave \" and \n in the catalogue
            // for the parser to decode.
            text += "msgid \"\"\n\"Line " + n + " of the chat, \\\"quoted\\\" and long enough\\n\"\n\"to wrap.\"\n";
            text += "msgstr \"\"\n\"Ligne " + n +
                    " de la discussion, \\\"citée\\\" et assez longue\\n\"\n\"pour passer.\"\n";
        } else {
            text += "msgid \"Line " + n + " of the chat, with a few words in it\"\n";
            text += "msgstr \"Ligne " + n + " de la discussion, avec quelques mots\"\n";
        }
    }
    return text;
}

void BM_ParseCatalogue(benchmark::State& state) {
    const QByteArray text = generated_catalogue(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::PoCatalogue::parse(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseCatalogue)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_LoadCatalogueFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("game_fr.po");
    // Written once, so the loop covers reading and parsing but not generating.
    platform::write_file_atomic(path, generated_catalogue(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::PoCatalogue::load(path));
}
BENCHMARK(BM_LoadCatalogueFile)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_Translate(benchmark::State& state) {
    platform::TranslationServer server("fr");
    server.add_translation(platform::PoCatalogue::parse(generated_catalogue(5000)));
    // Must match a generated msgid exactly. 4321 is divisible by neither 5 nor 7, so that entry
    // has no context and takes the single-line form; changing the number to 4320 would pick an
    // entry with a context.
    const QString hit = QStringLiteral("Line 4321 of the chat, with a few words in it");
    const QString miss = QStringLiteral("A line nobody translated");
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.translate(hit));
        benchmark::DoNotOptimize(server.translate(miss, QStringLiteral("chat_rachel")));
    }
    // Each pass makes two lookups, one found and one missing, so the rate is an average over both.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_Translate);

// What the start screen and the picker pay: every packaged language and a few
// players' catalogues on disk, one language loaded.
void BM_LoadTranslationFiles(benchmark::State& state) {
    // This is the size of each file, not the total across languages.
    const int entries = static_cast<int>(state.range(0));
    QTemporaryDir user;
    QTemporaryDir assets;
    platform::paths::set_user_data_root(user.path());
    platform::paths::set_asset_root(assets.path());
    // The locale goes into both the file name and the Language header, so the two agree.
    for (const QString& locale : util_locale::AVAILABLE_LOCALES)
        platform::write_file_atomic(assets.filePath("assets/localization_export/dialogue_" + locale + ".po"),
                                    generated_catalogue(entries, locale.toUtf8()));
    for (const char* locale : {"de", "nl", "pl", "fr", "sv"})
        platform::write_file_atomic(user.filePath(QStringLiteral("custom_translations/mine_%1.po").arg(locale)),
                                    generated_catalogue(entries, locale));
    // One server serves the whole run, so iterations after the first load French into a server
    // that has already been through a load.
    platform::TranslationServer server("en");
    platform::log::Capture quiet;
    for (auto _ : state) {
        util_locale::load_translation_files("fr", server);
        benchmark::DoNotOptimize(util_locale::get_available_locales());
    }
}
BENCHMARK(BM_LoadTranslationFiles)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QCoreApplication>(argc, argv);
}
