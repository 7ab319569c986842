/*
 * Works out what the contacts screen shows of a chat, from its saved history and its scripts,
 * without playing a line. One part walks the history backwards to the newest bubble and checks it
 * against its script, falling back to the recorded key when the two disagree. Another follows node
 * indices through a script to count the lines ahead, stopping where the outcome depends on the
 * player or on state. The functions that start from saved chats load them, pass the result to
 * chat_activity::note_history() and share one script cache for the length of a call.
 */
#include "core/chat_app/chat_preview.h"

#include <QFileInfo>
#include <QHash>

#include "core/chat_app/chat_app_dm_rules.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_history.h"
#include "core/dialogue_resources.h"
#include "dialogue/parser.h"
#include "dialogue/records.h"
#include "platform/translation_server.h"

namespace core::chat_preview {
namespace {

// Far more lines than a chat sends in one go; past it a loop of lines
// without a choice is assumed and counting stops.
constexpr int MAX_WAITING_STEPS = 1000;

using Kind = dialogue::DialogueScript::Place::Kind;

bool is_message_type(int type) {
    return type == ChatData::MSG_SYSTEM || type == ChatData::MSG_PLAYER || type == ChatData::MSG_CHARACTER;
}

// What the script says at `id` for an entry of `type`; none when the script
// holds no such line or response there.
std::optional<chat_activity::LastMessage> from_script(const dialogue::DialogueScript& script, int type,
                                                      const QString& id) {
    // The indices in a place are range-checked before use, because nodes() and responses are
    // subscripted directly.
    const std::optional<dialogue::DialogueScript::Place> place = script.place(id);
    if (!place || place->node < 0 || place->node >= static_cast<int>(script.nodes().size()))
        return std::nullopt;
    const dialogue::Node& node = script.nodes()[static_cast<size_t>(place->node)];
    const dialogue::Said* said = nullptr;
    // The kind of place has to fit the kind of entry: a message whose id now names a response
    // gives none, and last_message() then uses the recorded key.
    if (type == ChatData::CHOICE) {
        if (place->kind != Kind::Response || place->response < 0 ||
            place->response >= static_cast<int>(node.responses.size()))
            return std::nullopt;
        said = &node.responses[static_cast<size_t>(place->response)];
    } else {
        if (place->kind != Kind::Line || node.kind != dialogue::Node::Kind::Line)
            return std::nullopt;
        said = &node;
    }
    const QString text = said->text.toString();
    return chat_activity::LastMessage{said->translation_key(text), text, said->speaker.get()};
}

}  // namespace

std::optional<chat_activity::LastMessage> last_message(const ChatHistory& history, const ScriptSource& scripts) {
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        const int type = history.type(i);
        // A chapter jump has a file too (its new script), so has_file() alone would not keep it
        // out; the type test does.
        if ((!is_message_type(type) && type != ChatData::CHOICE) || !history.has_file(i))
            continue;
        const QString saved_key = history.tr_key(i);
        // An empty ScriptSource is allowed: the script is then null and the entry is taken as
        // recorded.
        const dialogue::ScriptPtr script = scripts ? scripts(history.file(i)) : nullptr;
        if (script && !script->has_errors()) {
            const std::optional<chat_activity::LastMessage> said = from_script(*script, type, history.current_id(i));
            if (said && chat_app_dm_rules::saved_key_matches(*script, history.current_id(i), said->key, saved_key)) {
                // A response without a speaker is the player's choice only, no bubble.
                if (type == ChatData::CHOICE && said->speaker.isEmpty())
                    continue;
                // A time skip divides the messages; it is none of them.
                if (said->speaker == dialogue::TIME_SKIP_SPEAKER)
                    continue;
                return said;
            }
        }
        // With neither a matching script line nor a key there is nothing to show, so the search
        // goes on to the entry before.
        if (saved_key.isEmpty())
            continue;
        // The record holds no character name, so a character's message leaves the speaker empty.
        const QString speaker = type == ChatData::MSG_SYSTEM                               ? QStringLiteral("system")
                                : type == ChatData::MSG_PLAYER || type == ChatData::CHOICE ? QStringLiteral("player")
                                                                                           : QString();
        return chat_activity::LastMessage{saved_key, QString(), speaker};
    }
    return std::nullopt;
}

