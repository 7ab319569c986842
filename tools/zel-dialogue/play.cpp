/*
 * Plays a dialogue script in the terminal. The arguments become options and a starting place; a
 * Player then fetches line after line from the dialogue runtime, while PlayCommands answers the
 * script's commands from --set, from earlier writes and from a save when one is named. With an
 * input the run is interactive: it asks for answers, follows chapter jumps and can step back.
 * Without one it prints a repeatable transcript. seed() has to run before play(), which keeps a
 * copy of the variables for starting over. Saves are read through a process-wide folder setting
 * that is swapped only for the length of each read.
 */
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>

#include <cstdio>
#include <optional>
#include <unistd.h>

#include "core/chat_app/chapter_check.h"
#include "core/chat_app/chat_app_dm_rules.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/save/save_version_checker.h"
#include "dialogue/dialogue_runtime.h"
#include "dialogue/parser.h"
#include "dialogue/value.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"
#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/story_index.h"

namespace dialogue_tool {

namespace {

// Bounds the passes of the play loop, so a script that circles without a choice still ends, with
// an error.
constexpr int MAX_LINES = 10000;

namespace rules = core::chat_app_dm_rules;

// One chat as a save holds it, read without touching the save.
struct SavedChat {
    // False both for a chat without a save file and for one whose file did not load.
    bool found = false;
    QString dialogue_file, current_id, next_id;
    QJsonObject variables;
    QSet<QString> markers;
};

// Points the game's own loaders at the save folder for as long as it lives,
// and keeps what they log from the terminal.
class SaveFolder {
public:
    // The old folder is read before the body replaces it, so the destructor can put it back. The
    // setting is shared by the whole process: while an instance lives, every user path resolves
    // inside the save.
    explicit SaveFolder(const QString& dir) : _before(platform::paths::user_data_root()) {
        platform::paths::set_user_data_root(dir);
    }
    ~SaveFolder() { platform::paths::set_user_data_root(_before); }
    // A copy would restore the folder a second time, perhaps long after someone else had set it.
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    // Ask while the instance is alive: the captured messages belong to it.
    QStringList problems() const { return _capture.texts(platform::log::Stream::Err); }

private:
    QString _before;
    platform::log::Capture _capture;
};

SavedChat read_saved_chat(const QString& user_data_dir, const QString& chat, QStringList* problems) {
    SaveFolder folder(user_data_dir);
    ChatData data;
    data.chat_name = chat.toLower();
    SavedChat out;
    // The file's existence is tested first, so for a missing file no load is tried, and it can
    // leave no load error among the problems.
    if (!QFileInfo::exists(data.file_path()) || !data.load_from_file()) {
        if (problems)
            *problems = folder.problems();
        return out;
    }
    out.found = true;
    out.dialogue_file = data.dialogue_file;
    out.current_id = data.current_id;
    out.next_id = data.next_id;
    out.variables = data.data_state;
    // Only the markers' names are kept; their values play no part in whether a chat has one.
    for (auto it = data.history_markers_state.cbegin(); it != data.history_markers_state.cend(); ++it)
        out.markers.insert(it.key());
    return out;
}

// Gives the globals as the save holds them. Any outcome but a full load gives an empty object, so
// a play goes on without globals rather than failing.
QJsonObject read_saved_globals(const QString& user_data_dir) {
    SaveFolder folder(user_data_dir);
    using platform::log::Stream;
    const platform::save_files::LoadReport report{{Stream::Out, {}}, {Stream::Err, {}}, Stream::Err, {Stream::Err, {}}};
    platform::save_files::DamagedFile unused;
    std::optional<platform::json::Document> document;
    if (platform::save_files::load(platform::paths::user_path(ChatAppGlobal::SAVE_DIR + ChatAppGlobal::FILE_NAME),
                                   platform::save_files::Shape::Object, report, unused,
                                   &document) != platform::save_files::LoadResult::Loaded)
        return {};
    return document->root().to_qt().toObject();
}

// The save format's version as save_info holds it; empty without one.
QString saved_version(const QString& user_data_dir) {
    SaveFolder folder(user_data_dir);
    using platform::log::Stream;
    const platform::save_files::LoadReport report{{Stream::Out, {}}, {Stream::Err, {}}, Stream::Err, {Stream::Err, {}}};
    platform::save_files::DamagedFile unused;
    std::optional<platform::json::Document> document;
    if (platform::save_files::load(platform::paths::user_path(SaveVersionChecker::SAVE_INFO_FILE),
                                   platform::save_files::Shape::Object, report, unused,
                                   &document) != platform::save_files::LoadResult::Loaded)
        return {};
    const QJsonValue version = document->root().to_qt().toObject().value("version");
    // A version that is missing or not a string counts as none, and the caller then prints no
    // warning.
    return version.isString() ? version.toString() : QString();
}

// What a real save answers: the other chats' variables and markers, read
// once each when first asked.
class SaveLookup {
public:
    explicit SaveLookup(QString user_data_dir) : _dir(std::move(user_data_dir)) {}

