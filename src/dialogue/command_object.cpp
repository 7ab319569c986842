/*
 * Looks up commands by name and provides the one-shot handle through which a slow command reports
 * its result. A command's function returns a value or a handle wrapped by later(). Whoever waits
 * registers a callback with on_finished, and it gets the result whether finish() came before or
 * after.
 */
#include "dialogue/command_object.h"

namespace dialogue {

QString Arity::describe() const {
    if (min == max)
        return QString::number(min);
    return QStringLiteral("%1 to %2").arg(min).arg(max);
}

void PendingCommand::finish(const QJsonValue& result) {
    if (_finished)
        return;
    _finished = true;
    _result = result;
    // The callback is moved out and cleared before it runs, so what it captured is released when
    // this block ends, even if the handle itself lives on.
    if (auto then = std::move(_then)) {
        _then = nullptr;
        then(_result);
    }
}

void PendingCommand::on_finished(std::function<void(const QJsonValue&)> then) {
    if (_finished) {
        then(_result);
        return;
    }
    _then = std::move(then);
}

CommandResult CommandResult::later(std::shared_ptr<PendingCommand> pending) {
    CommandResult r;
    r._pending = std::move(pending);
    return r;
}

void CommandTable::add(const QString& name, Arity arity, Function function) {
    _commands.insert(name, Entry{arity, std::move(function)});
}

CommandSignatures CommandTable::signatures() const {
    CommandSignatures out;
    for (auto it = _commands.cbegin(); it != _commands.cend(); ++it)
        out.insert(it.key(), it->arity);
    return out;
}

std::optional<Arity> CommandTable::arity(const QString& name) const {
    auto it = _commands.constFind(name);
    if (it == _commands.cend())
        return std::nullopt;
    return it->arity;
}

CommandResult CommandTable::call(const QString& name, const QJsonArray& args) {
    auto it = _commands.find(name);
    if (it == _commands.end() || !it->function)
        return {};
    return it->function(args);
}

}  // namespace dialogue
