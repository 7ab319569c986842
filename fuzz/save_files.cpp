// Whatever a save file holds, every loader of the save (chat file, key-value
// store, contact list, gallery, creator profile) must load it without a crash,
// an exception or a sanitizer report; and a file that loads and is saved again
// must load again to the same state, or a second start would lose something.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_data.h"
#include "core/gallery/gallery_global.h"
#include "core/rosedrop/creator_profile_data.h"
#include "core/store/kv_store.h"
#include "platform/log.h"
#include "platform/paths.h"

// The game reads the story's catalogue; the fuzzer brings a small one.
const GalleryGlobal::CatalogueMap CATALOGUE = {{"asset://assets/images/a.jpg", "rachel"}};

namespace {

void put(const QString& relative, const uint8_t* data, size_t size) {
    const QString path = platform::paths::user_path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

void same_or_abort(bool same) {
    if (!same)
        std::abort();
}

void chat_file(const uint8_t* data, size_t size) {
    put("virtualphone/messenger/chat_polly", data, size);
    ChatData chat;
    chat.chat_name = "polly";
    if (!chat.load_from_file())
        return;
    if (!chat.save_to_file())
        return;
    ChatData again;
    again.chat_name = "polly";
    // The chat's own encoding lists every member it saves.
    same_or_abort(again.load_from_file() && again.encoded() == chat.encoded());
}

void key_value_file(const uint8_t* data, size_t size) {
    put("virtualphone/rosedrop/profile_rosedrop-x", data, size);
    QJsonObject expected;
    {
        KVStore store("virtualphone/rosedrop/profile_rosedrop-x");
        if (store.load_failed())
            return;
        store.write("fuzz_key", true);
        expected = store.get_data();
    }
    KVStore again("virtualphone/rosedrop/profile_rosedrop-x");
    same_or_abort(!again.load_failed() && again.get_data() == expected);
}

void creator_profile(const uint8_t* data, size_t size) {
    put("virtualphone/rosedrop/profile_rosedrop-x", data, size);
    QStringList paths;
    bool fan = false;
    {
        CreatorProfileData profile("rosedrop-x");
        profile.add_image_path("asset://assets/images/a.jpg");
        paths = profile.get_image_paths();
        fan = profile.get_fan_status();
    }
    CreatorProfileData again("rosedrop-x");
    same_or_abort(again.get_image_paths() == paths && again.get_fan_status() == fan);
}

void contact_list(const uint8_t* data, size_t size) {
    put("virtualphone/messenger/contacts_list", data, size);
    QList<QJsonObject> state;
    {
        ChatAppChatsHelper contacts;
        contacts.save_characters_to_file();
        state = contacts.state();
    }
    ChatAppChatsHelper again;
    same_or_abort(again.state() == state);
}

void gallery(const uint8_t* data, size_t size) {
    put("virtualphone/gallery/unlocked_photos", data, size);
    GalleryGlobal::Records records;
    {
        GalleryGlobal loaded(CATALOGUE, static_cast<int>(CATALOGUE.size()));
        loaded.start();
        loaded.get_media_by_character();
        loaded.unlock_image("asset://assets/images/a.jpg", "rachel");
        records = loaded.state();
    }
    // a.jpg is in the catalogue, so the next start's clean-up keeps it and
    // must find nothing else to change.
    GalleryGlobal again(CATALOGUE, static_cast<int>(CATALOGUE.size()));
    again.start();
    same_or_abort(again.state() == records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "save_files";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static platform::log::Capture quiet;
    QTemporaryDir root;
    platform::paths::set_user_data_root(root.path());
    quiet.clear();

    chat_file(data, size);
    key_value_file(data, size);
    creator_profile(data, size);
    contact_list(data, size);
    gallery(data, size);
    return 0;
}
