/*
 * Walks a script's nodes from a given place to the next line or offered choice, running commands
 * on the way, and builds the records callers receive. next_line and next_line_in_section set up a
 * shared Walk with its start node; run() steps it, and its result leaves through finish_walk,
 * which calls the callback and may queue dialogue_ended. A command still pending suspends the
 * walk, and the command's finish() resumes it. line_at, response_at and backlog_at build their
 * records directly, without walking and without running mutations.
 */
#include "dialogue/dialogue_runtime.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

#include "dialogue/evaluator.h"
#include "dialogue/log_sink.h"
#include "dialogue/parser.h"
#include "dialogue/value.h"

namespace dialogue {

DialogueRuntime::DialogueRuntime(QObject* parent) : QObject(parent) {
    // Registered by type so that dialogue_ended can carry the script through queued connections.
    qRegisterMetaType<ScriptPtr>();
}

QString DialogueRuntime::translated(const QString& key, const QString& text) const {
    // Media texts never reach the translator, nor does anything while no translator is set.
    if (!_translator || is_media_text(text))
        return text;
    const QString t = _translator(key, QString());
    // Without a translation the server hands the key back; an explicit key is
    // no text for the player, so the source text stands in.
    return t.isEmpty() || t == key ? text : t;
}

QList<BacklogRecord> DialogueRuntime::backlog_at(const ScriptPtr& script, qint64 opened) const {
    QList<BacklogRecord> out;
    if (!script)
        return out;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(opened);
    // The time of the line before, which the next line may not precede.
    qint64 floor = 0;
    for (const BacklogLine& b : script->backlog()) {
        qint64 time = opened;
        switch (b.when) {
            case BacklogLine::When::DaysAgoAt:
                // Calendar days are subtracted rather than multiples of 86400 seconds, so the
                // clock time holds across a clock change. A minute_of_day of 1439 gives 23:59.
                time = QDateTime(now.date().addDays(-b.amount), QTime(b.minute_of_day / 60, b.minute_of_day % 60))
                           .toSecsSinceEpoch();
                break;
            case BacklogLine::When::HoursAgo:
                time = opened - qint64(b.amount) * 3600;
                break;
            case BacklogLine::When::MinutesAgo:
                time = opened - qint64(b.amount) * 60;
                break;
        }
        // Raised to the previous line's time, then capped at the opening. With opened at 100000,
        // "3 hours ago" gives 89200; a following "5 hours ago" would be 82000 and is raised to
        // 89200. A clock time later than the opening on the same day becomes the opening itself.
        time = std::min(std::max(time, floor), opened);
        floor = time;
        out.append(BacklogRecord{time, translated(b.key, b.text), b.speaker, b.key, b.unlock});
    }
    return out;
}

ResponseRecord DialogueRuntime::response_record(const DialogueScript& script, int choice, int response) const {
    const Response& r = script.nodes()[choice].responses[response];
    const QString text = r.text;
    const QString key = r.translation_key(text);
    return ResponseRecord{r.id.toString(), script.next_id_of_response(choice, response), translated(key, text),
                          r.speaker, key};
}

QList<ResponseRecord> DialogueRuntime::available_responses(const DialogueScript& script, int choice,
                                                           const CommandObjects& commands) const {
    QList<ResponseRecord> out;
    const Node& c = script.nodes()[choice];
    Evaluator eval(script, commands);
    // The limit counts offered responses, not those the script lists, so one whose condition fails
    // takes no room. Once the limit is reached, the remaining conditions are not evaluated.
    for (size_t i = 0; i < c.responses.size() && out.size() < MAX_RESPONSES; ++i) {
        const Response& r = c.responses[i];
        if (r.condition >= 0 && !value::truthy(eval.value(r.condition)))
            continue;
        // Passes the index within the script's full list, not the position in `out`; the two
        // differ as soon as a response is left out.
        out.append(response_record(script, choice, static_cast<int>(i)));
    }
    return out;
}

LineRecord DialogueRuntime::line_record(const DialogueScript& script, int node, const CommandObjects& commands) const {
    const Node& n = script.nodes()[node];
    const QString text = n.text;
    const QString key = n.translation_key(text);
    LineRecord record{n.id.toString(), script.next_id_of_line(node), translated(key, text), n.speaker, key, {}, n.tags};
    // The choice travels with its line, so the line's text and its responses can be shown
    // together. The list may be empty when no condition holds; the walk then passes over the
    // choice node.
    if (n.choice >= 0)
        record.responses = available_responses(script, n.choice, commands);
    return record;
}

LineRecord DialogueRuntime::choice_record(const DialogueScript& script, int node,
                                          const CommandObjects& commands) const {
    const Node& c = script.nodes()[node];
    LineRecord record;
    record.id = c.id.toString();
    // A choice leads nowhere until a response is picked, so it names itself: next_line with this
    // id offers the same choice again, with its conditions evaluated afresh.
    record.next_id = record.id;
    record.responses = available_responses(script, node, commands);
    return record;
}

std::optional<LineRecord> DialogueRuntime::line_at(const ScriptPtr& script, const QString& id,
                                                   const CommandObjects& commands) const {
    if (!script)
        return std::nullopt;
    if (id == NULL_LINE_ID) {
        // The first line in file order, which can differ from where next_line begins: that starts
        // at start(), which may be a command or a branch.
        const int first = script->first_line();
        if (first < 0)
            return std::nullopt;
        return line_record(*script, first, commands);
    }
    const std::optional<DialogueScript::Place> place = script->place(id);
    if (!place)
        return std::nullopt;
    using Kind = DialogueScript::Place::Kind;
    switch (place->kind) {
        case Kind::Line:
            return line_record(*script, place->node, commands);
        case Kind::Choice:
            return choice_record(*script, place->node, commands);
        case Kind::Response: {
            const ResponseRecord r = response_record(*script, place->node, place->response);
            LineRecord record;
            record.id = r.id;
            record.next_id = r.next_id;
            record.translation_key = r.translation_key;
            return record;
        }
        // The places after a line or response are positions between nodes, with no text to show. A
        // '>' id of a line with responses does not end up here, since place() resolves it to the
        // choice.
        default:
            return std::nullopt;
    }
}

std::optional<ResponseRecord> DialogueRuntime::response_at(const ScriptPtr& script, const QString& id) const {
    if (!script)
        return std::nullopt;
    const std::optional<DialogueScript::Place> place = script->place(id);
    if (!place || place->kind != DialogueScript::Place::Kind::Response)
        return std::nullopt;
    return response_record(*script, place->node, place->response);
}

// One call of next_line that may have to wait for a mutation; it lives as long
// as a pending command holds on to it.
// GCC 12 reports the move of an empty std::optional<LineRecord> into finish(),
// inlined into run(), as a read of uninitialised memory; the optional's own
// flag guards it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct Walk : std::enable_shared_from_this<Walk> {
    // Guards against the runtime being destroyed while a command is pending.
    QPointer<DialogueRuntime> runtime;
    ScriptPtr script;
    CommandObjects commands;
    Mode mode = Mode::RUN_MUTATIONS;
    DialogueRuntime::LineCallback done;
    int pos = Node::END;
    // Kept across waits, so a loop that pauses on commands still runs into the limit.
    int steps = 0;

