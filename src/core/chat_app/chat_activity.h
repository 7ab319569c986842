#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include "core/save/save_layout.h"

// What the contacts screen shows about each chat without opening it: the
// message the chat ends with, and whether the chat has something new since
// the player last left it (it was unlocked, a notification named it, or the
// player left before its next line had been seen). Kept in a key-value file of
// its own, virtualphone/messenger/previews, one entry per chat name, so the
// contact list's file keeps its format and the contacts screen reads one small
// file instead of every chat's history. An entry holds:
//   "last_key"     translation key of the last message (absent in files of
//                  older builds, whose "last_text" is already translated)
//   "last_text"    that message's text as the script has it, untranslated
//   "last_speaker" its speaker as the script names it ("Rachel", "Player",
//                  "system")
//   "new"          whether the chat has something the player has not seen
//   "new_count"    how many lines wait for the player when "new" came from
//                  leaving the chat early (absent in files of older builds,
//                  and when the number is not known: an unlock or a
//                  notification says only that something is there)
// The contact list keeps who is listed, in which order and with which
// picture; together the two files draw the screen without any chat file.
//
// The file is derived data: it never takes a name a chat file can have.
// Builds before it kept the same entries in chat_activity, inside the chats'
// own "chat_" name space, where every reader took it for a chat; the save
// check moves that file here once.
namespace core::chat_activity {

inline const QString FILE_NAME = save_layout::PREVIEWS;
inline const QString LEGACY_FILE_NAME = save_layout::LEGACY_PREVIEWS;

// The message a chat ends with, as its script words it.
struct LastMessage {
    QString key;
    QString text;
    QString speaker;
    bool operator==(const LastMessage&) const = default;
};

struct Summary {
    // Empty in entries written by older builds: then last_text is the text
    // the player saw, in whatever language was chosen then.
    QString last_key;
    QString last_text;
    QString last_speaker;
    bool has_new = false;
    // The lines waiting, -1 when the entry does not say.
    int new_count = -1;
};

// Every chat's summary, by chat name; one read of the file.
QHash<QString, Summary> load_all();

// The chat has something new for the player.
void mark_new(const QString& chat_name);
// The player opened the chat: whatever was new is seen now.
void mark_opened(const QString& chat_name);
// The player leaves the chat: what it ends with (none when its history holds
// no message), and whether the line that comes next is one the player has not
// seen yet, with how many lines wait when that is known.
void note_left(const QString& chat_name, const std::optional<LastMessage>& last, bool next_unseen,
               std::optional<int> waiting = std::nullopt);
// The chat's history changed away from the conversation screen (another
// chat's script rolled it back): its last message follows, its badge stays.
void note_history(const QString& chat_name, const std::optional<LastMessage>& last);
// The chat was reset or deleted: nothing to preview, nothing new.
void forget(const QString& chat_name);
// Every chat was deleted: the file goes too.
void forget_all();

// Whether the file at `relative` (below the user data root) is a previews
// file: a JSON object whose every member is an entry object. A chat file
// never is one (its "chat_name" is text), so a real chat that happens to be
// called "activity" is never taken for the old previews file.
bool is_previews_file(const QString& relative);
// Moves the previews file of older builds to FILE_NAME; a file at the old name
// that is not a previews file is a chat and stays. When both exist the newer
// one is kept. Answers whether anything moved.
bool move_legacy_file();

// How many of `listed` (contact list entries) have something new.
int count_new(const QList<QJsonObject>& listed, const QHash<QString, Summary>& summaries);

// What a message line is, for a one-line preview: its media kind, or text.
enum class PreviewKind { TEXT, PICTURE, VOICE, VIDEO };
PreviewKind preview_kind(const QString& line_text);

}  // namespace core::chat_activity
