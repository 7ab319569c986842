/*
 * Forwards the shell's requests to the connected hooks and falls back to a default where one is
 * empty, so the screens also work without running services.
 */
#include "ui/shell/shell_services.h"

#include "core/chat_app/chat_app_constants.h"

namespace shell_services {

// Built on first use and shared by the process; callers change the hooks through this reference.
Hooks& hooks() {
    static Hooks connected;
    return connected;
}

QList<QJsonObject> contacts() {
    if (hooks().contacts)
        return hooks().contacts();
    return ChatAppConstants::characters();
}

void init_global(const QString& key, const QJsonValue& value) {
    if (hooks().init_global)
        hooks().init_global(key, value);
}

QJsonValue read_global(const QString& key) {
    if (hooks().read_global)
        return hooks().read_global(key);
    return QJsonValue();
}

}  // namespace shell_services

namespace shell_services {

SaveStatus check_and_convert_save() {
    const Hooks& h = hooks();
    const SaveStatus status = h.check_save ? h.check_save() : SaveStatus::OK;
    if (status == SaveStatus::CONVERT && h.convert_save)
        h.convert_save();
    // CONVERT is returned even after the conversion has run.
    return status;
}

}  // namespace shell_services