    // Steps from `pos` until a line, an offered choice or the end. It is entered again after a
    // wait, so everything it needs to go on is held in the members, not in locals.
    void run() {
        const DialogueScript& s = *script;
        const auto& nodes = s.nodes();
        while (pos != Node::END) {
            if (++steps > DialogueRuntime::MAX_STEPS) {
                log_error(QStringLiteral("%1:%2: no line after %3 steps; does a loop run without lines?")
                              .arg(s.file())
                              .arg(nodes[pos].line)
                              .arg(DialogueRuntime::MAX_STEPS));
                return finish(std::nullopt);
            }
            const Node& n = nodes[pos];
            switch (n.kind) {
                case Node::Kind::Line:
                    return finish(runtime->line_record(s, pos, commands));
                case Node::Kind::Choice: {
                    LineRecord record = runtime->choice_record(s, pos, commands);
                    // With no response to offer, the choice is passed over as if it were not
                    // there.
                    if (!record.responses.isEmpty())
                        return finish(std::move(record));
                    pos = n.next;
                    break;
                }
                case Node::Kind::Do: {
                    // Moved on before the command runs, so that a walk resumed after a wait goes
                    // on behind it instead of running the command a second time.
                    pos = n.next;
                    if (mode == Mode::SKIP_MUTATIONS)
                        break;
                    Evaluator eval(s, commands);
                    CommandResult result = eval.mutation(n.expr, runtime->_observer);
                    // A handle that has already finished is not pending, so the loop simply goes
                    // on.
                    if (result.is_pending()) {
                        // The callback's shared pointer is what keeps the walk alive once
                        // next_line has returned. If the runtime is gone by then, the walk stops
                        // and `done` is not called.
                        result.pending()->on_finished([self = shared_from_this()](const QJsonValue&) {
                            if (self->runtime)
                                self->run();
                        });
                        return;
                    }
                    break;
                }
                case Node::Kind::If: {
                    Evaluator eval(s, commands);
                    // Where the walk goes when no branch applies.
                    int target = n.next;
                    for (const auto& [cond, first] : n.branches) {
                        // Branches are tried in order and the first match wins; a negative
                        // condition is an else and matches without evaluation.
                        if (cond < 0 || value::truthy(eval.value(cond))) {
                            target = first;
                            break;
                        }
                    }
                    pos = target;
                    break;
                }
                case Node::Kind::Goto:
                    if (!n.target_found)
                        log_error(QStringLiteral("%1:%2: there is no section %3")
                                      .arg(s.file())
                                      .arg(n.line)
                                      .arg(n.target.get()));
                    pos = n.target_node;
                    break;
                case Node::Kind::End:
                    pos = Node::END;
                    break;
            }
        }
        finish(std::nullopt);
    }

