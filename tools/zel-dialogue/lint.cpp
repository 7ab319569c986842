#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <span>

#include "core/chat_app/chapter_check.h"
#include "core/chat_app/command_table.h"
#include "core/chat_app/roster.h"
#include "core/chat_app/util_dialogue.h"
#include "dialogue/media_text.h"
#include "dialogue/parser.h"
#include "dialogue/suggest.h"
#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/lint.h"
#include "zel-dialogue/lint_flow.h"
#include "zel-dialogue/story_index.h"
#include "zel-dialogue/texts.h"

namespace dialogue_tool {

namespace {

using dialogue::Severity;

void check_media(const dialogue::DialogueScript& script, const QString& asset_root, dialogue::Diagnostics& out) {
    static const QString prefix = QStringLiteral("asset://");
    for (const dialogue::Node& n : script.nodes()) {
        if (n.kind != dialogue::Node::Kind::Line)
            continue;
        const dialogue::MediaText media = dialogue::media_text(n.text.view());
        if (!media.is_media())
            continue;
        // The game takes the prefix in any case; lower case is how the
        // scripts agree to write it, so that a search for one finds them all.
        if (!media.written_in_lower_case)
            out.append({script.file(), n.line, n.column, Severity::Warning, QStringLiteral("media-case"),
                        QStringLiteral("write the media prefix %1 in lower case: %2")
                            .arg(n.text.view().left(media.prefix_size), dialogue::media_prefix(media.kind))});
        if (asset_root.isEmpty())
            continue;
        const QString& path = media.path;
        QString problem;
        if (!path.startsWith(prefix))
            problem = QStringLiteral("a media path is a full asset path (asset://...): %1").arg(path);
        else if (!QFileInfo(QDir(asset_root).filePath(path.mid(prefix.size()))).isFile())
            problem = QStringLiteral("no file %1 under the asset root").arg(path);
        if (!problem.isEmpty())
            out.append({script.file(), n.line, n.column, Severity::Warning, QStringLiteral("missing-media"), problem});
    }
}

// The game refuses these jumps at run time; lint says so first.
// CHAPTERS are the asset paths of the story's scripts, for a likely name.
void check_jumps(const dialogue::DialogueScript& script, const QString& asset_root, const QStringList& chapters,
                 dialogue::Diagnostics& out) {
    for (const LiteralCall& call : literal_calls(script)) {
        if (call.name != u"jump_chapter" || call.args.isEmpty() || !call.args[0].isString())
            continue;
        if (const QString problem = core::chapter_check::problem(call.text(0), asset_root); !problem.isEmpty())
            out.append({script.file(), call.line, call.column, Severity::Error, QStringLiteral("missing-chapter"),
                        problem + dialogue::did_you_mean(call.text(0), chapters)});
    }
}

// Names that point into other chats or the roster, where a typo holds a
// conversation for ever or reads null with nothing to see in the script.
void check_across_chats(const dialogue::DialogueScript& script, const StoryIndex& story, dialogue::Diagnostics& out) {
    auto warn = [&](int line, int column, const char* code, const QString& message) {
        out.append({script.file(), line, column, Severity::Warning, QString::fromLatin1(code), message});
    };
    auto check_marker = [&](int line, int column, const QString& chat, const QString& marker) {
        if (!story.has_chat(chat))
            warn(line, column, "unknown-chat",
                 QStringLiteral("there is no chat %1 in the roster%2")
                     .arg(chat, dialogue::did_you_mean(chat.toLower(), story.chats())));
        else if (!story.registers(chat, marker))
            warn(line, column, "unknown-marker",
                 QStringLiteral("no script of %1 registers the marker %2%3")
                     .arg(chat, marker, dialogue::did_you_mean(marker, story.markers_of(chat))));
    };
    auto check_chat = [&](int line, int column, const QString& chat) {
        if (!story.has_chat(chat))
            warn(line, column, "unknown-chat",
                 QStringLiteral("there is no chat %1 in the roster%2")
                     .arg(chat, dialogue::did_you_mean(chat.toLower(), story.chats())));
    };
    for (const dialogue::Node& n : script.nodes()) {
        if (n.kind != dialogue::Node::Kind::Line)
            continue;
        const QString until =
            script.tag_value(static_cast<int>(&n - script.nodes().data()), QStringLiteral("block-until"));
        if (until.isEmpty())
            continue;
        const qsizetype dot = until.indexOf(u'.');
        if (dot <= 0 || dot + 1 >= until.size())
            warn(n.line, n.column, "unknown-marker",
                 QStringLiteral("block-until names a chat and a marker: [block-until=CHAT.MARKER], not %1").arg(until));
        else
            check_marker(n.line, n.column, until.left(dot), until.mid(dot + 1));
    }
    for (const LiteralCall& call : literal_calls(script)) {
        const QString& name = call.name;
        if ((name == u"chat_has_marker" || name == u"rollback_character_to_marker") && !call.text(0).isEmpty() &&
            !call.text(1).isEmpty()) {
            check_marker(call.line, call.column, call.text(0), call.text(1));
        } else if ((name == u"read_global" || name == u"global_exists") && !call.text(0).isEmpty()) {
            if (!story.writes_global(call.text(0)))
                warn(call.line, call.column, "unwritten-global",
                     QStringLiteral("no script writes the global %1").arg(call.text(0)));
        } else if (name == u"read_chat" && !call.text(0).isEmpty() && !call.text(1).isEmpty()) {
            if (!story.has_chat(call.text(0)))
                check_chat(call.line, call.column, call.text(0));
            else if (!story.writes_variable(call.text(0), call.text(1)))
                warn(call.line, call.column, "unwritten-variable",
                     QStringLiteral("no script of %1 writes %2").arg(call.text(0), call.text(1)));
        } else if ((name == u"unlock_character" || name == u"lock_character" || name == u"is_character_unlocked") &&
                   !call.text(0).isEmpty()) {
            check_chat(call.line, call.column, call.text(0));
        } else if (name == u"on_rollback" &&
                   (call.text(0) == u"lock_character" || call.text(0) == u"unlock_character") && call.args.size() > 1 &&
                   call.args[1].isArray()) {
            for (const QJsonValue& chat : call.args[1].toArray())
                if (chat.isString())
                    check_chat(call.line, call.column, chat.toString());
        }
    }
}

// A chat's own variables and the globals, each written somewhere and read
// somewhere: a name written only is a value no line ever looks at, a name
// read only is null for ever, and either is most often the other's typo.
// CHATS are the chats the script belongs to; a script no chat reaches keeps
// its variables to itself. Each name is reported once, where it first shows.
void check_variables(const dialogue::DialogueScript& script, const QStringList& chats, const StoryIndex& story,
                     dialogue::Diagnostics& out) {
    const QList<LiteralCall> calls = literal_calls(script);
    QSet<QString> own_writes, own_reads;
    for (const LiteralCall& call : calls) {
        if (call.name == u"write" || call.name == u"init")
            own_writes.insert(call.text(0));
        else if (call.name == u"read" || call.name == u"exists")
            own_reads.insert(call.text(0));
    }
    QSet<QString> reported;
    auto warn = [&](const LiteralCall& call, const char* code, const QString& message) {
        if (!reported.contains(QString::fromLatin1(code) + u' ' + call.text(0))) {
            reported.insert(QString::fromLatin1(code) + u' ' + call.text(0));
            out.append({script.file(), call.line, call.column, Severity::Warning, QString::fromLatin1(code), message});
        }
    };
    for (const LiteralCall& call : calls) {
        const QString name = call.text(0);
        if (name.isEmpty())
            continue;
        if (call.name == u"read" || call.name == u"exists") {
            if (chats.isEmpty() && !own_writes.contains(name))
                warn(call, "unwritten-variable",
                     QStringLiteral("this script never writes %1%2")
                         .arg(name, dialogue::did_you_mean(name, QStringList(own_writes.cbegin(), own_writes.cend()))));
            for (const QString& chat : chats)
                if (!story.writes_variable(chat, name)) {
                    warn(call, "unwritten-variable", QStringLiteral("no script of %1 writes %2").arg(chat, name));
                    break;
                }
        } else if (call.name == u"write" || call.name == u"init") {
            if (chats.isEmpty() && !own_reads.contains(name))
                warn(call, "unread-variable", QStringLiteral("this script writes %1 but never reads it").arg(name));
            for (const QString& chat : chats)
                if (!story.reads_variable(chat, name)) {
                    warn(call, "unread-variable",
                         QStringLiteral("no script reads the variable %1 of %2 (with read, exists or read_chat)")
                             .arg(name, chat));
                    break;
                }
        } else if ((call.name == u"write_global" || call.name == u"init_global") && !story.reads_global(name)) {
            warn(call, "unread-global", QStringLiteral("no script reads the global %1").arg(name));
        }
    }
}

// Speakers are chats' characters, the player or the system. In a one-to-one
// chat every character's line is shown under the chat's name whatever the
// script calls the speaker, so there only a near miss of Player or System,
// which turns the player's bubble into the character's, is a slip.
void check_speakers(const dialogue::DialogueScript& script, const QStringList& chats, const StoryIndex& story,
                    dialogue::Diagnostics& out) {
    static const QStringList people{QStringLiteral("Player"), QStringLiteral("System")};
    QSet<QString> known{QStringLiteral("player"), QStringLiteral("system")};
    QStringList shown = people;
    for (const QString& chat : story.chats()) {
        known.insert(chat.toLower());
        const QString name = util_dialogue::is_rosedrop_chat(chat) ? util_dialogue::rosedrop_chat_to_char_name(chat)
                                                                   : util_dialogue::chat_to_character_name(chat);
        known.insert(name.toLower());
        shown.append(name);
    }
    bool group = chats.isEmpty();
    for (const QString& chat : chats) {
        QString name = chat.toLower();
        if (name.startsWith(u"dev_"))
            name.remove(0, 4);
        group = group || name.startsWith(u"group_");
    }
    QSet<QString> seen;
    auto check = [&](const QString& speaker, int line, int column) {
        if (speaker.isEmpty() || seen.contains(speaker))
            return;
        seen.insert(speaker);
        if (known.contains(speaker.toLower()) || known.contains(util_dialogue::display_capitalize(speaker).toLower()))
            return;
        if (group) {
            out.append({script.file(), line, column, Severity::Warning, QStringLiteral("unknown-speaker"),
                        QStringLiteral("the speaker %1 is no chat's character, nor Player or System%2")
                            .arg(speaker, dialogue::did_you_mean(speaker, shown))});
        } else if (const QString meant = dialogue::closest_name(speaker, people); !meant.isEmpty()) {
            out.append({script.file(), line, column, Severity::Warning, QStringLiteral("unknown-speaker"),
                        QStringLiteral("the speaker %1 is not %2, so the line shows as the character's (did you "
                                       "mean %2?)")
                            .arg(speaker, meant)});
        }
    };
    for (const dialogue::Node& n : script.nodes()) {
        if (n.kind == dialogue::Node::Kind::Line)
            check(n.speaker, n.line, n.column);
        else if (n.kind == dialogue::Node::Kind::Choice)
            for (const dialogue::Response& r : n.responses)
                check(r.speaker, r.line, r.column);
    }
}

// The texts a notification shows as it is written: its literals, outside the
// calls whose answers join them (a read_chat's chat name is no shown word).
void shown_literals(const dialogue::DialogueScript& script, int index, QStringList& out) {
    const dialogue::Expr& e = script.exprs()[static_cast<size_t>(index)];
    if (e.kind == dialogue::Expr::Kind::Literal) {
        if (const QJsonValue v = script.literal(e); v.isString())
            out.append(v.toString());
        return;
    }
    if (e.kind == dialogue::Expr::Kind::Call)
        return;
    for (int child : script.children(e))
        shown_literals(script, child, out);
}

// Whether `name` stands in `text` as a word of its own, in the letter case
// written: "Polly" in "Polly's Lamp Chat", not "Anna" in "Annabel".
bool names_word(const QString& text, const QString& name) {
    const auto word_char = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        if ((at == 0 || !word_char(text[at - 1])) && (end == text.size() || !word_char(text[end])))
            return true;
    }
    return false;
}

// A banner that names a contact but leads nowhere: the player taps it to
// answer and nothing opens. Names count as the contact list shows them
// (Rachel's Bull), or as the roster writes them where that is no plain word
// ("rachel's_bull", but not "amber", which a banner may mean as a colour); the
// longest one found is the chat the banner announces.
void check_notification_targets(const dialogue::DialogueScript& script, const StoryIndex& story,
                                dialogue::Diagnostics& out) {
    struct Named {
        QString chat, shown;
    };
    QList<Named> roster;
    for (const QString& chat : story.roster_names())
        roster.append({chat, util_dialogue::is_rosedrop_chat(chat) ? util_dialogue::rosedrop_chat_to_char_name(chat)
                                                                   : util_dialogue::chat_to_character_name(chat)});
    for (int i = 0; i < static_cast<int>(script.exprs().size()); ++i) {
        const dialogue::Expr& e = script.exprs()[static_cast<size_t>(i)];
        if (e.kind != dialogue::Expr::Kind::Call || script.name(e) != u"show_notification" || e.count == 0)
            continue;
        const std::span<const int> args = script.children(e);
        if (args.size() >= 3) {
            const dialogue::Expr& target = script.exprs()[static_cast<size_t>(args[2])];
            // A target worked out while playing may lead anywhere.
            if (target.kind != dialogue::Expr::Kind::Literal || !script.literal(target).toString().trimmed().isEmpty())
                continue;
        }
        QStringList texts;
        shown_literals(script, args[0], texts);
        const Named* found = nullptr;
        QString found_as;
        for (const QString& text : std::as_const(texts))
            for (const Named& named : roster)
                for (const QString& name : {named.shown, named.chat})
                    if (name.size() > found_as.size() && names_word(text, name) &&
                        (name == named.shown || name != named.shown.toLower())) {
                        found = &named;
                        found_as = name;
                    }
        if (!found)
            continue;
        const QString fix = util_dialogue::is_rosedrop_chat(found->chat)
                                ? QStringLiteral("the creator app's screen that shows %1").arg(found->shown)
                                : QStringLiteral("\"chatapp:%1\"").arg(found->chat);
        out.append({script.file(), e.line, e.column, Severity::Warning, QStringLiteral("notification-target"),
                    QStringLiteral("this notification names %1 but has no target, so tapping it opens nothing: "
                                   "give it %2 as its third argument")
                        .arg(found_as, fix)});
    }
}

dialogue::ScriptPtr read_story_script(const QString& file) {
    QByteArray bytes;
    QString ignored;
    QTextStream quiet(&ignored);
    if (!read_script_bytes(file, &bytes, quiet))
        return nullptr;
    return dialogue::parse_script_utf8(bytes, file);
}

QJsonObject to_json(const dialogue::Diagnostic& d) {
    return {{"file", d.file},     {"line", d.line},
            {"column", d.column}, {"severity", d.severity == Severity::Error ? "error" : "warning"},
            {"code", d.code},     {"message", d.message}};
}

}  // namespace

