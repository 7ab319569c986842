// A long saved chat for the benchmarks and bench/chat_rss.sh: its entries cycle
// through the lines a script says from its start, so opening it checks its
// last bubbles for real, and every fourth entry is a variable change, which
// makes no bubble.
#pragma once

#include <optional>
#include <vector>

#include "core/chat_app/chat_data.h"
#include "core/dialogue_resources.h"
#include "dialogue/dialogue.h"

namespace bench {

// The lines `script_path` says one after another from its start, up to its
// first choice.
inline std::vector<dialogue::LineRecord> lines_in_order(const QString& script_path) {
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
    return lines;
}

inline bool write_long_chat(const std::vector<dialogue::LineRecord>& lines, const QString& name,
                            const QString& script_path, int entries) {
    ChatData chat;
    chat.chat_name = name;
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
    return chat.save_to_file();
}

}  // namespace bench
