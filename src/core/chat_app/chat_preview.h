#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/chat_app/chat_activity.h"
#include "dialogue/dialogue_script.h"

class ChatHistory;

// The contacts screen's preview of a chat, taken from the chat's history so it
// can never tell a story the chat no longer holds: after a rollback or a reset
// it shows what the chat ends with now. Kept as the line's translation key and
// its untranslated text, so it is shown in whatever language is chosen when
// the screen is drawn, not in the one chosen when the chat was left.
namespace core::chat_preview {

// The script at a full asset path, or null.
using ScriptSource = std::function<dialogue::ScriptPtr(const QString& path)>;

// The newest entry of `history` that the conversation shows as a bubble: a
// message, or a chosen response that has a speaker. Its text and speaker come
// from its script; an entry whose script is gone, unreadable or changed since
// is taken as recorded (its key, and the speaker its kind implies). None when
// the history holds no such entry.
std::optional<chat_activity::LastMessage> last_message(const ChatHistory& history, const ScriptSource& scripts);

// How many message lines the player gets from `next_id` on before anything
// the script decides as it plays: a choice, a condition, a line that waits for
// another chat, the end. Counted in the script alone, so the number is known
// when the chat is left without playing a line of it; a chat that goes on past
// a condition has at least this many. 0 where nothing is certain.
int waiting_lines(const dialogue::DialogueScript& script, const QString& next_id);

// The preview's text in the current language, as the conversation would show
// the line: its translation, or its own text when the catalogue has none.
// Media lines stay as they are; entries of older builds show their text.
QString shown_text(const chat_activity::Summary& summary);

// After a chat's save file was changed away from the conversation screen: its
// preview follows the saved history (scripts loaded as needed), its badge
// stays as it is.
void follow_saved_chat(const QString& chat_name);

// Entries that older builds wrote hold the text in the language of that
// moment; each is taken again from its chat's history where the chat's
// scripts can word it, and emptied where the chat was reset since. Entries
// whose scripts cannot be read keep their text.
void renew_older_entries();

}  // namespace core::chat_preview
