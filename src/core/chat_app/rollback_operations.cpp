/*
 * Keeps one process-wide table from name to operation, which the static functions share; a call
 * looks the name up and runs the operation found there.
 */
#include "core/chat_app/rollback_operations.h"

#include <QHash>

namespace {

QHash<QString, RollbackOperations::Operation>& table() {
    // Created on first use, so an operation can be registered even while other static objects are
    // still being built.
    static QHash<QString, RollbackOperations::Operation> operations;
    return operations;
}

}  // namespace

void RollbackOperations::register_operation(const QString& name, Operation operation) {
    table().insert(name, std::move(operation));
}

void RollbackOperations::unregister_operation(const QString& name) {
    table().remove(name);
}

bool RollbackOperations::contains(const QString& name) {
    return table().contains(name);
}

bool RollbackOperations::call(const QString& name, const QJsonArray& args) {
    const auto found = table().constFind(name);
    if (found == table().constEnd())
        return false;
    // A copy, because the operation may itself register or unregister names.
    const Operation operation = found.value();
    operation(args);
    return true;
}
