#pragma once

#include <QString>

#include "core/locale/util_locale.h"

class ChatAppGlobal;

// The player's language choice as the messenger keeps it: the persistent
// global `user_locale`, absent until a language is picked.
namespace ui::user_locale {

inline const QString KEY = QStringLiteral("user_locale");

// Anything but a text is no choice.
util_locale::StoredLocale stored(ChatAppGlobal& globals);
bool exists(const ChatAppGlobal& globals);
// Stores the choice; the globals are written at once.
void store(ChatAppGlobal& globals, const QString& locale);
// Loads and makes current the stored choice, or the system's language
// without one.
void load(ChatAppGlobal& globals);

}  // namespace ui::user_locale
