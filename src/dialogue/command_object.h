#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace dialogue {

// How many arguments a command takes.
struct Arity {
    int min = 0;
    int max = 0;
    bool accepts(int count) const { return count >= min && count <= max; }
    QString describe() const;
};

// Names and arities of the commands a game offers, so that the loader can
// report a misspelt or misused command before anyone plays the script.
using CommandSignatures = QHash<QString, Arity>;

// A command that finishes later hands one of these back and calls finish()
// when it is done. The runtime waits for it before it walks on.
class PendingCommand {
public:
    void finish(const QJsonValue& result = QJsonValue());
    bool is_finished() const { return _finished; }
    const QJsonValue& result() const { return _result; }
    // Runs `then` once the command has finished: at once if it already has.
    void on_finished(std::function<void(const QJsonValue&)> then);

private:
    bool _finished = false;
    QJsonValue _result;
    std::function<void(const QJsonValue&)> _then;
};

// What a command call gives: a value now, or a pending handle.
class CommandResult {
public:
    CommandResult() = default;
    CommandResult(QJsonValue v) : _value(std::move(v)) {}  // NOLINT: a value is the common case
    static CommandResult later(std::shared_ptr<PendingCommand> pending);

    bool is_pending() const { return _pending && !_pending->is_finished(); }
    const QJsonValue& value() const { return _value; }
    const std::shared_ptr<PendingCommand>& pending() const { return _pending; }

private:
    QJsonValue _value;
    std::shared_ptr<PendingCommand> _pending;
};

// An object whose commands scripts may call by name. The runtime asks a list
// of them in order; the first that has the name answers.
class CommandObject {
public:
    virtual ~CommandObject() = default;
    virtual bool has_command(const QString& name) const = 0;
    // Empty when the object does not want its arguments counted.
    virtual std::optional<Arity> arity(const QString& name) const = 0;
    virtual CommandResult call(const QString& name, const QJsonArray& args) = 0;
};

using CommandObjects = QList<CommandObject*>;

// A command object made of named functions, for game services and tests alike.
class CommandTable : public CommandObject {
public:
    using Function = std::function<CommandResult(const QJsonArray& args)>;

    void add(const QString& name, Arity arity, Function function);
    CommandSignatures signatures() const;

    bool has_command(const QString& name) const override { return _commands.contains(name); }
    std::optional<Arity> arity(const QString& name) const override;
    CommandResult call(const QString& name, const QJsonArray& args) override;

private:
    struct Entry {
        Arity arity;
        Function function;
    };
    QHash<QString, Entry> _commands;
};

}  // namespace dialogue
