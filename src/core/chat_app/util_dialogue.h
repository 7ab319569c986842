#pragma once

#include <QString>

#include "dialogue/dialogue_script.h"

// Chat names and the names the player sees. A chat name is a roster id in
// lower case; "dev_", then "group_", then "rosedrop-" may lead it.
namespace util_dialogue {

// How every character name is shown: words split at case and digit changes
// and at underscores, each word capitalised ("polly's_lamp_chat" -> "Polly's
// Lamp Chat", "room6xy" -> "Room 6 Xy").
QString display_capitalize(const QString& text);

// Lower case, without one leading "dev_" and then one leading "group_".
QString chat_trim_affixes(const QString& chat_name);
QString chat_to_character_name(const QString& chat_name);
// Every "rosedrop-" removed, wherever it stands.
QString chat_trim_rosedrop_prefix(const QString& chat_name);
bool is_rosedrop_chat(const QString& chat_name);
// The creator's shown name; empty (and an error line) for any other chat.
QString rosedrop_chat_to_char_name(const QString& chat_name);

// True when the script has a line with that id, and always for NULL_LINE_ID,
// which stands before the first line of any script (even a missing one).
bool line_id_valid(const QString& line_id, const dialogue::ScriptPtr& script);

}  // namespace util_dialogue