    const SavedChat& chat(const QString& name) {
        // Names are looked up in lower case, so "Mabel" and "mabel" share one entry and one read.
        const QString key = name.toLower();
        auto it = _chats.find(key);
        if (it == _chats.end())
            it = _chats.insert(key, read_saved_chat(_dir, key, nullptr));
        // A chat that could not be read is kept too, with `found` false, so it is not tried again.
        // The reference points into the hash: use it before asking for another chat, since an
        // insertion may move the entries.
        return *it;
    }

private:
    QString _dir;
    QHash<QString, SavedChat> _chats;
};

// Stands in for the game: every command exists, reads answer from --set and
// from what the script wrote before, a call that --set names as
// "name(arg,arg)" answers its value, everything else gives null. With a save,
// the chat's variables, the globals and the other chats start as it holds them.
class PlayCommands : public dialogue::CommandObject {
public:
    QHash<QString, QJsonValue> calls;      // --set, as given: "name(args)" and names alike
    QHash<QString, QJsonValue> variables;  // the chat's own: a jump back restores them
    QHash<QString, QJsonValue> globals;    // outlive a jump back, as in the game
    // Null when the play starts without a save; not owned.
    SaveLookup* save = nullptr;
    bool follow_jumps = false;
    QString jump;  // the chapter the last jump_chapter asked for, while following

    // Every name passes, so a script can be played without the game that implements its commands.
    bool has_command(const QString&) const override { return true; }
    std::optional<dialogue::Arity> arity(const QString&) const override { return std::nullopt; }
    dialogue::CommandResult call(const QString& name, const QJsonArray& args) override {
        // The arguments are joined by commas without spaces, in their display form: a call of
        // chat_has_marker with "mabel" and "met" is looked up as "chat_has_marker(mabel,met)",
        // which is how --set spells it.
        QStringList shown_args;
        for (const QJsonValue& a : args)
            shown_args << dialogue::value::display(a);
        // This comes before everything else, so --set wins over the save and even over writes: a
        // write call named there gives its value and stores nothing.
        if (auto it = calls.constFind(name + u'(' + shown_args.join(u',') + u')'); it != calls.cend())
            return *it;
        // Without arguments the key is the empty string, and the commands below that need a second
        // argument check for it themselves.
        const QString key = shown_args.value(0);
        // A variable nobody has set or written gives null, the default of value().
        if (name == u"read")
            return variables.value(key);
        if (name == u"read_global")
            return globals.value(key);
        if (name == u"read_chat" && args.size() >= 2) {
            // A variable named in --set beats the save. If the save has no such variable in that
            // chat, or there is no save, the answer comes from this play's own variables, where
            // seed() has put the --set values.
            if (save && !calls.contains(shown_args[1])) {
                const SavedChat& other = save->chat(key);
                if (other.variables.contains(shown_args[1]))
                    return other.variables.value(shown_args[1]);
            }
            return variables.value(shown_args[1]);
        }
        // Without a save this falls through to the null at the end, which is why --set can name
        // the call.
        if (name == u"chat_has_marker" && args.size() >= 2 && save)
            return QJsonValue(save->chat(key).markers.contains(shown_args[1]));
        if (name == u"exists")
            return QJsonValue(variables.contains(key));
        if (name == u"global_exists")
            return QJsonValue(globals.contains(key));
        if (name == u"write" && args.size() >= 2)
            variables.insert(key, args.at(1));
        // Unlike a write, an init leaves a variable that exists as it is, so a value from the save
        // or from --set survives the script's opening lines.
        if (name == u"init" && args.size() >= 2 && !variables.contains(key))
            variables.insert(key, args.at(1));
        if (name == u"write_global" && args.size() >= 2)
            globals.insert(key, args.at(1));
        if (name == u"init_global" && args.size() >= 2 && !globals.contains(key))
            globals.insert(key, args.at(1));
        // The jump is only noted here, in the middle of a fetch; the play loop acts on it once the
        // fetch has returned. A second jump in the same fetch replaces the first.
        if (name == u"jump_chapter" && follow_jumps && !args.isEmpty() && args.at(0).isString())
            jump = args.at(0).toString();
        return {};
    }

