#include <QHash>

#include "dialogue/dialogue_runtime.h"
#include "dialogue/parser.h"
#include "dialogue/value.h"
#include "zel-dialogue/dialogue_tool.h"

namespace dialogue_tool {

namespace {

constexpr int MAX_LINES = 10000;

// Stands in for the game: every command exists, reads answer from --set and
// from what the script wrote before, a call that --set names as
// "name(arg,arg)" answers its value, everything else gives null.
class PlayCommands : public dialogue::CommandObject {
public:
    QHash<QString, QJsonValue> values;

    bool has_command(const QString&) const override { return true; }
    std::optional<dialogue::Arity> arity(const QString&) const override { return std::nullopt; }
    dialogue::CommandResult call(const QString& name, const QJsonArray& args) override {
        QStringList shown_args;
        for (const QJsonValue& a : args)
            shown_args << dialogue::value::display(a);
        if (auto it = values.constFind(name + u'(' + shown_args.join(u',') + u')'); it != values.cend())
            return *it;
        const QString key = args.isEmpty() ? QString() : dialogue::value::display(args.at(0));
        if (name == u"read" || name == u"read_global")
            return values.value(key);
        if (name == u"read_chat" && args.size() >= 2)
            return values.value(dialogue::value::display(args.at(1)));
        if (name == u"exists" || name == u"global_exists")
            return QJsonValue(values.contains(key));
        if ((name == u"write" || name == u"write_global") && args.size() >= 2)
            values.insert(key, args.at(1));
        if ((name == u"init" || name == u"init_global") && args.size() >= 2 && !values.contains(key))
            values.insert(key, args.at(1));
        return {};
    }
};

QJsonValue parse_value(const QString& text) {
    if (text == u"true" || text == u"false")
        return text == u"true";
    if (text == u"null")
        return QJsonValue();
    bool number = false;
    const double d = text.toDouble(&number);
    if (number)
        return d;
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QString shown(const QString& speaker, const QString& text) {
    return speaker.isEmpty() ? text : speaker + QStringLiteral(": ") + text;
}

}  // namespace

bool parse_play_options(const QStringList& args, const QString& command, PlayOptions* options, QStringList* rest,
                        QTextStream& err) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == u"--choose" || a == u"--set") && i + 1 >= args.size()) {
            err << "zel-dialogue " << command << ": " << a << " needs a value\n";
            return false;
        }
        if (a == u"--choose") {
            for (const QString& part : args[++i].split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                const int n = part.trimmed().toInt(&ok);
                if (!ok || n < 1) {
                    err << "zel-dialogue " << command << ": --choose takes response numbers like 2,1,3, not " << args[i]
                        << '\n';
                    return false;
                }
                options->choices << n;
            }
        } else if (a == u"--set") {
            const QString& pair = args[++i];
            // "chat_has_marker(mabel,met)=true" names a call; its arguments may hold '='.
            const qsizetype open = pair.indexOf(u'(');
            const qsizetype close = open >= 0 && open < pair.indexOf(u'=') ? pair.indexOf(u')', open) : -1;
            const qsizetype eq = pair.indexOf(u'=', close + 1);
            if (eq <= 0) {
                err << "zel-dialogue " << command << ": --set takes key=value, not " << pair << '\n';
                return false;
            }
            options->values.insert(pair.left(eq), parse_value(pair.mid(eq + 1)));
        } else {
            rest->append(a);
        }
    }
    return true;
}

int play_script(const dialogue::ScriptPtr& script, const PlayOptions& options, QTextStream& out, QTextStream& err,
                QSet<QString>* reached) {
    PlayCommands commands;
    commands.values = options.values;
    QList<int> choices = options.choices;
    dialogue::DialogueRuntime runtime;
    runtime.set_mutation_observer([&out](const QString& name, const QJsonArray& call_args) {
        QStringList parts;
        for (const QJsonValue& v : call_args)
            parts << dialogue::value::to_source(v);
        out << "do " << name << '(' << parts.join(QStringLiteral(", ")) << ")\n";
    });
    const dialogue::CommandObjects objects{&commands};
    QString id = dialogue::NULL_LINE_ID;
    for (int shown_lines = 0; shown_lines < MAX_LINES; ++shown_lines) {
        std::optional<dialogue::LineRecord> line;
        runtime.next_line(script, id, objects, dialogue::Mode::RUN_MUTATIONS,
                          [&line](std::optional<dialogue::LineRecord> r) { line = std::move(r); });
        if (!line) {
            out << "-- end\n";
            return 0;
        }
        if (!line->text.isEmpty()) {
            out << shown(line->character, line->text) << '\n';
            if (reached)
                reached->insert(line->id);
        }
        if (const QString until = line->tag_value(QStringLiteral("block-until")); !until.isEmpty())
            out << "-- the game holds here until " << until << '\n';
        if (line->responses.isEmpty()) {
            id = line->next_id;
            continue;
        }
        for (qsizetype r = 0; r < line->responses.size(); ++r)
            out << "  " << (r + 1) << ") " << shown(line->responses[r].character, line->responses[r].text) << '\n';
        if (choices.isEmpty()) {
            out << "-- waiting for a choice\n";
            return 0;
        }
        const int pick = choices.takeFirst();
        if (pick > line->responses.size()) {
            err << "zel-dialogue play: response " << pick << " is not offered; there are " << line->responses.size()
                << '\n';
            return EXIT_USAGE;
        }
        const dialogue::ResponseRecord& response = line->responses[pick - 1];
        out << "> " << pick << '\n';
        if (reached)
            reached->insert(response.id);
        if (!response.character.isEmpty())
            out << shown(response.character, response.text) << '\n';
        if (!script->has_line(response.next_id)) {
            out << "-- this response leads nowhere; the game would offer the same choice again\n";
            return 0;
        }
        id = response.next_id;
    }
    err << "zel-dialogue play: stopped after " << MAX_LINES << " lines\n";
    return EXIT_SCRIPT_ERRORS;
}

int play(const QStringList& args, QTextStream& out, QTextStream& err) {
    PlayOptions options;
    QStringList rest;
    if (!parse_play_options(args, QStringLiteral("play"), &options, &rest, err))
        return EXIT_USAGE;
    QString file;
    for (const QString& a : rest) {
        if (a.startsWith(u"-")) {
            err << "zel-dialogue play: unknown option " << a << '\n';
            return EXIT_USAGE;
        }
        if (!file.isEmpty()) {
            err << "zel-dialogue play: one script at a time\n";
            return EXIT_USAGE;
        }
        file = a;
    }
    if (file.isEmpty()) {
        err << "zel-dialogue play: no script given\n";
        return EXIT_USAGE;
    }
    dialogue::ScriptPtr script;
    if (const ScriptLoad load = load_script(file, err, nullptr, &script); load != ScriptLoad::Ok)
        return exit_code_of(load);
    return play_script(script, options, out, err, nullptr);
}

}  // namespace dialogue_tool
