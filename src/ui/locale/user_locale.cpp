#include "ui/locale/user_locale.h"

#include "core/chat_app/chat_app_global.h"
#include "core/services.h"

// Without the messenger service (a screen shown on its own, as tests do)
// there is no stored choice to read or write, and nothing to ask the player:
// asking for the service would start it under whatever user data root is
// current.
namespace ui::user_locale {

util_locale::StoredLocale stored() {
    if (!services::started())
        return std::nullopt;
    ChatAppGlobal& globals = services::chat_app_global();
    if (!globals.global_exists(KEY))
        return std::nullopt;
    return globals.read_global(KEY).toString();
}

bool exists() {
    return !services::started() || services::chat_app_global().global_exists(KEY);
}

void store(const QString& locale) {
    if (services::started())
        services::chat_app_global().write_global(KEY, locale);
}

}  // namespace ui::user_locale