    void finish(std::optional<LineRecord> result) { runtime->finish_walk(script, mode, std::move(result), done); }
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The signal is only queued, so `done` runs before listeners hear of the end. The queued call
// holds its own reference to the script, and Qt drops it if this runtime is destroyed first. In
// SKIP_MUTATIONS mode reaching the end stays silent.
void DialogueRuntime::finish_walk(const ScriptPtr& script, Mode mode, std::optional<LineRecord> result,
                                  const LineCallback& done) {
    if (!result && mode == Mode::RUN_MUTATIONS)
        QMetaObject::invokeMethod(
            this, [this, script] { emit dialogue_ended(script); }, Qt::QueuedConnection);
    if (done)
        done(std::move(result));
}

void DialogueRuntime::next_line(const ScriptPtr& script, const QString& id, const CommandObjects& commands, Mode mode,
                                LineCallback done) {
    // Shared rather than on the stack, because a pending command may need it after this call has
    // returned.
    auto walk = std::make_shared<Walk>();
    walk->runtime = this;
    walk->script = script;
    walk->commands = commands;
    walk->mode = mode;
    walk->done = std::move(done);
    if (!script || id == END_LINE_ID) {
        walk->pos = Node::END;
    } else if (id == NULL_LINE_ID) {
        walk->pos = script->start();
    } else if (const std::optional<DialogueScript::Place> place = script->place(id)) {
        using Kind = DialogueScript::Place::Kind;
        switch (place->kind) {
            case Kind::Line:
            case Kind::Choice:
                walk->pos = place->node;
                break;
            case Kind::AfterLine:
                // Only a line without responses gets here; it goes on to what follows it.
                walk->pos = script->after_line(place->node);
                break;
            case Kind::Response:
            case Kind::AfterResponse:
                // A response's id and the same id with '>' lead to one place: the response's body
                // or, without one, whatever follows the choice.
                walk->pos = script->after_response(place->node, place->response);
                break;
        }
    } else {
        // An unknown id is logged and then treated as the end of the dialogue, so `done` still
        // gets its empty result.
        log_error(QStringLiteral("%1: no line has the id %2").arg(script->file(), id));
        walk->pos = Node::END;
    }
    // run() dereferences the script, so a null one has to finish here.
    if (!script) {
        walk->finish(std::nullopt);
        return;
    }
    walk->run();
}

void DialogueRuntime::next_line_in_section(const ScriptPtr& script, int section, const CommandObjects& commands,
                                           Mode mode, LineCallback done) {
    auto walk = std::make_shared<Walk>();
    walk->runtime = this;
    walk->script = script;
    walk->commands = commands;
    walk->mode = mode;
    walk->done = std::move(done);
    // A bad index ends like a dialogue that has run out: `done` gets no line and, in RUN_MUTATIONS
    // mode, dialogue_ended follows.
    if (!script || section < 0 || section >= static_cast<int>(script->sections().size())) {
        walk->finish(std::nullopt);
        return;
    }
    walk->pos = script->sections()[static_cast<size_t>(section)].start;
    walk->run();
}

}  // namespace dialogue