    // Whether `chat` holds `marker`, as far as --set and the save tell;
    // nothing when neither does.
    std::optional<bool> has_marker(const QString& chat, const QString& marker) {
        // The key is built in the same form as in call(), so one --set answers both a script's
        // question and a line that waits for the marker.
        if (auto it = calls.constFind(QStringLiteral("chat_has_marker(%1,%2)").arg(chat, marker)); it != calls.cend())
            return dialogue::value::truthy(*it);
        if (save)
            return save->chat(chat).markers.contains(marker);
        return std::nullopt;
    }
};

// Reads the value of a --set pair: true, false and null as themselves, 3 as a number, met as text.
// Quotes force text, so "3" in quotes stays a string and is not a number.
QJsonValue parse_value(const QString& text) {
    if (text == u"true" || text == u"false")
        return text == u"true";
    if (text == u"null")
        return QJsonValue();
    bool number = false;
    const double d = text.toDouble(&number);
    if (number)
        return d;
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QString shown(const QString& speaker, const QString& text) {
    return speaker.isEmpty() ? text : speaker + QStringLiteral(": ") + text;
}

// When a line of the past was sent, counted from the chat's first opening.
QString backlog_when(const dialogue::BacklogLine& b) {
    const auto plural = [](int n, const char* unit) {
        return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? "" : "s");
    };
    switch (b.when) {
        case dialogue::BacklogLine::When::DaysAgoAt: {
            // Both parts are padded to two digits: minute 65 of the day reads 01:05, and 1150
            // reads 19:10.
            const QString clock = QStringLiteral("%1:%2")
                                      .arg(b.minute_of_day / 60, 2, 10, QChar(u'0'))
                                      .arg(b.minute_of_day % 60, 2, 10, QChar(u'0'));
            // One day back at minute 1150 gives "yesterday, 19:10", three days back "3 days ago,
            // 19:10".
            return (b.amount == 1 ? QStringLiteral("yesterday") : plural(b.amount, "day")) + QStringLiteral(", ") +
                   clock;
        }
        case dialogue::BacklogLine::When::HoursAgo:
            return plural(b.amount, "hour");
        case dialogue::BacklogLine::When::MinutesAgo:
            return plural(b.amount, "minute");
    }
    return {};
}

// A media line as its bubble shows it.
QString as_bubble(const QString& text) {
    // Only a play with an input shows lines this way. A transcript prints the source text, so it
    // still tells which media line the script has.
    const rules::MediaLine media = rules::media_line(text);
    switch (media.kind) {
        case rules::MediaKind::NONE:
            return text;
        case rules::MediaKind::IMAGE:
            return QStringLiteral("[picture %1, now in the gallery]").arg(media.path);
        case rules::MediaKind::IMAGE_NO_UNLOCK:
            return QStringLiteral("[picture %1]").arg(media.path);
        case rules::MediaKind::IMAGE_PIXELATED:
            return QStringLiteral("[pixelated picture %1]").arg(media.path);
        case rules::MediaKind::AUDIO:
            return QStringLiteral("[voice message %1, now in the gallery]").arg(media.path);
        case rules::MediaKind::AUDIO_NO_UNLOCK:
            return QStringLiteral("[voice message %1]").arg(media.path);
        case rules::MediaKind::VIDEO:
            return QStringLiteral("[video %1, now in the gallery]").arg(media.path);
        case rules::MediaKind::VIDEO_NO_UNLOCK:
            return QStringLiteral("[video %1]").arg(media.path);
    }
    return text;
}

// Where a play starts: the script's start, a section, or a saved place.
struct Start {
    dialogue::ScriptPtr script;
    QString chapter;  // its asset path, when it has one
    // -1 when no section was asked for; otherwise an index into the script's sections.
    int section = -1;
    // Empty unless a save is played from the middle of its chapter.
    QString saved_id;  // the line a save stands on
    QString saved_chat;
};

// Plays one run. Without `input` it prints the transcript the golden plays
// record: one chapter, media lines as written, holds passed, the choices
// taken from --choose. With it, it plays as the game does and asks for every
// answer.
class Player {
public:
    // Whether `input` is null decides the mode for the whole run. The player keeps references to
    // the streams and bare pointers to the input, the save and the reached set, so all of them
    // must outlive it.
    Player(const PlayOptions& options, const PlayInput* input, QString asset_root, SaveLookup* save, QTextStream& out,
           QTextStream& err, QSet<QString>* reached)
        : _choices(options.choices),
          _input(input),
          _asset_root(std::move(asset_root)),
          _out(out),
          _err(err),
          _reached(reached) {
        _commands.calls = options.values;
        _commands.save = save;
        // A transcript stays in its one chapter: there a jump shows only as its "do" line.
        _commands.follow_jumps = input != nullptr;
        // Prints each mutation as the script would write it, at the moment the runtime reports it,
        // which puts it before the line that the same fetch returns.
        _runtime.set_mutation_observer([&out](const QString& name, const QJsonArray& call_args) {
            QStringList parts;
            for (const QJsonValue& v : call_args)
                parts << dialogue::value::to_source(v);
            out << "do " << name << '(' << parts.join(QStringLiteral(", ")) << ")\n";
        });
    }

