/*
 * Builds a gettext template from dialogue scripts: arguments are split into script paths and an
 * optional output path, each script is loaded, and its translatable texts are merged into one
 * entry per context and key. Entries keep the order in which their message first appears, so the
 * output follows the order of the scripts given. Nothing is written until all scripts have loaded
 * without errors; the finished template then goes to the output file or, with no path, to the
 * given stream.
 */
#include <QFileInfo>

#include "dialogue/parser.h"
#include "dialogue/records.h"
#include "platform/atomic_file.h"
#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/texts.h"

namespace dialogue_tool {

namespace {

// Quotes and escapes a string so that it stays on one line of the template: a"b followed by a
// newline becomes "a\"b\n", quotes included.
QString po_string(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '"':
                out += QStringLiteral("\\\"");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            default:
                out += c;
        }
    }
    return out + u'"';
}

// One message with everything gathered from its occurrences. Comments are kept distinct, while
// references gain an item for each occurrence.
struct Entry {
    QString context;
    QString key;
    QStringList comments;
    QStringList references;
};

}  // namespace

int pot(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    QString output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o" || args[i] == u"--output") {
            if (i + 1 >= args.size()) {
                err << "zel-dialogue pot: -o needs a file\n";
                return EXIT_USAGE;
            }
            // Steps over the value so the loop doesn't take it for a script; if the option is
            // repeated, the last path wins.
            output = args[++i];
        } else if (args[i].startsWith(u"-")) {
            err << "zel-dialogue pot: unknown option " << args[i] << '\n';
            return EXIT_USAGE;
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty()) {
        err << "zel-dialogue pot: no script given\n";
        return EXIT_USAGE;
    }

    QList<Entry> entries;
    QHash<QString, qsizetype> by_key;
    bool errors = false;
    for (const QString& file : files) {
        QString source;
        dialogue::ScriptPtr script;
        const ScriptLoad loaded = load_script(file, err, &source, &script);
        if (loaded == ScriptLoad::Unreadable)
            return EXIT_USAGE;
        // Carries on so that errors in later scripts are reported in the same run; an unreadable
        // script ends the run at once.
        if (loaded == ScriptLoad::HasErrors) {
            errors = true;
            continue;
        }
        for (const ScriptText& t : translatable_texts(*script)) {
            // Joins context and key with EOT, as gettext does, so the same key under two contexts
            // gives two entries.
            const QString message = t.context + QChar(4) + t.key;
            qsizetype at = by_key.value(message, -1);
            if (at < 0) {
                at = entries.size();
                by_key.insert(message, at);
                entries.append({t.context, t.key, {}, {}});
            }
            // Taken only after the append, which may move the list's elements.
            Entry& e = entries[at];
            // With an explicit key the text goes into the comment, since msgid shows just the key:
            // speaker Ann and text Hi give "Ann: Hi".
            const QString comment =
                !t.context.isEmpty() ? QStringLiteral("a notification")
                : t.speaker == dialogue::TIME_SKIP_SPEAKER
                    ? (t.explicit_key ? QStringLiteral("a time skip: ") + t.text : QStringLiteral("a time skip"))
                : t.explicit_key ? (t.speaker.isEmpty() ? t.text : t.speaker + QStringLiteral(": ") + t.text)
                                 : t.speaker;
            if (!comment.isEmpty() && !e.comments.contains(comment))
                e.comments << comment;
            e.references << QStringLiteral("%1:%2").arg(file).arg(t.line);
        }
    }
    if (errors)
        return EXIT_SCRIPT_ERRORS;

    // The entry with the empty msgid is the PO header; its charset must match the toUtf8() call
    // below.
    QString text = QStringLiteral(
        "# Dialogue texts of ZEL Phone.\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"MIME-Version: 1.0\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n");
    for (const Entry& e : entries) {
        text += u'\n';
        for (const QString& c : e.comments)
            text += QStringLiteral("#. ") + c + u'\n';
        text += QStringLiteral("#: ") + e.references.join(u' ') + u'\n';
        if (!e.context.isEmpty())
            text += QStringLiteral("msgctxt ") + po_string(e.context) + u'\n';
        text += QStringLiteral("msgid ") + po_string(e.key) + QStringLiteral("\nmsgstr \"\"\n");
    }
    if (output.isEmpty()) {
        out << text;
        return 0;
    }
    QString problem;
    if (!platform::write_file_atomic(output, text.toUtf8(), &problem)) {
        err << "zel-dialogue pot: cannot write " << output << ": " << problem << '\n';
        return EXIT_USAGE;
    }
    return 0;
}

}  // namespace dialogue_tool
