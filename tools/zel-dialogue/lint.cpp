#include <QDir>
#include <QFileInfo>

#include "core/chat_app/command_table.h"
#include "dialogue/parser.h"
#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/texts.h"

namespace dialogue_tool {

namespace {

// The path a media line names: after the prefix, trimmed, without quotes.
QString media_path(const QString& text) {
    QString path = text.mid(text.indexOf(u':') + 1).trimmed();
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    return path;
}

void check_media(const dialogue::DialogueScript& script, const QString& asset_root, dialogue::Diagnostics& out) {
    static const QString prefix = QStringLiteral("asset://");
    for (const dialogue::Node& n : script.nodes()) {
        if (n.kind != dialogue::Node::Kind::Line || !dialogue::is_media_text(n.text))
            continue;
        const QString path = media_path(n.text);
        QString problem;
        if (!path.startsWith(prefix))
            problem = QStringLiteral("a media path is a full asset path (asset://...): %1").arg(path);
        else if (!QFileInfo(QDir(asset_root).filePath(path.mid(prefix.size()))).isFile())
            problem = QStringLiteral("no file %1 under the asset root").arg(path);
        if (!problem.isEmpty())
            out.append({script.file(), n.line, n.column, dialogue::Severity::Warning, QStringLiteral("missing-media"),
                        problem});
    }
}

}  // namespace

int lint(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    QString asset_root;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--asset-root") {
            if (i + 1 >= args.size()) {
                err << "zel-dialogue lint: --asset-root needs a directory\n";
                return EXIT_USAGE;
            }
            asset_root = args[++i];
        } else if (args[i].startsWith(u"-")) {
            err << "zel-dialogue lint: unknown option " << args[i] << '\n';
            return EXIT_USAGE;
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty()) {
        err << "zel-dialogue lint: no script given\n";
        return EXIT_USAGE;
    }
    if (!asset_root.isEmpty() && !QFileInfo(asset_root).isDir()) {
        err << "zel-dialogue lint: no directory " << asset_root << '\n';
        return EXIT_USAGE;
    }
    dialogue::ParseOptions options;
    options.commands = &command_table::game_commands();
    bool errors = false;
    // Explicit keys are shared by every script of a catalogue: one key with two
    // texts would give one of them the other's translation.
    QHash<QString, QPair<QString, QString>> keyed;  // key -> text, where
    for (const QString& file : files) {
        QString source;
        if (!read_text(file, &source, err))
            return EXIT_USAGE;
        const dialogue::ScriptPtr script = dialogue::parse_script(source, file, options);
        dialogue::Diagnostics found = script->diagnostics();
        if (!asset_root.isEmpty())
            check_media(*script, asset_root, found);
        for (const ScriptText& t : translatable_texts(*script)) {
            if (!t.explicit_key || !t.context.isEmpty())
                continue;
            const QString where = QStringLiteral("%1:%2").arg(file).arg(t.line);
            auto it = keyed.constFind(t.key);
            if (it == keyed.cend())
                keyed.insert(t.key, {t.text, where});
            else if (it->first != t.text)
                found.append(
                    {file, t.line, 1, dialogue::Severity::Warning, QStringLiteral("dup-key"),
                     QStringLiteral("the key %1 already stands for another text at %2").arg(t.key, it->second)});
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        for (const dialogue::Diagnostic& d : found)
            out << d.to_string() << '\n';
        errors = errors || dialogue::has_errors(found);
    }
    return errors ? EXIT_SCRIPT_ERRORS : 0;
}

}  // namespace dialogue_tool
