#pragma once

#include <QJsonArray>
#include <QJsonValue>

#include <functional>

#include "dialogue/command_object.h"
#include "dialogue/dialogue_script.h"

namespace dialogue {

// Evaluates the expressions of one script against a list of command objects.
// Mistakes that only show at run time (an unknown command, a wrong number of
// arguments, adding a number to a list) are logged with file:line and give
// null, so a broken line never stops the conversation.
class Evaluator {
public:
    using Observer = std::function<void(const QString& name, const QJsonArray& args)>;

    Evaluator(const DialogueScript& script, const CommandObjects& commands) : _script(script), _commands(commands) {}

    QJsonValue value(int expr);
    // A mutation's own call: the only call that may finish later.
    CommandResult mutation(int expr, const Observer& observer);

private:
    CommandResult invoke(const Expr& e, bool may_wait, const Observer* observer);
    QJsonValue binary(const Expr& e);
    QJsonValue fail(const Expr& e, const QString& message);

    const DialogueScript& _script;
    const CommandObjects& _commands;
};

}  // namespace dialogue
