#include "ui/shell/screen_registry.h"

#include <QJsonObject>
#include <QList>

#include "core/chat_app/chat_app_global.h"
#include "core/rosedrop/rosedrop_rules.h"
#include "platform/dev_build.h"
#include "platform/scene_tree.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/gallery/gallery.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_dm.h"
#include "ui/reset/reset_scene.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/scene_paths.h"
#include "ui/shell/main_game.h"
#include "ui/shell/start_zel_phone.h"

namespace screen_registry {

namespace {

// The creator a path without one means: the one the player was with last.
QList<QJsonObject> listed_creators() {
    return rosedrop_rules::listed_creators(ChatAppDM::services().chat_app_global->chats_helper.state(),
                                           platform::is_dev_build());
}

}  // namespace

void register_game_screens() {
    using platform::SceneTree;
    SceneTree::register_screen(ui::scenes::MAIN_GAME, [] { return new main_game; });
    SceneTree::register_screen(ui::scenes::CHAT_APP_CONTACTS, [] { return new chat_app_contacts; });
    SceneTree::register_screen(ui::scenes::GALLERY, [] { return new Gallery; });
    SceneTree::register_screen(ui::scenes::ROSEDROP_HOME, [] { return new rosedrop_home; });
    // A profile and a creator conversation need a creator: by path they open
    // the one the player was with last, or the app's home when there is none.
    SceneTree::register_screen(ui::scenes::ROSEDROP_CREATOR_PROFILE, []() -> platform::Screen* {
        const QList<QJsonObject> creators = listed_creators();
        if (creators.isEmpty())
            return new rosedrop_home;
        auto* profile = new CreatorProfile;
        profile->initialize(creators.first());
        return profile;
    });
    SceneTree::register_screen(ui::scenes::ROSEDROP_DM, []() -> platform::Screen* {
        const QList<QJsonObject> creators = listed_creators();
        if (creators.isEmpty())
            return new rosedrop_home;
        auto* conversation = new RosedropDM;
        conversation->initialize(creators.first().value(QStringLiteral("name")).toString(),
                                 creators.first().value(QStringLiteral("dialogue")).toString());
        return conversation;
    });
    main_game::set_screen_factory(main_game::App::Messenger, [] { return new chat_app_contacts; });
    main_game::set_screen_factory(main_game::App::Gallery, [] { return new Gallery; });
    main_game::set_screen_factory(main_game::App::CreatorApp, [] { return new rosedrop_home; });
    main_game::set_screen_factory(main_game::App::Reset, [] { return new reset_scene; });
    SceneTree::register_screen(ui::scenes::RESET, [] { return new reset_scene; });
    // A restored backup goes back through the start screen, which checks it.
    SceneTree::register_screen(ui::scenes::START_ZEL_PHONE, [] { return new start_zel_phone; });
    chat_app_contacts::set_conversation_opener([](const QString& chat_name, const QString& dialogue_path) {
        auto* conversation = new ChatAppDM;
        conversation->initialize(chat_name, dialogue_path);
        return conversation;
    });
}

}  // namespace screen_registry
