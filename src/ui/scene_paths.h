#pragma once

#include <QJsonObject>
#include <QString>

// The routes of the game's screens: the scene paths that screens, scripts
// (the `change_scene` command) and notifications open through the navigator
// (platform/navigator.h). A screen names the one it opens here instead of
// including it; the program registers each route with its screen in one
// place (ui/shell/game_routes.h).
namespace ui::scene_paths {

inline const QString MAIN_GAME = QStringLiteral("asset://scenes/main_game");
inline const QString CHAT_APP_CONTACTS = QStringLiteral("asset://scenes/chat_app/chat_app_contacts");
inline const QString CHAT_APP_DM = QStringLiteral("asset://scenes/chat_app/chat_app_dm");
inline const QString GALLERY = QStringLiteral("asset://scenes/gallery/gallery");
inline const QString ROSEDROP_HOME = QStringLiteral("asset://scenes/rosedrop/home");
inline const QString ROSEDROP_CREATOR_PROFILE = QStringLiteral("asset://scenes/rosedrop/creator_profile");
inline const QString ROSEDROP_DM = QStringLiteral("asset://scenes/rosedrop/dm");
inline const QString RESET = QStringLiteral("asset://scenes/reset/reset");
inline const QString SETTINGS = QStringLiteral("asset://scenes/settings/settings_app");
inline const QString CREDITS = QStringLiteral("asset://scenes/credits");
inline const QString START_ZEL_PHONE = QStringLiteral("asset://scenes/start_zel_phone");

// What a conversation route (CHAT_APP_DM, ROSEDROP_DM) opens: the chat and
// the dialogue it starts with. Without one the conversation screen has no
// chat to show; the creator conversation then opens the one the player was
// with last.
struct Chat {
    QString chat_name;
    QString dialogue_path;
};

// What ROSEDROP_CREATOR_PROFILE opens: the creator's row of the contact list.
// `steps_logged_as`, when set, starts the INFO lines that mark the profile
// being made and initialised ("INFO: rosedrop home, "), for the screen whose
// log follows those steps.
struct CreatorPage {
    QJsonObject record;
    QString steps_logged_as;
};

}  // namespace ui::scene_paths
