/*
 * Sends a zel-dialogue command line to the right subcommand and holds the file reading that
 * subcommands share. One table carries the name, help text and function of each command, so the
 * help and the dispatch cannot drift apart. Script loading goes from raw bytes through the parser
 * to a three-way result, and the callers turn that into an exit code. Messages go to the streams
 * passed in.
 */
#include "zel-dialogue/dialogue_tool.h"

#include <QFile>

#include "dialogue/parser.h"

namespace dialogue_tool {

// The list is built on the first call and kept until the program ends, so references to its rows
// stay valid. The order of the rows is the order in the help.
const QList<Subcommand>& subcommands() {
    static const QList<Subcommand> list{
        {"lint", "[FILE...] [--asset-root DIR] [--format=gcc|json] [--verbose]",
         "report every error and warning as file:line:col (or as JSON); the story is the folder holding assets/ above "
         "the first file unless --asset-root names one; with --asset-root alone, every script under it",
         lint},
        {"play",
         "[FILE] [--choose 2,1,3] [--from SECTION] [--user-data-dir DIR --chat NAME] [--asset-root DIR] "
         "[--set key=value] [--set 'command(arg,...)=value']...",
         "play a script: without --choose, read each answer from standard input (a number, b back to the last "
         "choice, q quit; Enter goes on at a hold) and follow chapter jumps; exit 0 at the end or on q, 1 script "
         "errors, 2 bad usage, 3 the input ended while the game waited",
         play},
        {"pot", "FILE... [-o OUT]", "write a translation template of the scripts' texts", pot},
        {"tag", "FILE...", "write explicit translation keys into lines that lack one", tag},
        {"graph", "FILE... [-o OUT.svg|OUT.dot]",
         "draw the chapters' sections, choices and jumps (SVG through Graphviz)", graph},
        {"coverage", "FILE... --plays DIR [--min PERCENT]", "list the lines and responses no golden play reaches",
         coverage},
        {"stats", "[FILE...] [--asset-root DIR] [--format=plain|json]",
         "count the lines, responses and words per chapter, per speaker and in all", stats},
        {"voice-script", "[--lang L] [--asset-root DIR] OUT_DIR [FILE...]",
         "write one CSV per speaker for voice recording: id, chapter, context, text, translation, file", voice_script},
        {"catalogue", "[--asset-root DIR] [--write]",
         "print the media the scripts unlock and whose they are; --write also writes the catalogue the game reads "
         "(assets/config/unlockable_media.json)",
         catalogue},
        {"lsp", "[--stdio]", "run the language server for editors on standard input and output", language_server},
        {"new-character", "NAME [--asset-root DIR] [--plays DIR]",
         "add a character to a story folder: roster row, first chapter, portrait, golden plays; prints what is left",
         new_character},
        {"new-creator", "NAME [--asset-root DIR] [--plays DIR]",
         "add a creator (rosedrop-NAME) the same way, with the creator app's banners and descriptions", new_creator},
        {"roster-pot", "ROSTER [-o OUT]", "write a translation template of the roster's texts (creator descriptions)",
         roster_pot},
    };
    return list;
}

namespace {
void print_help(QTextStream& out) {
    out << "usage: zel-dialogue COMMAND [ARGS]\n\ncommands:\n";
    for (const Subcommand& s : subcommands())
        out << "  " << s.name << ' ' << s.usage << "\n      " << s.summary << '\n';
    out << "\nzel-dialogue COMMAND --help shows the usage of one command.\n";
}
}  // namespace

// A missing or unknown command gives the usage exit code; otherwise the subcommand's own result is
// passed on unchanged.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) {
        err << "zel-dialogue: missing command (try --help)\n";
        return EXIT_USAGE;
    }
    if (args.first() == u"--help" || args.first() == u"-h") {
        print_help(out);
        return 0;
    }
    for (const Subcommand& s : subcommands()) {
        if (s.name != args.first())
            continue;
        // The subcommand sees its arguments without its own name, which is why the parsers start
        // at index 0.
        const QStringList rest = args.mid(1);
        // Help wins wherever it stands, even in the place of an option's value: "coverage --plays
        // --help" prints the usage and runs nothing.
        if (rest.contains(u"--help") || rest.contains(u"-h")) {
            out << "usage: zel-dialogue " << s.name << ' ' << s.usage << "\n  " << s.summary << '\n';
            return 0;
        }
        return s.run(rest, out, err);
    }
    err << "zel-dialogue: unknown command " << args.first() << " (try --help)\n";
    return EXIT_USAGE;
}

// On failure the message is already printed and `text` is left as it was, so callers just return.
bool read_text(const QString& path, QString* text, QTextStream& err) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "zel-dialogue: cannot read " << path << ": " << file.errorString() << '\n';
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

bool read_script_bytes(const QString& path, QByteArray* bytes, QTextStream& err) {
    // One byte more than the limit is asked for below, so that a file of exactly the limit can be
    // told from a longer one: the longer one arrives over the limit and the parser can refuse it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "zel-dialogue: cannot read " << path << ": " << file.errorString() << '\n';
        return false;
    }
    *bytes = file.read(dialogue::MAX_SCRIPT_BYTES + 1);
    return true;
}

// After Unreadable, `script` has not been set and must not be used. After HasErrors it has been,
// so a caller may still work with what was parsed, as stats does.
ScriptLoad load_script(const QString& path, QTextStream& err, QString* source, dialogue::ScriptPtr* script,
                       const dialogue::ParseOptions& options) {
    QByteArray bytes;
    if (!read_script_bytes(path, &bytes, err))
        return ScriptLoad::Unreadable;
    *script = dialogue::parse_script_utf8(bytes, path, options);
    // Filled before the errors are looked at, so a caller gets the text of a script with errors
    // too.
    if (source)
        *source = QString::fromUtf8(bytes);
    // Warnings alone leave a script Ok, and they are not printed here; the loop below picks out
    // errors.
    if (!(*script)->has_errors())
        return ScriptLoad::Ok;
    for (const dialogue::Diagnostic& d : (*script)->diagnostics())
        if (d.severity == dialogue::Severity::Error)
            err << d.to_string() << '\n';
    return ScriptLoad::HasErrors;
}

}  // namespace dialogue_tool
