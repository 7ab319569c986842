/*
 * Registers one factory for each screen path, and a screen is built only when its factory runs.
 * Screens that need just the services share one template. The conversation and profile routes look
 * inside the type-erased argument for the struct they expect and initialize the new screen before
 * handing it back. The two creator routes also work without an argument, by looking up a creator
 * in the chat state.
 */
#include "ui/shell/game_routes.h"

#include <QJsonObject>
#include <QList>

#include "core/chat_app/chat_app_global.h"
#include "core/rosedrop/rosedrop_rules.h"
#include "core/services.h"
#include "platform/dev_build.h"
#include "platform/log.h"
#include "platform/screen_navigator.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/gallery/gallery.h"
#include "ui/reset/reset_scene.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_dm.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/scene_paths.h"
#include "ui/settings/settings_app.h"
#include "ui/shell/credits.h"
#include "ui/shell/main_game.h"
#include "ui/shell/start_zel_phone.h"

namespace ui::game_routes {

namespace {

using platform::Screen;
using Args = std::any;

// A route whose screen needs nothing but the services.
template <typename T>
platform::ScreenNavigator::Factory plain(Services* s) {
    // The pointer is captured by value because the factory outlives this call. The argument is
    // ignored, and each run makes a new screen.
    return [s](const Args&) -> Screen* { return new T(*s); };
}

}  // namespace

void add_to(platform::ScreenNavigator& navigator, Services& services) {
    namespace paths = ui::scene_paths;
    Services* const s = &services;
    navigator.add_route(paths::MAIN_GAME, plain<main_game>(s));
    navigator.add_route(paths::CHAT_APP_CONTACTS, plain<chat_app_contacts>(s));
    navigator.add_route(paths::CHAT_APP_DM, [s](const Args& args) -> Screen* {
        // The pointer form of any_cast gives null for an empty argument or another type instead of
        // throwing. This route has no fallback, so the factory then returns no screen.
        const auto* chat = std::any_cast<paths::Chat>(&args);
        if (!chat)
            return nullptr;
        auto* conversation = new ChatAppDM(*s);
        // Among other things this moves the character to the front of the list.
        conversation->initialize(chat->chat_name, chat->dialogue_path);
        return conversation;
    });
    navigator.add_route(paths::GALLERY, plain<Gallery>(s));
    navigator.add_route(paths::ROSEDROP_HOME, plain<RosedropHome>(s));
    // A profile and a creator conversation need a creator: by path alone they
    // open the one the player was with last, or the app's home when there is none.
    const auto last_creator = [s] {
        // The list is read when the route opens, not when it is registered, so it follows the chat
        // state of that moment.
        const QList<QJsonObject> creators =
            core::rosedrop_rules::listed_creators(s->chat_app_global.chats_helper.state(), platform::is_dev_build());
        return creators.isEmpty() ? QJsonObject() : creators.first();
    };
    navigator.add_route(paths::ROSEDROP_CREATOR_PROFILE, [s, last_creator](const Args& args) -> Screen* {
        paths::CreatorPage page;
        // Only a missing argument leads to the last creator. A page that was given but has an
        // empty record goes to the app's home below.
        if (const auto* given = std::any_cast<paths::CreatorPage>(&args))
            page = *given;
        else
            page.record = last_creator();
        if (page.record.isEmpty())
            return new RosedropHome(*s);
        auto* profile = new CreatorProfile(*s);
        // The text serves as both switch and prefix: empty logs nothing. The two lines stand
        // around initialize(), so a log that has only the first shows that initialize() did not
        // finish.
        if (!page.steps_logged_as.isEmpty())
            platform::log::write(platform::log::Stream::Out,
                                 page.steps_logged_as + QStringLiteral("creator profile created"));
        profile->initialize(page.record);
        if (!page.steps_logged_as.isEmpty())
            platform::log::write(platform::log::Stream::Out,
                                 page.steps_logged_as + QStringLiteral("creator profile initialized"));
        return profile;
    });
    navigator.add_route(paths::ROSEDROP_DM, [s, last_creator](const Args& args) -> Screen* {
        paths::Chat chat;
        // A given chat is used as it stands. The creator list is consulted only without one.
        if (const auto* given = std::any_cast<paths::Chat>(&args)) {
            chat = *given;
        } else {
            const QJsonObject creator = last_creator();
            if (creator.isEmpty())
                return new RosedropHome(*s);
            // A key missing from the record becomes an empty string here, not an error.
            chat = {creator.value(QStringLiteral("name")).toString(),
                    creator.value(QStringLiteral("dialogue")).toString()};
        }
        auto* conversation = new RosedropDM(*s);
        conversation->initialize(chat.chat_name, chat.dialogue_path);
        return conversation;
    });
    navigator.add_route(paths::RESET, plain<ResetScene>(s));
    navigator.add_route(paths::SETTINGS, plain<SettingsApp>(s));
    navigator.add_route(paths::CREDITS, plain<Credits>(s));
    // A restored backup goes back through the start screen, which checks it.
    navigator.add_route(paths::START_ZEL_PHONE, plain<start_zel_phone>(s));
}

}  // namespace ui::game_routes
