#pragma once

#include <QString>

// The screens other screens and scripts switch to by name (the scene tree's
// `change_screen_to`). A folder cannot include the screens of the folders
// above it, so it names them here; the program registers each path with its
// screen when it starts.
namespace ui::scene_paths {

inline const QString MAIN_GAME = QStringLiteral("asset://scenes/main_game");
inline const QString CHAT_APP_CONTACTS = QStringLiteral("asset://scenes/chat_app/chat_app_contacts");
inline const QString GALLERY = QStringLiteral("asset://scenes/gallery/gallery");
inline const QString ROSEDROP_HOME = QStringLiteral("asset://scenes/rosedrop/home");
inline const QString ROSEDROP_CREATOR_PROFILE = QStringLiteral("asset://scenes/rosedrop/creator_profile");
inline const QString ROSEDROP_DM = QStringLiteral("asset://scenes/rosedrop/dm");
inline const QString RESET = QStringLiteral("asset://scenes/reset/reset");
inline const QString START_ZEL_PHONE = QStringLiteral("asset://scenes/start_zel_phone");

}  // namespace ui::scene_paths
