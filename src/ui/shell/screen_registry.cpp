/*
 * Fills two tables of screen factories: one in SceneTree, keyed by scene path, and one in
 * main_game, keyed by app. A factory builds a new screen when it is called, so nothing is
 * constructed at registration. The two screens that need a creator look one up at that moment and
 * fall back to the app's home. Clearing overwrites the same entries with empty factories.
 */
#include "ui/shell/screen_registry.h"

#include <QJsonObject>
#include <QList>

#include "core/chat_app/chat_app_global.h"
#include "core/rosedrop/rosedrop_rules.h"
#include "core/services.h"
#include "platform/dev_build.h"
#include "platform/scene_tree.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/gallery/gallery.h"
#include "ui/reset/reset_scene.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_dm.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/scene_paths.h"
#include "ui/shell/main_game.h"
#include "ui/shell/start_zel_phone.h"

namespace ui::screen_registry {

namespace {

// Has to name the same paths as register_game_screens(); a path missing here would keep its
// factory, and the Services pointer in it, after clear_game_screens().
const QString* const SCENE_PATHS[] = {
    &ui::scene_paths::MAIN_GAME,     &ui::scene_paths::CHAT_APP_CONTACTS,        &ui::scene_paths::GALLERY,
    &ui::scene_paths::ROSEDROP_HOME, &ui::scene_paths::ROSEDROP_CREATOR_PROFILE, &ui::scene_paths::ROSEDROP_DM,
    &ui::scene_paths::RESET,         &ui::scene_paths::START_ZEL_PHONE};
// The same rule for the set_screen_factory() calls.
const main_game::App APPS[] = {main_game::App::Messenger, main_game::App::Gallery, main_game::App::CreatorApp,
                               main_game::App::Reset};

}  // namespace

void register_game_screens(Services& services) {
    using platform::SceneTree;
    // Copied into the factories, which run long after this call has returned.
    Services* const s = &services;
    SceneTree::register_screen(ui::scene_paths::MAIN_GAME, [s] { return new main_game(*s); });
    SceneTree::register_screen(ui::scene_paths::CHAT_APP_CONTACTS, [s] { return new chat_app_contacts(*s); });
    SceneTree::register_screen(ui::scene_paths::GALLERY, [s] { return new Gallery(*s); });
    SceneTree::register_screen(ui::scene_paths::ROSEDROP_HOME, [s] { return new RosedropHome(*s); });
    // A profile and a creator conversation need a creator: by path they open
    // the one the player was with last, or the app's home when there is none.
    const auto last_creator = [s] {
        // Read each time a screen is opened, so the list is the current one. An empty list gives
        // an empty object, which the factories test for.
        const QList<QJsonObject> creators =
            core::rosedrop_rules::listed_creators(s->chat_app_global.chats_helper.state(), platform::is_dev_build());
        return creators.isEmpty() ? QJsonObject() : creators.first();
    };
    // The return type is spelled out because the branches return pointers to different classes,
    // which a lambda cannot deduce.
    SceneTree::register_screen(ui::scene_paths::ROSEDROP_CREATOR_PROFILE, [s, last_creator]() -> platform::Screen* {
        const QJsonObject creator = last_creator();
        if (creator.isEmpty())
            return new RosedropHome(*s);
        auto* profile = new CreatorProfile(*s);
        profile->initialize(creator);
        return profile;
    });
    SceneTree::register_screen(ui::scene_paths::ROSEDROP_DM, [s, last_creator]() -> platform::Screen* {
        const QJsonObject creator = last_creator();
        if (creator.isEmpty())
            return new RosedropHome(*s);
        auto* conversation = new RosedropDM(*s);
        // A key missing from the record gives an empty string here.
        conversation->initialize(creator.value(QStringLiteral("name")).toString(),
                                 creator.value(QStringLiteral("dialogue")).toString());
        return conversation;
    });
    SceneTree::register_screen(ui::scene_paths::RESET, [s] { return new ResetScene(*s); });
    // A restored backup goes back through the start screen, which checks it.
    SceneTree::register_screen(ui::scene_paths::START_ZEL_PHONE, [s] { return new start_zel_phone(*s); });
    // The home screen's apps build the same classes as the paths above, so a changed constructor
    // has to be followed in both places.
    main_game::set_screen_factory(main_game::App::Messenger, [s] { return new chat_app_contacts(*s); });
    main_game::set_screen_factory(main_game::App::Gallery, [s] { return new Gallery(*s); });
    main_game::set_screen_factory(main_game::App::CreatorApp, [s] { return new RosedropHome(*s); });
    main_game::set_screen_factory(main_game::App::Reset, [s] { return new ResetScene(*s); });
}

void clear_game_screens() {
    for (const QString* path : SCENE_PATHS)
        platform::SceneTree::register_screen(*path, {});
    for (const main_game::App app : APPS)
        main_game::set_screen_factory(app, {});
}

}  // namespace ui::screen_registry
