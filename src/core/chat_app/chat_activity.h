#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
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
//   "waits_for"    "CHAT.MARKER" when that line waits for another chat's
//                  marker (absent otherwise, and in files of older builds)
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
    // The marker ("CHAT.MARKER") the chat's next line waits for; empty when
    // it waits for nothing.
    QString waits_for = QString();
    // The lines waiting, -1 when the entry does not say.
    int new_count = -1;
};

// Every chat's summary, by chat name; one read of the file.
QHash<QString, Summary> load_all();

// The chat has something new for the player (it was unlocked, a banner named
// it), unless the player has been in it: then what it showed them decides.
void mark_new(const QString& chat_name);
// The player opened the chat: whatever was new is seen now.
void mark_opened(const QString& chat_name);
// The player leaves the chat: what it ends with (none when its history holds
// no message), whether the line that comes next is one the player has not
// seen yet, the marker ("CHAT.MARKER") that line waits for, if any, and how
// many lines wait when that is known.
void note_left(const QString& chat_name, const std::optional<LastMessage>& last, bool next_unseen,
               const QString& waits_for = QString(), std::optional<int> waiting = std::nullopt);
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

// Whether the player has a line to read in a chat: the one rule behind the
// contacts screen's dots and the messenger's count on the home screen.
// `entry` is the chat's summary, null when it has none; `saved` whether the
// chat has a save file; `registered` answers whether a chat has registered a
// marker by now.
//  - No entry: a chat never opened (no file) has its first line to read; one
//    with a file was started over, which keeps what it showed, or played by a
//    build that kept no entries, and has none.
//  - Otherwise its "new", as the chat was left; a line that waits for another
//    chat's marker is to read only once that marker is there, which may come
//    about in another chat long after this one was left.
using MarkerLookup = std::function<bool(const QString& chat_name, const QString& marker)>;
bool has_unseen_lines(const Summary* entry, bool saved, const MarkerLookup& registered);

// The summaries of `listed` (contact list entries) as the screens show them:
// one per listed chat, each with `has_new` as has_unseen_lines decides it from
// the files as they are now (the previews, the chats' save files and their
// markers).
QHash<QString, Summary> shown_summaries(const QList<QJsonObject>& listed);

// How many of `listed` (contact list entries) have something new.
int count_new(const QList<QJsonObject>& listed, const QHash<QString, Summary>& summaries);

// What a message line is, for a one-line preview: its media kind, or text.
enum class PreviewKind { TEXT, PICTURE, VOICE, VIDEO };
PreviewKind preview_kind(const QString& line_text);

}  // namespace core::chat_activity