    // The chat's variables and the globals the play starts with.
    void seed(const QJsonObject& variables, const QJsonObject& globals) {
        for (auto it = variables.begin(); it != variables.end(); ++it)
            _commands.variables.insert(it.key(), it.value());
        for (auto it = globals.begin(); it != globals.end(); ++it)
            _commands.globals.insert(it.key(), it.value());
        // The --set values go in last and so override the save. They go to both the variables and
        // the globals, as a pair does not say which of them it means.
        for (auto it = _commands.calls.cbegin(); it != _commands.calls.cend(); ++it) {
            _commands.variables.insert(it.key(), it.value());
            _commands.globals.insert(it.key(), it.value());
        }
    }

    // Each pass takes a line from one of three places: a choice offered again, the line a save
    // stands on, or a fresh fetch. It shows the line, then either moves to the next one or asks
    // for a response. Returns the exit code.
    int play(const Start& start) {
        _start = start;
        // Taken after seed(), so starting over also brings back what came from the save and --set.
        _start_variables = _commands.variables;
        show_backlog();
        restart();
        std::optional<dialogue::LineRecord> again;  // a choice offered anew after going back
        for (int shown_lines = 0; shown_lines < MAX_LINES; ++shown_lines) {
            std::optional<dialogue::LineRecord> line;
            // A choice offered again was shown before, so the pass goes straight to its responses.
            if (again) {
                line = std::move(again);
                again.reset();
            } else {
                // The saved line is used once, then handled like any other: its responses are
                // offered, or the play goes on to what follows it.
                if (_resume) {
                    line = std::move(_resume);
                    _resume.reset();
                    if (!line->text.isEmpty())
                        _out << "-- the save of " << _start.saved_chat << " stands here:\n";
                } else {
                    line = fetch();
                    // The fetch runs the mutations on its way to the line, so a jump may be
                    // waiting now even if no line came back.
                    if (!_commands.jump.isEmpty()) {
                        int code = 0;
                        // The request is cleared as it is taken, so each jump is tried once.
                        const bool entered = enter_chapter(std::exchange(_commands.jump, QString()), &code);
                        if (code != 0)
                            return code;
                        // Once the new chapter is entered, the line just fetched from the old one
                        // is dropped; after a refused jump it is played as usual.
                        if (entered)
                            continue;
                    }
                }
                if (!line) {
                    _out << "-- end\n";
                    return 0;
                }
                show(*line);
                if (line->responses.isEmpty()) {
                    const Answer answer = hold(*line);
                    if (answer.kind == Answer::Back) {
                        // back() gives nothing when the play starts over; the next pass then
                        // fetches from the restored start.
                        again = back();
                        continue;
                    }
                    if (answer.kind != Answer::Go)
                        return finish(answer);
                    // Only the id moves on here. What it leads to is worked out by the next fetch,
                    // after the player's answer.
                    _id = line->next_id;
                    continue;
                }
            }
            for (qsizetype r = 0; r < line->responses.size(); ++r)
                _out << "  " << (r + 1) << ") " << shown(line->responses[r].character, line->responses[r].text) << '\n';
            const Answer answer = choose(static_cast<int>(line->responses.size()));
            if (answer.kind == Answer::Back) {
                again = back();
                continue;
            }
            if (answer.kind != Answer::Pick)
                return finish(answer);
            // Records the state before the response takes effect, but after the mutations that led
            // up to this line: going back offers the choice with the variables it was first
            // offered with.
            _taken.append({_script, *line, _commands.variables});
            // Responses are numbered from 1 on the screen and in --choose, from 0 in the list.
            const dialogue::ResponseRecord& response = line->responses[answer.pick - 1];
            if (_reached)
                _reached->insert(response.id);
            // A response with a speaker is also printed as a message of the chat.
            if (!response.character.isEmpty())
                _out << shown(response.character, response.text) << '\n';
            if (!_script->has_line(response.next_id)) {
                if (!_input) {
                    _out << "-- this response leads nowhere; the game would offer the same choice again\n";
                    return 0;
                }
                _out << "-- this response leads nowhere, so the game offers the same choice again\n";
                // The choice is about to be offered again, so its record comes off; otherwise "b"
                // would lead back to this very choice.
                _taken.removeLast();
                again = line;
                continue;
            }
            // The response decides what is fetched next, not the line it belongs to.
            _id = response.next_id;
        }
        _err << "zel-dialogue play: stopped after " << MAX_LINES << " lines\n";
        return EXIT_SCRIPT_ERRORS;
    }

private:
    // What the player answered. Go is the default, so an empty answer from hold() means the play
    // goes on; `pick` counts only for Pick. The kinds from Quit on end the play through finish().
    struct Answer {
        enum Kind { Pick, Go, Back, Quit, Ended, Waiting, NotOffered } kind = Go;
        int pick = 0;
    };
    // One choice taken, with what is needed to offer it again. The script is part of it because
    // the choice may lie in an earlier chapter.
    struct Taken {
        dialogue::ScriptPtr script;
        dialogue::LineRecord line;
        QHash<QString, QJsonValue> variables;
    };

