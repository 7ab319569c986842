#include <QFileInfo>
#include <QSet>

#include "dialogue/parser.h"
#include "platform/atomic_file.h"
#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/texts.h"

namespace dialogue_tool {

// A key made of the file's name and the line's id is unique across every
// script that shares a catalogue, and stays with the line from now on, so a
// later change of its words keeps its translations. A generated id is made
// from the key, so giving a line a key would give it a new id and send every
// saved chat that stands on it back a line; the line's present id is
// therefore written down with the key ([id=...]), unless it has one already.
int tag(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    for (const QString& a : args) {
        if (a.startsWith(u"-")) {
            err << "zel-dialogue tag: unknown option " << a << '\n';
            return EXIT_USAGE;
        }
        files << a;
    }
    if (files.isEmpty()) {
        err << "zel-dialogue tag: no script given\n";
        return EXIT_USAGE;
    }
    bool errors = false;
    for (const QString& file : files) {
        QString source;
        dialogue::ScriptPtr script;
        const ScriptLoad loaded = load_script(file, err, &source, &script);
        if (loaded == ScriptLoad::Unreadable)
            return EXIT_USAGE;
        if (loaded == ScriptLoad::HasErrors) {
            errors = true;
            continue;
        }
        const QString stem = QFileInfo(file).completeBaseName();
        QHash<int, QString> keys;  // source line -> key to add
        QHash<int, QString> ids;   // source line -> id to pin
        const QStringList source_lines = source.split(u'\n');
        for (const ScriptText& t : translatable_texts(*script)) {
            // A backlog line has no id to pin a key to.
            if (t.explicit_key || !t.context.isEmpty() || t.id.isEmpty())
                continue;
            keys.insert(t.line, stem + u'.' + t.id);
            if (!source_lines[t.line - 1].contains(QStringLiteral("[id=")))
                ids.insert(t.line, t.id);
        }
        if (keys.isEmpty()) {
            out << file << ": nothing to tag\n";
            continue;
        }
        // Lines keep their own line breaks; only the tag is added at the end.
        QStringList lines = source.split(u'\n');
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            QString& l = lines[it.key() - 1];
            const bool cr = l.endsWith(u'\r');
            QString body = cr ? l.chopped(1) : l;
            while (!body.isEmpty() && body.back().isSpace())
                body.chop(1);
            const QString id = ids.value(it.key());
            l = body + (id.isEmpty() ? QString() : QStringLiteral(" [id=") + id + u']') + QStringLiteral(" [key=") +
                it.value() + u']' + (cr ? QStringLiteral("\r") : QString());
        }
        QString problem;
        if (!platform::write_file_atomic(file, lines.join(u'\n').toUtf8(), &problem)) {
            err << "zel-dialogue tag: cannot write " << file << ": " << problem << '\n';
            return EXIT_USAGE;
        }
        out << file << ": tagged " << keys.size() << " line(s)\n";
    }
    return errors ? EXIT_SCRIPT_ERRORS : 0;
}

}  // namespace dialogue_tool
