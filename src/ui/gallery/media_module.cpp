/*
 * Connects the gallery to the media module. load gets the entry function from the loader and calls
 * it with the one GameHost, through which the module logs, times and checks clips;
 * make_video_output builds on load, while location only asks the loader.
 */
#include "ui/gallery/media_module.h"

#include "core/util/media_file_check.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/module_loader.h"

#include <QWidget>

namespace media_module {
namespace {

// All the module may use of the game.
class GameHost final : public platform::media_api::Host {
public:
    void log_error(const QString& line) override { platform::log::write(platform::log::Stream::Err, line); }
    int timer_ms(double seconds) const override { return platform::clock::timer_ms(seconds); }
    QString clip_problem(const QString& local_file) const override {
        return core::media_file_check::problem(local_file);
    }
};

GameHost& host() {
    // Kept until the program exits, because the module is handed a reference to it.
    static GameHost game_host;
    return game_host;
}

}  // namespace

platform::ModuleLoader& loader() {
    static platform::ModuleLoader media(QStringLiteral("media"), QStringLiteral("libzel-media.so"),
                                        platform::media_api::ENTRY,
                                        QStringLiteral("clips and voice messages will not play"));
    return media;
}

QString location() {
    return loader().location();
}

platform::media_api::Module* load(platform::ModuleLoader& from) {
    const QFunctionPointer entry = from.entry();
    // The entry comes back as a generic function pointer, so the cast holds only while the symbol
    // named by ENTRY has the Entry signature.
    return entry ? reinterpret_cast<platform::media_api::Entry>(entry)(host()) : nullptr;
}

QWidget* make_video_output(QWidget* parent) {
    platform::media_api::Module* module = load(loader());
    return module ? module->make_video_output(parent) : new QWidget(parent);
}

}  // namespace media_module
