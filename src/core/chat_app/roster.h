#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/chat_app/character.h"

// The roster is content: one JSON file in the asset root, an array of rows in
// the order a new contact list starts with, each row an object of text fields
// (name, state, dialogue, image and, for a creator-app chat, the four rd_
// fields). The game, the build's catalogue scan and the writers' tool all read
// it here, so a story folder given with --asset-root brings its own characters.
//
// A bad row costs that row only: it is reported (file, row, line, reason) and
// left out, the rest of the story runs. A file that cannot be read or is no
// array of rows, or has no row that can run, leaves no roster at all
// (`readable` false): the game then refuses the story rather than show an
// empty phone, and touches no save.
namespace core::roster {

// Where the roster lives below the asset root.
inline constexpr auto RELATIVE_PATH = "assets/config/roster.json";

struct Problem {
    enum class Level { Error, Warning };
    Level level = Level::Error;
    QString file;
    int row = 0;   // 1-based; 0 for the file as a whole
    int line = 0;  // 1-based line where the row starts; 0 when unknown
    QString code;  // short and stable, for the writers' tool
    QString reason;

    // "ERROR: roster FILE row N (line L): REASON", the line the game logs.
    QString log_line() const;
};

struct Roster {
    bool readable = false;
    QList<Character> characters;
    QList<Problem> problems;
};

// Why `name` cannot be a chat name, empty when it can. A chat name names the
// chat's save file and every per-chat record, so it is lower case, made of
// letters, digits and ' _ -, and keeps a name to show once its dev_, group_
// and rosedrop- prefixes are taken off.
QString name_problem(const QString& name);

// The rows of `text`, read as the roster file `file` of the asset root
// `asset_root_dir` (which the rows' paths must stay in and point to files of).
Roster parse(const QByteArray& text, const QString& file, const QString& asset_root_dir);
// Reads the roster file of `asset_root_dir`.
Roster read(const QString& asset_root_dir);

// The rows' names in roster order, those beginning with "dev_" only when
// `include_dev_chars` is set.
QStringList names(const QList<Character>& characters, bool include_dev_chars = false);

// The picture a group chat shows beside a speaker's messages: the image of
// the row whose shown name is the speaker's ("Polly" is the row "polly",
// "Rachel's Bull" the row "rachel's_bull", "Sienna" the row
// "rosedrop-sienna"), the first such row in roster order. Group rows are no
// speakers. Empty when no row matches or the row has no image: the chat then
// draws the speaker's initial.
QString speaker_picture(const QList<Character>& characters, const QString& speaker);

}  // namespace core::roster