    // Sets up the state that play() was given, both at the first start and when going back with no
    // choice left.
    void restart() {
        _script = _start.script;
        _section = _start.section;
        // The null id stands for the script's first line; enter_chapter() starts a new chapter the
        // same way.
        _id = dialogue::NULL_LINE_ID;
        _commands.variables = _start_variables;
        _resume.reset();
        // As the game resumes: the line the chat stands on is on the screen
        // already, and what follows it is decided anew.
        if (!_start.saved_id.isEmpty())
            _resume = _runtime.line_at(_script, _start.saved_id, dialogue::CommandObjects{&_commands});
    }

    std::optional<dialogue::LineRecord> fetch() {
        std::optional<dialogue::LineRecord> line;
        // The callback fills a local variable, so this relies on the runtime calling it before
        // next_line() returns.
        auto done = [&line](std::optional<dialogue::LineRecord> r) { line = std::move(r); };
        const dialogue::CommandObjects objects{&_commands};
        // The section holds for one fetch only: it is reset to -1 as it is used, and from then on
        // _id leads the way.
        if (_section >= 0)
            _runtime.next_line_in_section(_script, std::exchange(_section, -1), objects, dialogue::Mode::RUN_MUTATIONS,
                                          done);
        else
            _runtime.next_line(_script, _id, objects, dialogue::Mode::RUN_MUTATIONS, done);
        return line;
    }

    // The past the chat opens with, before its first line: a save already
    // holds it, and a play from a section starts past it.
    void show_backlog() {
        if (!_start.saved_chat.isEmpty() || _start.section >= 0 || _start.script->backlog().empty())
            return;
        // The records run parallel to the script's backlog: entry i of one belongs to entry i of
        // the other. The script's side tells when a message was sent, the record who says what.
        const QList<dialogue::BacklogRecord> past = _runtime.backlog_at(_start.script, 0);
        for (size_t i = 0; i < _start.script->backlog().size(); ++i) {
            const dialogue::BacklogLine& b = _start.script->backlog()[i];
            const dialogue::BacklogRecord& r = past[static_cast<qsizetype>(i)];
            _out << '(' << backlog_when(b) << ") " << shown(r.character, _input ? as_bubble(r.text) : r.text) << '\n';
            if (_reached)
                _reached->insert(backlog_reached(b));
        }
        _out << "-- the chat opens --\n";
    }

    void show(const dialogue::LineRecord& line) {
        // A line without text prints nothing and is not counted as reached, though its responses
        // are still offered.
        if (line.text.isEmpty())
            return;
        // As the chat's divider shows it.
        if (line.is_time_skip())
            _out << "-- " << line.text << " --\n";
        else
            _out << shown(line.character, _input ? as_bubble(line.text) : line.text) << '\n';
        if (_reached)
            _reached->insert(line.id);
    }

    // The game holds a line without responses that waits for a marker no
    // save holds yet; asked, the player lets it go on as if it were there.
    Answer hold(const dialogue::LineRecord& line) {
        const QString until = line.tag_value(QStringLiteral("block-until"));
        // Without the tag there is nothing to wait for, and the default answer goes on.
        if (until.isEmpty())
            return {};
        const std::optional<rules::BlockUntil> marker = rules::parse_block_until(until);
        if (!marker) {
            _out << "-- block-until=" << until << " names no chat.marker, so the game does not hold here\n";
            return {};
        }
        // No answer from --set or a save counts as not registered, so the hold is shown.
        if (_commands.has_marker(marker->chat_name, marker->marker).value_or(false)) {
            _out << "-- " << until << " is registered, so the game does not hold here\n";
            return {};
        }
        _out << "-- the game holds here until " << until << '\n';
        // A transcript notes the hold and passes it, since there is nobody to ask.
        if (!_input)
            return {};
        // Asks until it gets Enter, a command or the end of the input; other text brings only the
        // reminder.
        for (;;) {
            const std::optional<QString> typed = ask(QStringLiteral("Enter goes on as if it were registered"));
            if (!typed)
                return {Answer::Ended};
            if (typed->isEmpty())
                return {};
            if (const std::optional<Answer> command = command_of(*typed))
                return *command;
            _out << "-- answer with Enter, b or q\n";
        }
    }

    Answer choose(int offered) {
        if (!_input) {
            // Running out of choices is a normal end, with exit code 0: a transcript may stop at
            // an open choice.
            if (_choices.isEmpty()) {
                _out << "-- waiting for a choice\n";
                return {Answer::Waiting};
            }
            // The numbers are used up in order over the whole run, one for each choice met.
            const int pick = _choices.takeFirst();
            // Only the upper end is checked, as parse_play_options() has already refused numbers
            // below 1.
            if (pick > offered) {
                _err << "zel-dialogue play: response " << pick << " is not offered; there are " << offered << '\n';
                return {Answer::NotOffered};
            }
            _out << "> " << pick << '\n';
            return {Answer::Pick, pick};
        }
        for (;;) {
            const std::optional<QString> typed = ask(QStringLiteral("choose 1-%1").arg(offered));
            if (!typed)
                return {Answer::Ended};
            bool number = false;
            const int pick = typed->toInt(&number);
            // An answer out of range is treated like any other text: the reminder is printed and
            // the question asked again.
            if (number && pick >= 1 && pick <= offered)
                return {Answer::Pick, pick};
            if (const std::optional<Answer> command = command_of(*typed))
                return *command;
            _out << "-- answer with a number from 1 to " << offered << ", b or q\n";
        }
    }

