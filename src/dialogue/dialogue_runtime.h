#pragma once

#include <QJsonArray>
#include <QObject>

#include <functional>
#include <optional>

#include "dialogue/command_object.h"
#include "dialogue/dialogue_script.h"
#include "dialogue/records.h"

namespace dialogue {

enum class Mode { RUN_MUTATIONS, SKIP_MUTATIONS };

// (translation key, context) -> translated text, or the key when there is none.
using Translator = std::function<QString(const QString& key, const QString& context)>;

// Answers line and response queries on loaded scripts. It keeps no position of
// its own: every query names the script and the id to start from, so one
// runtime serves every conversation.
class DialogueRuntime : public QObject {
    Q_OBJECT

public:
    // A walk that passes this many statements without finding a line is
    // taken for a loop without lines and stopped.
    static constexpr int MAX_STEPS = 10000;

    using LineCallback = std::function<void(std::optional<LineRecord>)>;
    using MutationObserver = std::function<void(const QString& name, const QJsonArray& args)>;

    explicit DialogueRuntime(QObject* parent = nullptr);

    void set_translator(Translator translator) { _translator = std::move(translator); }
    // Told of every command a mutation runs, before it runs.
    void set_mutation_observer(MutationObserver observer) { _observer = std::move(observer); }

    // NULL_LINE_ID gives the script's first line; a response id gives a record
    // without text and responses that leads where the response leads.
    std::optional<LineRecord> line_at(const ScriptPtr& script, const QString& id, const CommandObjects& commands) const;
    std::optional<ResponseRecord> response_at(const ScriptPtr& script, const QString& id) const;

    // The next line to show, starting at `id`. `done` runs once every mutation
    // on the way has finished: before this returns when none had to wait.
    void next_line(const ScriptPtr& script, const QString& id, const CommandObjects& commands, Mode mode,
                   LineCallback done);
    // The same from the start of the section `section` (an index into the
    // script's sections), for the writers' tools, which start a chapter in
    // its middle; the game itself always starts from an id.
    void next_line_in_section(const ScriptPtr& script, int section, const CommandObjects& commands, Mode mode,
                              LineCallback done);

    // The script's past as it reads when the chat first opens at `opened`
    // (seconds since the epoch): a day's clock time is on the local calendar,
    // and no line comes before the one above it, whatever a change of the
    // clocks does to the times.
    QList<BacklogRecord> backlog_at(const ScriptPtr& script, qint64 opened) const;

signals:
    // After a next_line in RUN_MUTATIONS mode found no further line; always
    // delivered later from the event loop, never inside the call.
    void dialogue_ended(dialogue::ScriptPtr script);

private:
    friend struct Walk;
    LineRecord line_record(const DialogueScript& script, int node, const CommandObjects& commands) const;
    LineRecord choice_record(const DialogueScript& script, int node, const CommandObjects& commands) const;
    QList<ResponseRecord> available_responses(const DialogueScript& script, int choice,
                                              const CommandObjects& commands) const;
    ResponseRecord response_record(const DialogueScript& script, int choice, int response) const;
    QString translated(const QString& key, const QString& text) const;
    void finish_walk(const ScriptPtr& script, Mode mode, std::optional<LineRecord> result, const LineCallback& done);

    Translator _translator;
    MutationObserver _observer;
};

}  // namespace dialogue

Q_DECLARE_METATYPE(dialogue::ScriptPtr)
