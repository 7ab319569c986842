// Writes a save with one long chat over a packaged script, for the memory and
// start-up measurements of the real game (bench/chat_rss.sh).
// Usage: long_chat ASSET_ROOT USER_DATA_DIR CHAT SCRIPT ENTRIES
#include <QCoreApplication>

#include <cstdio>
#include <vector>

#include "long_chat_writer.h"
#include "platform/log.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: long_chat ASSET_ROOT USER_DATA_DIR CHAT SCRIPT ENTRIES\n");
        return 2;
    }
    platform::paths::set_asset_root(args[1]);
    platform::paths::set_user_data_root(args[2]);
    const QString script_path = args[4];
    const int entries = args[5].toInt();

    const std::vector<dialogue::LineRecord> lines = bench::lines_in_order(script_path);
    if (lines.empty()) {
        std::fprintf(stderr, "no lines in %s\n", qPrintable(script_path));
        return 1;
    }

    platform::log::Capture quiet;
    return bench::write_long_chat(lines, args[3], script_path, entries) ? 0 : 1;
}
