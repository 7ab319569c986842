#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

#include "dialogue/dialogue_script.h"
#include "dialogue/parser.h"

namespace dialogue_tool {

// One subcommand of zel-dialogue. A new one joins by adding a row to
// subcommands().
struct Subcommand {
    QString name;
    QString usage;    // arguments after the name
    QString summary;  // one line for --help
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> run;
};

const QList<Subcommand>& subcommands();

// `args` without the program name. Exit codes: 0 fine, 1 the scripts have
// errors, 2 bad usage or unreadable input, 3 (play) the input ended while the
// game waited for an answer.
int run(const QStringList& args, QTextStream& out, QTextStream& err);

// Subcommands, also reachable one by one for tests.
int lint(const QStringList& args, QTextStream& out, QTextStream& err);
int play(const QStringList& args, QTextStream& out, QTextStream& err);
int pot(const QStringList& args, QTextStream& out, QTextStream& err);
int tag(const QStringList& args, QTextStream& out, QTextStream& err);
int catalogue(const QStringList& args, QTextStream& out, QTextStream& err);
int roster_pot(const QStringList& args, QTextStream& out, QTextStream& err);
int new_character(const QStringList& args, QTextStream& out, QTextStream& err);
int new_creator(const QStringList& args, QTextStream& out, QTextStream& err);
int graph(const QStringList& args, QTextStream& out, QTextStream& err);
int coverage(const QStringList& args, QTextStream& out, QTextStream& err);
int language_server(const QStringList& args, QTextStream& out, QTextStream& err);

int stats(const QStringList& args, QTextStream& out, QTextStream& err);
int voice_script(const QStringList& args, QTextStream& out, QTextStream& err);

// Where `play` reads the player's answers when it is not given --choose.
// `terminal` asks with a prompt; otherwise (a pipe) each answer is echoed
// after "> ", so that a piped run prints a stable transcript.
struct PlayInput {
    QTextStream* in = nullptr;
    bool terminal = false;
};
// The answers of `play` as the subcommand table runs it: main hands it
// standard input. Without one, a play that meets a choice it has no answer
// for stops there, as when --choose runs out.
void set_play_input(const PlayInput& input);
int play_with_input(const QStringList& args, const PlayInput& input, QTextStream& out, QTextStream& err);
// `play` ran out of input (a closed pipe, end of file) while the game waited.
constexpr int EXIT_INPUT_ENDED = 3;

// What `play` is told: the responses to pick in turn, what reads answer and
// where to start.
struct PlayOptions {
    QList<int> choices;
    QHash<QString, QJsonValue> values;
    bool scripted = false;  // --choose was given, even empty
    QString from_section;
};
// Takes --choose, --set and --from out of `args` into `options`, the rest into `rest`.
bool parse_play_options(const QStringList& args, const QString& command, PlayOptions* options, QStringList* rest,
                        QTextStream& err);
// Plays `script` as `play` prints it; the ids of the lines shown and the
// responses picked are added to `reached` (may be null).
int play_script(const dialogue::ScriptPtr& script, const PlayOptions& options, QTextStream& out, QTextStream& err,
                QSet<QString>* reached);

// One line of a play file as `play`'s arguments: split at blanks, except
// inside double quotes (--set name="Lampy McLampface").
QStringList split_play_line(const QString& line);

// What a play marks reached for a line of the script's backlog, which has no
// id: every play from the start shows the whole past first.
inline QString backlog_reached(const dialogue::BacklogLine& line) {
    return QStringLiteral("~backlog:%1").arg(line.line);
}
// Where coverage and the golden tests find the plays of `script`:
// DIR/NAME.play for NAME.dialogue.
QString plays_path(const QString& script, const QString& plays_dir);

// Shared by the subcommands.
constexpr int EXIT_SCRIPT_ERRORS = 1;
constexpr int EXIT_USAGE = 2;
bool read_text(const QString& path, QString* text, QTextStream& err);

// The bytes of a script, at most as many as the parser accepts (a larger file
// is then refused by the parser, not read whole).
bool read_script_bytes(const QString& path, QByteArray* bytes, QTextStream& err);

enum class ScriptLoad { Ok, Unreadable, HasErrors };
// Reads and parses the script at `path` (by default without the game's command
// table), printing its errors to `err`. `source` (may be null) receives the
// text when it was read.
ScriptLoad load_script(const QString& path, QTextStream& err, QString* source, dialogue::ScriptPtr* script,
                       const dialogue::ParseOptions& options = {});
// The exit code a subcommand gives when a script failed to load that way.
inline int exit_code_of(ScriptLoad load) {
    return load == ScriptLoad::Unreadable ? EXIT_USAGE : EXIT_SCRIPT_ERRORS;
}

}  // namespace dialogue_tool