    static std::optional<Answer> command_of(const QString& typed) {
        if (typed == u"b")
            return Answer{Answer::Back};
        if (typed == u"q")
            return Answer{Answer::Quit};
        // Neither command: the caller prints its own reminder and asks again.
        return std::nullopt;
    }

    // One answer, trimmed; nothing once the input has ended. A terminal gets
    // a prompt, a pipe the answer echoed, so a piped run reads as a
    // transcript and prints the same every time.
    std::optional<QString> ask(const QString& what) {
        if (_input->terminal) {
            _out << what << " (b back, q quit): ";
            // The prompt ends without a line break and the stream buffers, so without the flush
            // the player would face an empty screen.
            _out.flush();
        }
        const QString line = _input->in->readLine();
        // At the end of the input readLine() gives a null string, for a blank line an empty one.
        // Keeping them apart matters, because Enter alone is an answer in hold().
        if (line.isNull())
            return std::nullopt;
        const QString typed = line.trimmed();
        // An answer of 2 is echoed as "> 2", a blank one as a bare ">".
        if (!_input->terminal)
            _out << '>' << (typed.isEmpty() ? QString() : u' ' + typed) << '\n';
        return typed;
    }

    int finish(const Answer& answer) {
        switch (answer.kind) {
            case Answer::Quit:
                _out << "-- quit\n";
                return 0;
            case Answer::Ended:
                // What was played goes out first, so the message lands after it when both streams
                // share a terminal.
                _out.flush();
                _err << "zel-dialogue play: the input ended while the game waited for an answer\n";
                return EXIT_INPUT_ENDED;
            case Answer::NotOffered:
                return EXIT_USAGE;
            // In practice this is Waiting: the loop handles Pick, Go and Back itself before it
            // comes here.
            default:
                return 0;
        }
    }

    // As the game's jump back: the last choice taken is undone with
    // everything after it and offered again; with none taken, the play
    // starts over. The globals stay as they are, as the game keeps them.
    std::optional<dialogue::LineRecord> back() {
        if (_taken.isEmpty()) {
            _out << "-- back to the start\n";
            restart();
            return std::nullopt;
        }
        // Taking the record off lets a second "b" go one choice further back.
        Taken last = _taken.takeLast();
        _out << "-- back to the last choice\n";
        // The choice may belong to an earlier chapter, so the script goes back with it. _id needs
        // no restoring: the next response picked sets it.
        _script = last.script;
        _commands.variables = last.variables;
        _commands.jump.clear();
        // A section or saved line left over would win over the id of the response picked next.
        _section = -1;
        _resume.reset();
        return last.line;
    }

    // Follows a jump_chapter as the game does: the new chapter starts from
    // its first line and what the old one went on to is dropped. A jump the
    // game would refuse leaves the chat where it is. Gives an exit code when
    // the play cannot go on.
    bool enter_chapter(const QString& target, int* code) {
        // A refused jump leaves `code` untouched, and the caller goes on with the line it has
        // already fetched.
        if (const QString problem = core::chapter_check::problem(target, _asset_root); !problem.isEmpty()) {
            _out << "-- the game refuses the jump: " << problem << "; the chat stays where it is\n";
            return false;
        }
        const QString file =
            QDir::cleanPath(QDir(_asset_root).absolutePath() + u'/' + platform::paths::asset_relative(target));
        dialogue::ScriptPtr next;
        // A chapter that passed the check but does not load ends the play: `code` is set, and that
        // is how the caller tells this from a refusal.
        if (const ScriptLoad load = load_script(file, _err, nullptr, &next); load != ScriptLoad::Ok) {
            *code = exit_code_of(load);
            return false;
        }
        _out << "-- next chapter: " << target << '\n';
        _script = next;
        // The variables and the choices taken carry over, so "b" can lead back into the chapter
        // before.
        _id = dialogue::NULL_LINE_ID;
        _section = -1;
        return true;
    }

