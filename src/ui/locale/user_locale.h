#pragma once

#include <QString>

#include "core/locale/util_locale.h"

// The player's language choice as the messenger service keeps it: the
// persistent global `user_locale`, absent until a language is picked. Before
// the service has started there is no choice to read, and `exists` is true so
// that nothing asks the player for one.
namespace ui::user_locale {

inline const QString KEY = QStringLiteral("user_locale");

util_locale::StoredLocale stored();
bool exists();
// Stores the choice; the globals are written at once.
void store(const QString& locale);

}  // namespace ui::user_locale
