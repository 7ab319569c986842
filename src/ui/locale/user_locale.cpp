/*
 * Keeps the language choice as one global under KEY; load() hands whatever stored() finds, even
 * nothing, to util_locale.
 */
#include "ui/locale/user_locale.h"

#include "core/chat_app/chat_app_global.h"

namespace ui::user_locale {

util_locale::StoredLocale stored(ChatAppGlobal& globals) {
    if (!globals.global_exists(KEY))
        return std::nullopt;
    const QJsonValue value = globals.read_global(KEY);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Asks only for presence: a number under KEY counts here, while stored() gives no value for it.
bool exists(const ChatAppGlobal& globals) {
    return globals.global_exists(KEY);
}

void store(ChatAppGlobal& globals, const QString& locale) {
    globals.write_global(KEY, locale);
}

void load(ChatAppGlobal& globals) {
    util_locale::check_and_load_current_locale(stored(globals));
}

}  // namespace ui::user_locale