    // What is left of --choose; choose() takes from the front.
    QList<int> _choices;
    // Null for a transcript.
    const PlayInput* _input;
    QString _asset_root;
    QTextStream& _out;
    QTextStream& _err;
    // Collects the ids of the lines and responses played; null when nobody asked for them.
    QSet<QString>* _reached;
    PlayCommands _commands;
    dialogue::DialogueRuntime _runtime;
    Start _start;
    QHash<QString, QJsonValue> _start_variables;
    dialogue::ScriptPtr _script;
    QString _id;
    int _section = -1;
    std::optional<dialogue::LineRecord> _resume;
    // Oldest first; back() takes from the end.
    QList<Taken> _taken;
};

// The section named `name`, or -1.
int section_index(const dialogue::DialogueScript& script, const QString& name) {
    // Unnamed sections are passed over, so an empty name finds nothing. Of two sections with the
    // same name the first one wins.
    for (int s = 0; s < static_cast<int>(script.sections().size()); ++s)
        if (!script.sections()[s].name.isEmpty() && script.sections()[s].name == name)
            return s;
    return -1;
}

// The asset root a play resolves chapter jumps under: --asset-root, else the
// folder that holds the script's "assets/", else the game's own.
QString asset_root_for(const QString& given, const QString& file) {
    if (!given.isEmpty())
        return given;
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // The last "/assets/" counts: /story/assets/dialogue/a.dialogue gives /story. The path is made
    // absolute first, so a script named from inside the assets folder still finds its root.
    const qsizetype at = path.lastIndexOf(QStringLiteral("/assets/"));
    return at >= 0 ? path.left(at) : platform::paths::asset_root();
}

// Holds the one input of the process, made on first use. set_play_input() fills it and play()
// reads it.
PlayInput& table_input() {
    static PlayInput input;
    return input;
}

}  // namespace

bool parse_play_options(const QStringList& args, const QString& command, PlayOptions* options, QStringList* rest,
                        QTextStream& err) {
    // Takes out the options that a play shares with other commands and leaves the rest, in order,
    // for the caller. On false the message is already printed, and `options` may be partly filled.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Checked once for all three, so each ++i below stays inside the list.
        if ((a == u"--choose" || a == u"--set" || a == u"--from") && i + 1 >= args.size()) {
            err << "zel-dialogue " << command << ": " << a << " needs a value\n";
            return false;
        }
        if (a == u"--choose") {
            // Set even when the value holds no number at all, as with a lone comma: the run is
            // then a transcript that stops at its first choice.
            options->scripted = true;
            // Several --choose options add up: "--choose 2 --choose 1,3" gives the same choices as
            // "--choose 2,1,3".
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
        } else if (a == u"--from") {
            options->from_section = args[++i];
        } else if (a == u"--set") {
            const QString& pair = args[++i];
            // "chat_has_marker(mabel,met)=true" names a call; its arguments may hold '='.
            const qsizetype open = pair.indexOf(u'(');
            // In "chat_has_marker(mabel,met)=true" the bracket at 15 comes before the '=' at 26,
            // so the key runs to the ')' at 25 and the search goes on from 26. In "x=f(1)" the '='
            // comes first, `close` stays -1 and the pair splits at 1.
            const qsizetype close = open >= 0 && open < pair.indexOf(u'=') ? pair.indexOf(u')', open) : -1;
            const qsizetype eq = pair.indexOf(u'=', close + 1);
            // Catches both a missing '=' and an empty key.
            if (eq <= 0) {
                err << "zel-dialogue " << command << ": --set takes key=value, not " << pair << '\n';
                return false;
            }
            // When a key is given twice, the later value replaces the earlier one.
            options->values.insert(pair.left(eq), parse_value(pair.mid(eq + 1)));
        } else {
            rest->append(a);
        }
    }
    return true;
}

// Plays a loaded script as a transcript, without input, save or asset root. `reached`, when given,
// gains the ids of what was played.
int play_script(const dialogue::ScriptPtr& script, const PlayOptions& options, QTextStream& out, QTextStream& err,
                QSet<QString>* reached) {
    Start start{script, {}, -1, {}, {}};
    if (!options.from_section.isEmpty()) {
        start.section = section_index(*script, options.from_section);
        if (start.section < 0) {
            err << "zel-dialogue play: " << script->file() << " has no section " << options.from_section << '\n';
            return EXIT_USAGE;
        }
    }
    Player player(options, nullptr, {}, nullptr, out, err, reached);
    // Needed even with nothing to seed: this is the step that copies the --set values into the
    // variables and globals.
    player.seed({}, {});
    return player.play(start);
}

void set_play_input(const PlayInput& input) {
    // Copies the struct, but the stream it points to stays the caller's and must live as long as
    // plays may be run.
    table_input() = input;
}

int play(const QStringList& args, QTextStream& out, QTextStream& err) {
    return play_with_input(args, table_input(), out, err);
}

