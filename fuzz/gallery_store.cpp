// Whatever a player's gallery save holds, loading it, cleaning it against the
// catalogue, sorting, grouping and unlocking into it must neither crash nor
// trip a sanitizer, and unlocking must then find what it unlocked.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "core/gallery/gallery_global.h"
#include "platform/log.h"
#include "platform/paths.h"

// The game reads the story's catalogue; the fuzzer brings a small one.
const GalleryGlobal::CatalogueMap CATALOGUE = {{"asset://assets/images/a.jpg", "rachel"},
                                               {"asset://assets/images/b.jpg", "rachel"},
                                               {"asset://assets/audio/c.mp3", "amber"}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "gallery_store";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir root;
    static platform::log::Capture quiet;
    platform::paths::set_user_data_root(root.path());
    quiet.clear();

    QDir().mkpath(root.filePath("virtualphone/gallery"));
    QFile file(root.filePath("virtualphone/gallery/unlocked_photos"));
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    GalleryGlobal gallery(CATALOGUE, static_cast<int>(CATALOGUE.size()));
    gallery.start();
    gallery.get_media_by_character();
    gallery.unlock_image("asset://assets/images/a.jpg", "rachel");
    if (!gallery.is_image_unlocked("asset://assets/images/a.jpg"))
        std::abort();
    // The next start reads what this one wrote.
    GalleryGlobal again(CATALOGUE, static_cast<int>(CATALOGUE.size()));
    again.start();
    again.get_media_as_list();
    return 0;
}
