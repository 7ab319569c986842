#include "core/chat_app/chat_app_constants.h"

#include <QtGlobal>

#include "platform/paths.h"

namespace {

QJsonObject row(const QString& name, const QString& state, const QString& dialogue, const QString& image) {
    return QJsonObject{{"name", name},
                       {"state", state},
                       {"dialogue", platform::paths::asset("assets/dialogue/" + dialogue)},
                       {"image", platform::paths::asset("assets/images/" + image)}};
}

QJsonObject creator_row(const QString& name, const QString& dialogue, const QString& image,
                        const QString& discovery_banner, const QString& discovery_description,
                        const QString& creator_banner, const QString& creator_description) {
    QJsonObject record = row(name, "locked", dialogue, image);
    record.insert("rd_discovery_banner", platform::paths::asset("scenes/rosedrop/sprites/" + discovery_banner));
    record.insert("rd_discovery_description", discovery_description);
    record.insert("rd_creator_banner", platform::paths::asset("scenes/rosedrop/sprites/" + creator_banner));
    record.insert("rd_creator_description", creator_description);
    return record;
}

QList<QJsonObject> build_roster() {
    const QString default_pic = "Default_Profile_Pic.png";
    return {
        row("dev_dev_test", "dev", "dev_test.dialogue", default_pic),
        row("tutorial", "unlocked", "tutorial.dialogue", "Developer_Profile.png"),
        row("cathryn", "unlocked", "cathryn_chapter_1.dialogue", "Cathryn_Profile_Pic.png"),
        row("lilith", "unlocked", "lilith_chapter_1.dialogue", "Lilith_Profile_Pic.png"),
        row("naomi", "unlocked", "naomi_chapter_1.dialogue", "Naomi_Profile_Pic.png"),
        row("polly", "unlocked", "polly_chapter_1.dialogue", "Polly_Profile_Pic.png"),
        row("rachel", "unlocked", "rachel_chapter_1.dialogue", "Rachel_Profile_Pic.png"),
        row("amber", "unlocked", "amber_chapter_1.dialogue", "Amber_Profile_Pic.png"),
        row("mabel", "unlocked", "mabel_chapter_1.dialogue", "Mabel_Profile_Pic.png"),
        row("alice", "locked", "alice_chapter_1.dialogue", "Alice_Profile_Pic.png"),
        row("anna", "locked", "anna_chapter_1.dialogue", "Anna_Profile_Pic.png"),
        row("rachel's_bull", "locked", "rachel_bull_chapter_1.dialogue", "Rachels_Bull_Profile_Pic.png"),
        row("group_polly's_lamp_chat", "locked", "polly_group_chat_chapter_1.dialogue",
            "Polly_Group_Chat_Profile_Pic.png"),
        row("dev_unlock_test", "locked", "dev_unlock_test.dialogue", default_pic),
        row("dev_group_group_test", "locked", "dev_group_test.dialogue", default_pic),
        row("dev_sync_tags", "locked", "dev_sync_tags.dialogue", default_pic),
        // Pictures, voice messages and videos in one script, to check every
        // bubble kind and the gallery unlocks without playing a story.
        row("dev_media_test", "dev", "dev_media_test.dialogue", default_pic),
        creator_row("dev_rosedrop-testing", "dev_rosedrop-testing.dialogue", default_pic,
                    "rosedrop_discovery_banner_example.jpg", "Placeholder text for the discovery list.",
                    "rosedrop_creator_banner_example.jpg", "Placeholder text for the creator profile."),
        creator_row("rosedrop-juniper", "rosedrop-juniper.dialogue", "Juniper_Profile_Pic.png",
                    "juniper_discovery_banner.jpg", QT_TR_NOOP("Sunsets, sea glass and a very photogenic cat."),
                    "juniper_creator_banner.jpg",
                    QT_TR_NOOP("Hi, I'm Juniper! I live by the coast and post whatever the tide brings in. "
                               "Fans see everything first.")),
        creator_row(
            "rosedrop-sienna", "rosedrop-sienna.dialogue", "Sienna_Profile_Pic.png", "sienna_discovery_banner.jpg",
            QT_TR_NOOP("Cosplay builds from sketch to final shoot."), "sienna_creator_banner.jpg",
            QT_TR_NOOP("Sienna here: foam, fabric and far too much glue. Every costume gets a full photo set.")),
        creator_row("rosedrop-odette", "rosedrop-odette.dialogue", "Odette_Profile_Pic.png",
                    "odette_discovery_banner.jpg", QT_TR_NOOP("Night-time city walks, one street at a time."),
                    "odette_creator_banner.jpg",
                    QT_TR_NOOP("I'm Odette. I photograph the city after midnight, when it finally slows down.")),
    };
}

}  // namespace

const QList<QJsonObject>& ChatAppConstants::characters() {
    static const QList<QJsonObject> roster = build_roster();
    return roster;
}

QStringList ChatAppConstants::get_character_list(bool include_dev_chars) {
    QStringList names;
    for (const QJsonObject& record : characters()) {
        const QString name = record.value("name").toString();
        if (include_dev_chars || !name.startsWith("dev_"))
            names.append(name);
    }
    return names;
}

QString ChatAppConstants::save_path(const QString& file_name) {
    return platform::paths::user_path(SAVE_DIR + file_name);
}