int waiting_lines(const dialogue::DialogueScript& script, const QString& next_id) {
    using Node = dialogue::Node;
    // END_LINE_ID keeps this value, so the loop below does not run and the count is 0.
    int pos = Node::END;
    if (next_id == dialogue::NULL_LINE_ID) {
        pos = script.start();
    } else if (next_id != dialogue::END_LINE_ID) {
        const std::optional<dialogue::DialogueScript::Place> place = script.place(next_id);
        if (!place)
            return 0;
        switch (place->kind) {
            case Kind::Line:
            case Kind::Choice:
                pos = place->node;
                break;
            case Kind::AfterLine:
                pos = script.after_line(place->node);
                break;
            case Kind::Response:
            case Kind::AfterResponse:
                pos = script.after_response(place->node, place->response);
                break;
        }
    }
    const auto& nodes = script.nodes();
    int count = 0;
    // Steps count nodes, not lines, so a cycle of gotos that never meets a text ends as well.
    for (int steps = 0; pos != Node::END && steps < MAX_WAITING_STEPS; ++steps) {
        const Node& n = nodes[static_cast<size_t>(pos)];
        switch (n.kind) {
            case Node::Kind::Line:
                // A line without text is walked over but not counted: "Hi", a Do, an empty line,
                // "Bye" and then a choice with responses give 2.
                if (!n.text.isEmpty())
                    ++count;
                // The waiting line is itself counted, and what follows it is held back: a plain
                // line, a waiting line and a third line give 2.
                if (!script.tag_value(pos, QStringLiteral("block-until")).isEmpty())
                    return count;
                pos = script.after_line(pos);
                break;
            case Node::Kind::Choice:
                if (!n.responses.empty())
                    return count;
                pos = n.next;
                break;
            case Node::Kind::Do:
                pos = n.next;
                break;
            case Node::Kind::Goto:
                pos = n.target_node;
                break;
            case Node::Kind::If:
            case Node::Kind::End:
                return count;
        }
    }
    return count;
}

QString shown_text(const chat_activity::Summary& summary) {
    if (summary.last_key.isEmpty() || dialogue::is_media_text(summary.last_text))
        return summary.last_text;
    const QString translated = platform::tr_ctx(summary.last_key);
    // A lookup that returns the key itself counts as no translation, just like an empty one.
    if (!translated.isEmpty() && translated != summary.last_key)
        return translated;
    // Without a translation the source text stands in; an entry taken as
    // recorded has only its key, which the chat shows too.
    return summary.last_text.isEmpty() ? translated : summary.last_text;
}

namespace {

// Each script loaded once, however many entries name it.
ScriptSource loading_once(QHash<QString, dialogue::ScriptPtr>& loaded) {
    // The returned function holds a reference, so the hash must outlive it. Whatever load_now()
    // gives is kept, null included, so a script that failed to load is not tried again for each
    // entry.
    return [&loaded](const QString& path) {
        auto found = loaded.constFind(path);
        if (found == loaded.constEnd())
            found = loaded.insert(path, core::dialogue_resources::load_now(path));
        return *found;
    };
}

}  // namespace

void follow_saved_chat(const QString& chat_name) {
    ChatData chat;
    chat.chat_name = chat_name;
    chat.load_from_file();
    QHash<QString, dialogue::ScriptPtr> loaded;
    chat_activity::note_history(chat_name, last_message(chat.history, loading_once(loaded)));
}

void renew_older_entries() {
    QHash<QString, dialogue::ScriptPtr> loaded;
    // The loop runs over its own copy of the summaries, so note_history() cannot disturb the
    // iteration.
    const QHash<QString, chat_activity::Summary> summaries = chat_activity::load_all();
    for (auto it = summaries.begin(); it != summaries.end(); ++it) {
        if (!it->last_key.isEmpty() || it->last_text.isEmpty())
            continue;
        ChatData chat;
        chat.chat_name = it.key();
        // A file that exists but does not load leaves the entry alone, while a chat with no file
        // goes on, so that its old preview can be emptied.
        if (!chat.load_from_file() && QFileInfo::exists(chat.file_path()))
            continue;
        const std::optional<chat_activity::LastMessage> last = last_message(chat.history, loading_once(loaded));
        // An empty text means the message was taken as recorded, and the old entry's text is kept
        // instead. No message at all is passed on.
        if (!last || !last->text.isEmpty())
            chat_activity::note_history(it.key(), last);
    }
}

}  // namespace core::chat_preview
