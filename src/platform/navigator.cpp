/*
 * Logs an error and returns false for routes that cannot be opened; NoRoutes refuses every route.
 */
#include "platform/navigator.h"

#include "platform/log.h"

namespace platform {

bool Navigator::refuse(const QString& route) {
    log::error(QStringLiteral("no screen at ") + route);
    return false;
}

bool NoRoutes::open(const QString& route, const std::any&) {
    return refuse(route);
}

}  // namespace platform
