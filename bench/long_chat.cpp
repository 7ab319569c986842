// Writes a save with one long chat for the memory and start-up measurements
// of the real game (bench/chat_rss.sh): the chat's entries cycle through the
// lines of a packaged script, so opening it checks its last bubbles for real,
// and every fourth entry is a variable change.
// Usage: long_chat ASSET_ROOT USER_DATA_DIR CHAT SCRIPT ENTRIES
#include <QCoreApplication>

#include <cstdio>
#include <vector>

#include "core/chat_app/chat_data.h"
#include "core/dialogue_resources.h"
#include "dialogue/dialogue.h"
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

    const dialogue::ScriptPtr script = core::dialogue_resources::load_now(script_path);
    dialogue::DialogueRuntime runtime;
    std::vector<dialogue::LineRecord> lines;
    auto line = runtime.line_at(script, dialogue::NULL_LINE_ID, {});
    while (line && !line->id.isEmpty() && line->responses.isEmpty()) {
        lines.push_back(*line);
        std::optional<dialogue::LineRecord> next;
        runtime.next_line(script, line->next_id, {}, dialogue::Mode::SKIP_MUTATIONS,
                          [&](std::optional<dialogue::LineRecord> r) { next = std::move(r); });
        line = std::move(next);
    }
    if (lines.empty()) {
        std::fprintf(stderr, "no lines in %s\n", qPrintable(script_path));
        return 1;
    }

    platform::log::Capture quiet;
    ChatData chat;
    chat.chat_name = args[3];
    chat.dialogue_file = script_path;
    chat.history.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        if (i % 4 == 3) {
            chat.set_data("counter", i);
            continue;
        }
        const dialogue::LineRecord& l = lines[static_cast<size_t>(i) % lines.size()];
        chat.current_id = l.id;
        chat.next_id = l.next_id;
        chat.append_message(l.character == "Player" ? ChatData::MSG_PLAYER : ChatData::MSG_CHARACTER,
                            l.translation_key);
    }
    return chat.save_to_file() ? 0 : 1;
}
