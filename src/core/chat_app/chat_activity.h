#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

// What the contacts screen shows about each chat without opening it: the
// text of the last message, and whether the chat has something new since the
// player last left it (it was unlocked, a notification named it, or the
// player left before its next line had been seen). Kept in a key-value file
// of its own, virtualphone/messenger/chat_activity, one entry per chat name,
// so the contact list's file keeps its format and the contacts screen reads
// one small file instead of every chat's history.
namespace core::chat_activity {

inline const QString FILE_NAME = QStringLiteral("virtualphone/messenger/chat_activity");

struct Summary {
    QString last_text;
    QString last_speaker;
    bool has_new = false;
};

// Every chat's summary, by chat name; one read of the file.
QHash<QString, Summary> load_all();

// The chat has something new for the player.
void mark_new(const QString& chat_name);
// The player opened the chat: whatever was new is seen now.
void mark_opened(const QString& chat_name);
// The player leaves the chat: its last shown message, and whether the line
// that comes next is one the player has not seen yet.
void note_left(const QString& chat_name, const QString& last_text, const QString& last_speaker, bool next_unseen);

// How many of `listed` (contact list entries) have something new.
int count_new(const QList<QJsonObject>& listed, const QHash<QString, Summary>& summaries);

// What a message line is, for a one-line preview: its media kind, or text.
enum class PreviewKind { TEXT, PICTURE, VOICE, VIDEO };
PreviewKind preview_kind(const QString& line_text);

}  // namespace core::chat_activity
