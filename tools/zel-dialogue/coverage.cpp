/*
 * Measures how much of each script its recorded plays reach. For every script the matching play
 * file is read into a list of plays, these are run one after another with their output thrown
 * away, and the ids they mark gather in one set. The script's backlog lines, lines and responses
 * are then checked against that set, and what is absent from it is listed. A script that fails to
 * load or a play that fails stops the whole run, because a figure based on it would mislead.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "zel-dialogue/dialogue_tool.h"

namespace dialogue_tool {

namespace {

// One line of a play file: the arguments `play` would take.
struct Play {
    QString where;  // play file:line
    PlayOptions options;
};

// DIR/NAME.play for the script NAME.dialogue: one play a line, written as
// `play`'s options ("--choose 2,1 --set met=true"); blank lines and lines
// starting with '#' do not count.
bool read_plays(const QString& path, QList<Play>* plays, QTextStream& err) {
    QString text;
    if (!read_text(path, &text, err))
        return false;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Blank and comment lines are skipped but still counted by the index, so the number shown
        // matches the one in an editor.
        Play play{QStringLiteral("%1:%2").arg(path).arg(i + 1), {}};
        QStringList rest;
        if (!parse_play_options(split_play_line(line), QStringLiteral("coverage"), &play.options, &rest, err))
            return false;
        // What the option parser did not take is an error here, so a mistyped option cannot
        // quietly turn into a different play.
        if (!rest.isEmpty()) {
            err << "zel-dialogue coverage: " << play.where << ": unexpected " << rest.first() << '\n';
            return false;
        }
        plays->append(play);
    }
    return true;
}

QString shown(const QString& speaker, const QString& text) {
    return speaker.isEmpty() ? text : speaker + QStringLiteral(": ") + text;
}

}  // namespace

// The quote marks stay in the word: --set name="Lampy McLampface" gives the two words --set and
// name="Lampy McLampface". A quote left open takes in the rest of the line, blanks included.
QStringList split_play_line(const QString& line) {
    QStringList words;
    QString word;
    bool quoted = false, any = false;
    for (QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        // A run of several blanks ends one word and adds no empty ones, because `any` is false
        // again after the first blank.
        if (c.isSpace() && !quoted) {
            if (any)
                words << word;
            word.clear();
            any = false;
            continue;
        }
        word += c;
        any = true;
    }
    if (any)
        words << word;
    return words;
}

// The script's own folder plays no part: for act1/rachel.dialogue and the directory plays, the
// result is plays/rachel.play.
QString plays_path(const QString& script, const QString& plays_dir) {
    return QDir(plays_dir).filePath(QFileInfo(script).completeBaseName() + QStringLiteral(".play"));
}

int coverage(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    QString plays_dir;
    // Below the accepted range of 0 to 100, so it can stand for no --min at all.
    double min_percent = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Checked ahead of the branches below, so both can step to the next argument without
        // looking past the end.
        if ((a == u"--plays" || a == u"--min") && i + 1 >= args.size()) {
            err << "zel-dialogue coverage: " << a << " needs a value\n";
            return EXIT_USAGE;
        }
        if (a == u"--plays") {
            plays_dir = args[++i];
        } else if (a == u"--min") {
            bool ok = false;
            min_percent = args[++i].toDouble(&ok);
            if (!ok || min_percent < 0 || min_percent > 100) {
                err << "zel-dialogue coverage: --min takes a percentage from 0 to 100, not " << args[i] << '\n';
                return EXIT_USAGE;
            }
        } else if (a.startsWith(u"-")) {
            err << "zel-dialogue coverage: unknown option " << a << '\n';
            return EXIT_USAGE;
        } else {
            files << a;
        }
    }
    if (files.isEmpty() || plays_dir.isEmpty()) {
        err << "zel-dialogue coverage: give the scripts and --plays DIR\n";
        return EXIT_USAGE;
    }
    if (!QFileInfo(plays_dir).isDir()) {
        err << "zel-dialogue coverage: no directory " << plays_dir << '\n';
        return EXIT_USAGE;
    }
    bool below = false;
    for (const QString& file : files) {
        dialogue::ScriptPtr script;
        if (const ScriptLoad load = load_script(file, err, nullptr, &script); load != ScriptLoad::Ok)
            return exit_code_of(load);
        QList<Play> plays;
        const QString plays_file = plays_path(file, plays_dir);
        // A script without a play file is no error: it gets no plays, and all its lines and
        // responses are reported as missed.
        if (QFileInfo::exists(plays_file) && !read_plays(plays_file, &plays, err))
            return EXIT_USAGE;
        // Shared by all plays of one script and new for the next, so a line counts as reached when
        // at least one play shows it.
        QSet<QString> reached;
        for (const Play& play : plays) {
            QString transcript, problems;
            QTextStream transcript_stream(&transcript), problem_stream(&problems);
            if (play_script(script, play.options, transcript_stream, problem_stream, &reached) != 0) {
                problem_stream.flush();
                // The text up to the first ": " is cut off, as the play file and line number take
                // its place: "a: b: c" leaves "b: c".
                err << "zel-dialogue coverage: " << play.where << ": "
                    << problems.trimmed().section(QStringLiteral(": "), 1) << '\n';
                return EXIT_USAGE;
            }
        }
        struct Missed {
            int line;
            QString what;
        };
        QList<Missed> missed;
        int total = 0;
        for (const dialogue::BacklogLine& b : script->backlog()) {
            ++total;
            if (!reached.contains(backlog_reached(b)))
                missed.append({b.line, QStringLiteral("backlog line ") + shown(b.speaker, b.text)});
        }
        for (const dialogue::Node& n : script->nodes()) {
            // Nodes of other kinds add nothing themselves, but their responses are counted below.
            if (n.kind == dialogue::Node::Kind::Line) {
                ++total;
                if (!reached.contains(n.id))
                    missed.append({n.line, QStringLiteral("line ") + shown(n.speaker, n.text)});
            }
            for (const dialogue::Response& r : n.responses) {
                ++total;
                if (!reached.contains(r.id))
                    missed.append({r.line, QStringLiteral("response - ") + shown(r.speaker, r.text)});
            }
        }
        // Backlog lines were gathered before the nodes, so sorting is what makes the report follow
        // the script from top to bottom.
        std::stable_sort(missed.begin(), missed.end(),
                         [](const Missed& a, const Missed& b) { return a.line < b.line; });
        // With 8 counted and 1 missed this gives 87.5. A script with nothing to count is complete,
        // which also avoids dividing by zero.
        const double percent = total == 0 ? 100.0 : 100.0 * (total - missed.size()) / total;
        out << file << ": " << QString::number(percent, 'f', 1) << "% of " << total
            << " lines and responses reached by " << plays.size() << (plays.size() == 1 ? " play" : " plays") << '\n';
        for (const Missed& m : missed)
            out << file << ':' << m.line << ": never reached: " << m.what << '\n';
        // Rounded as printed, so "99.9%" never passes --min 100.
        if (min_percent >= 0 && QString::number(percent, 'f', 1).toDouble() < min_percent && !missed.isEmpty())
            below = true;
    }
    // One script under the limit is enough to fail, but only after every script has had its
    // report.
    return below ? EXIT_SCRIPT_ERRORS : 0;
}

}  // namespace dialogue_tool