QStringList scripts_under(const QString& asset_root) {
    QStringList files;
    QDirIterator it(asset_root + QStringLiteral("/assets/dialogue"), {QStringLiteral("*.dialogue")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// The roster's problems as the game would log them, placed in the roster file.
dialogue::Diagnostics roster_diagnostics(const core::roster::Roster& roster) {
    dialogue::Diagnostics found;
    for (const core::roster::Problem& p : roster.problems) {
        const QString message = p.row > 0 ? QStringLiteral("row %1: %2").arg(p.row).arg(p.reason) : p.reason;
        found.append({p.file, std::max(p.line, 1), 1,
                      p.level == core::roster::Problem::Level::Error ? Severity::Error : Severity::Warning, p.code,
                      message});
    }
    return found;
}

// The nearest folder above `file` that holds assets/, empty when none does.
QString story_root_above(const QString& file) {
    QDir dir = QFileInfo(file).absoluteDir();
    while (true) {
        if (QFileInfo(dir.filePath(QStringLiteral("assets"))).isDir())
            return dir.path();
        if (!dir.cdUp())
            return {};
    }
}

QList<dialogue::Diagnostics> lint_sources(const QList<LintSource>& sources, const LintOptions& lint_options) {
    const QString& asset_root = lint_options.asset_root;
    dialogue::ParseOptions options;
    options.commands = &core::command_table::game_commands();

    QList<dialogue::ScriptPtr> scripts;
    for (const LintSource& source : sources)
        scripts.append(dialogue::parse_script_utf8(source.bytes, source.file, options));
    const bool across_chats = lint_options.across_chats;
    StoryIndex story;
    // The story's own roster, read as the game reads it; a folder of scripts
    // without one is checked against the game's.
    if (!asset_root.isEmpty() && QFileInfo::exists(QDir(asset_root).filePath(core::roster::RELATIVE_PATH)))
        story.use_roster(core::roster::read(asset_root).characters);
    const QStringList story_files = asset_root.isEmpty() ? QStringList() : scripts_under(asset_root);
    QStringList chapters;
    for (const QString& file : story_files)
        chapters.append(asset_path_of(file, asset_root));
    if (across_chats) {
        QSet<QString> added;
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString path = asset_path_of(sources[i].file, asset_root);
            story.add(path, scripts[i]);
            added.insert(path.isEmpty() ? sources[i].file : path);
        }
        if (!asset_root.isEmpty()) {
            for (const QString& file : story_files) {
                const QString path = asset_path_of(file, asset_root);
                if (added.contains(path))
                    continue;
                if (const dialogue::ScriptPtr script =
                        lint_options.story_script ? lint_options.story_script(file) : read_story_script(file))
                    story.add(path, script);
            }
        }
        story.link();
    }

    QList<dialogue::Diagnostics> all;
    // Explicit keys are shared by every script of a catalogue: one key with two
    // texts would give one of them the other's translation.
    QHash<QString, QPair<QString, QString>> keyed;  // key -> text, where
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString& file = sources[i].file;
        const dialogue::DialogueScript& script = *scripts[i];
        dialogue::Diagnostics found = script.diagnostics();
        check_media(script, asset_root, found);
        check_jumps(script, asset_root, chapters, found);
        check_notification_targets(script, story, found);
        if (across_chats) {
            check_across_chats(script, story, found);
            const QStringList chats = story.chats_of(asset_path_of(file, asset_root));
            check_variables(script, chats, story, found);
            check_speakers(script, chats, story, found);
            check_unset_reads(
                script,
                [&](bool global, const QString& name) {
                    return (global ? story.global_writers(name) : story.variable_writers(name)) > 1;
                },
                found);
        }
        for (const ScriptText& t : translatable_texts(script)) {
            if (!t.explicit_key || !t.context.isEmpty())
                continue;
            const QString where = QStringLiteral("%1:%2").arg(file).arg(t.line);
            auto it = keyed.constFind(t.key);
            if (it == keyed.cend())
                keyed.insert(t.key, {t.text, where});
            else if (it->first != t.text)
                found.append(
                    {file, t.line, 1, Severity::Warning, QStringLiteral("dup-key"),
                     QStringLiteral("the key %1 already stands for another text at %2").arg(t.key, it->second)});
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        all.append(std::move(found));
    }
    return all;
}

int lint(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    QString asset_root;
    bool json = false;
    bool verbose = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--verbose") {
            verbose = true;
        } else if (args[i] == u"--asset-root") {
            if (i + 1 >= args.size()) {
                err << "zel-dialogue lint: --asset-root needs a directory\n";
                return EXIT_USAGE;
            }
            asset_root = args[++i];
        } else if (args[i].startsWith(u"--format=")) {
            const QString format = args[i].mid(9);
            if (format != u"gcc" && format != u"json") {
                err << "zel-dialogue lint: --format is gcc or json, not " << format << '\n';
                return EXIT_USAGE;
            }
            json = format == u"json";
        } else if (args[i].startsWith(u"-")) {
            err << "zel-dialogue lint: unknown option " << args[i] << '\n';
            return EXIT_USAGE;
        } else {
            files << args[i];
        }
    }
    if (!asset_root.isEmpty() && !QFileInfo(asset_root).isDir()) {
        err << "zel-dialogue lint: no directory " << asset_root << '\n';
        return EXIT_USAGE;
    }
    if (files.isEmpty() && !asset_root.isEmpty())
        files = scripts_under(asset_root);
    if (files.isEmpty()) {
        err << "zel-dialogue lint: no script given\n";
        return EXIT_USAGE;
    }
    // Anything else read as a script gives a syntax error a line; one line says it.
    for (const QString& file : files) {
        if (!file.endsWith(QStringLiteral(".dialogue"))) {
            err << "zel-dialogue lint: " << file << " is not a dialogue script (.dialogue)\n";
            return EXIT_USAGE;
        }
    }
    // A script inside a story folder is linted with the rest of its story.
    if (asset_root.isEmpty()) {
        asset_root = story_root_above(files.first());
        if (verbose)
            err << "zel-dialogue lint: "
                << (asset_root.isEmpty()
                        ? QStringLiteral("no asset root above %1; only the files given are checked").arg(files.first())
                        : QStringLiteral("asset root %1, found above %2").arg(asset_root, files.first()))
                << '\n';
    } else if (verbose) {
        err << "zel-dialogue lint: asset root " << asset_root << " (--asset-root)\n";
    }
    QList<LintSource> sources;
    for (const QString& file : files) {
        LintSource source{file, {}};
        if (!read_script_bytes(file, &source.bytes, err))
            return EXIT_USAGE;
        sources.append(std::move(source));
    }
    LintOptions options;
    options.asset_root = asset_root;
    // Another chat's markers and variables can only be looked up with the
    // rest of the story at hand: the other files given, and with an asset
    // root every script under it.
    options.across_chats = files.size() > 1 || !asset_root.isEmpty();

    // The roster's problems come first, placed in the roster file.
    dialogue::Diagnostics roster_found;
    if (!asset_root.isEmpty() && QFileInfo::exists(QDir(asset_root).filePath(core::roster::RELATIVE_PATH)))
        roster_found = roster_diagnostics(core::roster::read(asset_root));
    bool errors = dialogue::has_errors(roster_found);
    QJsonArray all;
    for (const dialogue::Diagnostics& found :
         QList<dialogue::Diagnostics>{roster_found} + lint_sources(sources, options)) {
        for (const dialogue::Diagnostic& d : found) {
            if (json)
                all.append(to_json(d));
            else
                out << d.to_string() << '\n';
        }
        errors = errors || dialogue::has_errors(found);
    }
    if (json)
        out << QJsonDocument(all).toJson(QJsonDocument::Compact) << '\n';
    return errors ? EXIT_SCRIPT_ERRORS : 0;
}

}  // namespace dialogue_tool