// Reads the arguments, refuses those that do not fit together, finds the script and the saved
// place, and plays from there. The checks that need no file come first.
int play_with_input(const QStringList& args, const PlayInput& input, QTextStream& out, QTextStream& err) {
    PlayOptions options;
    QStringList rest;
    if (!parse_play_options(args, QStringLiteral("play"), &options, &rest, err))
        return EXIT_USAGE;
    QString file, user_data_dir, chat, asset_root;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& a = rest[i];
        if (a == u"--user-data-dir" || a == u"--chat" || a == u"--asset-root") {
            if (i + 1 >= rest.size()) {
                err << "zel-dialogue play: " << a << " needs a value\n";
                return EXIT_USAGE;
            }
            (a == u"--chat" ? chat : a == u"--asset-root" ? asset_root : user_data_dir) = rest[++i];
            continue;
        }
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
    // True when just one of the two was given.
    if (user_data_dir.isEmpty() != chat.isEmpty()) {
        err << "zel-dialogue play: --user-data-dir and --chat go together\n";
        return EXIT_USAGE;
    }
    if (!chat.isEmpty() && !options.from_section.isEmpty()) {
        err << "zel-dialogue play: --from and --chat each say where to start; give one\n";
        return EXIT_USAGE;
    }
    SavedChat saved;
    if (!chat.isEmpty()) {
        if (!QFileInfo(user_data_dir).isDir()) {
            err << "zel-dialogue play: no save folder " << user_data_dir << '\n';
            return EXIT_USAGE;
        }
        QStringList problems;
        // Read before the script is known, because the save may be what names it.
        saved = read_saved_chat(user_data_dir, chat, &problems);
        if (!saved.found) {
            err << "zel-dialogue play: no save of the chat " << chat << " in " << user_data_dir
                << (problems.isEmpty() ? QString() : QStringLiteral(": ") + problems.first()) << '\n';
            return EXIT_USAGE;
        }
        // Without a script on the command line the one the save stands in is played, looked up
        // under --asset-root or else the game's own root.
        if (file.isEmpty()) {
            const QString root = asset_root.isEmpty() ? platform::paths::asset_root() : asset_root;
            file = QDir::cleanPath(root + u'/' + platform::paths::asset_relative(saved.dialogue_file));
        }
    }
    if (file.isEmpty()) {
        err << "zel-dialogue play: no script given\n";
        return EXIT_USAGE;
    }
    // --choose makes a transcript even at a terminal, and so does a missing input stream.
    const bool reads_answers = !options.scripted && input.in;
    dialogue::ScriptPtr script;
    if (const ScriptLoad load = load_script(file, err, nullptr, &script); load != ScriptLoad::Ok)
        return exit_code_of(load);
    const QString root = asset_root_for(asset_root, file);
    // The chat's name is lower case here as in read_saved_chat(). A name that is not empty also
    // keeps the backlog from being shown.
    Start start{script, asset_path_of(file, root), -1, {}, chat.toLower()};
    if (!options.from_section.isEmpty()) {
        start.section = section_index(*script, options.from_section);
        if (start.section < 0) {
            err << "zel-dialogue play: " << file << " has no section " << options.from_section << '\n';
            return EXIT_USAGE;
        }
    }
    std::optional<SaveLookup> save;
    QJsonObject globals;
    if (!chat.isEmpty()) {
        // Line ids belong to one script, so a save is not played on another. The test is skipped
        // when either chapter is unknown.
        if (!start.chapter.isEmpty() && !saved.dialogue_file.isEmpty() && start.chapter != saved.dialogue_file) {
            err << "zel-dialogue play: the save of " << chat << " is in " << saved.dialogue_file << ", not in "
                << start.chapter << '\n';
            return EXIT_USAGE;
        }
        // The game brings an older save up to date before it plays it; this
        // play never writes the save, so it reads the chat as it stands.
        if (const QString version = saved_version(user_data_dir);
            !version.isEmpty() && version != SaveVersionChecker::current_version)
            err << "zel-dialogue play: warning: the save is of version " << version << ", which the game converts to "
                << SaveVersionChecker::current_version << " before it plays; this play reads it unconverted\n";
        save.emplace(user_data_dir);
        globals = read_saved_globals(user_data_dir);
        // With either id null the save stands on no line to resume: the script then starts from
        // its beginning, but with the saved variables.
        if (saved.current_id != dialogue::NULL_LINE_ID && saved.next_id != dialogue::NULL_LINE_ID) {
            if (!script->has_line(saved.current_id)) {
                err << "zel-dialogue play: the save of " << chat << " stands on " << saved.current_id << ", which "
                    << file << " no longer has (the game goes back through the chat's history to a line it has)\n";
                return EXIT_USAGE;
            }
        }
    }
    if (save && saved.current_id != dialogue::NULL_LINE_ID && saved.next_id != dialogue::NULL_LINE_ID)
        start.saved_id = saved.current_id;
    // The save is declared before the player and so outlives it, as the pointer needs.
    Player player(options, reads_answers ? &input : nullptr, root, save ? &*save : nullptr, out, err, nullptr);
    // Without a save both are empty, and only the --set values count.
    player.seed(saved.variables, globals);
    return player.play(start);
}

}  // namespace dialogue_tool
