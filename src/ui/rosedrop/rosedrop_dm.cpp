/*
 * Adapts the chat conversation screen to a creator: it remembers whom the chat is with, derives
 * the heading from that name, and chooses where the back button leads.
 */
#include "ui/rosedrop/rosedrop_dm.h"

#include <QLabel>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/util_dialogue.h"
#include "core/rosedrop/rosedrop_rules.h"
#include "core/services.h"
#include "platform/dev_build.h"
#include "platform/translation_server.h"
#include "ui/scene_paths.h"

RosedropDM::RosedropDM(Services& services, QWidget* parent)
    : ChatAppDM(services, parent), scene_creator(ui::scene_paths::ROSEDROP_CREATOR_PROFILE) {}

void RosedropDM::initialize(const QString& new_chat_name, const QString& new_dialogue_path) {
    // Stored before the base class runs, so that a call from there to _character_display_name()
    // already finds the creator.
    _creator = new_chat_name.toLower();
    ChatAppDM::initialize(new_chat_name, new_dialogue_path);
}

QString RosedropDM::_character_display_name() const {
    const QString name = util_dialogue::display_capitalize(util_dialogue::rosedrop_chat_to_char_name(_creator));
    return platform::tr_ctx(name, QStringLiteral("characters"));
}

void RosedropDM::_on_leave_pressed() {
    const QJsonObject* record = services().chat_app_global.chats_helper.get_character(_creator);
    // The record is dereferenced further down, which relies on creator_open() being false for a
    // null one. An empty scene_creator also leads to the contacts.
    if (!core::rosedrop_rules::creator_open(record, platform::is_dev_build()) || scene_creator.isEmpty()) {
        change_scene(ui::scene_paths::CHAT_APP_CONTACTS);
        return;
    }
    services().navigator().open(scene_creator, ui::scene_paths::CreatorPage{*record, {}});
}
