#pragma once

#include <QJsonArray>
#include <QString>

#include <functional>

// The operations a chat's undo history may call back by name when an
// ON_ROLLBACK entry is popped. The messenger service registers its operations
// here at start; the history only stores the name and the arguments.
class RollbackOperations {
public:
    using Operation = std::function<void(const QJsonArray& args)>;

    // Adds `name`, replacing an operation registered under it before.
    static void register_operation(const QString& name, Operation operation);
    static void unregister_operation(const QString& name);
    static bool contains(const QString& name);
    // Runs `name` with `args`; false if no such operation is registered.
    static bool call(const QString& name, const QJsonArray& args);
};
