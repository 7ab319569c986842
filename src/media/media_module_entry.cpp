// The one way into the media module: media_module.cpp in the game looks it
// up by platform::media_api::ENTRY.
#include "media/qt_clip_player.h"
#include "platform/media_module_api.h"

#include <QVideoWidget>

namespace {

class QtMediaModule final : public platform::media_api::Module {
public:
    explicit QtMediaModule(platform::media_api::Host& host) : _host(host) {}

    std::unique_ptr<platform::media_api::Player> make_player(platform::media_api::PlayerEvents& events) override {
        return std::make_unique<QtClipPlayer>(_host, events);
    }

    QWidget* make_video_output(QWidget* owner) override { return new QVideoWidget(owner); }

    bool has_sound_output() override { return QtClipPlayer::backend_available() && QtClipPlayer::has_audio_device(); }

private:
    platform::media_api::Host& _host;
};

}  // namespace

extern "C" Q_DECL_EXPORT platform::media_api::Module* zel_media_module_v2(platform::media_api::Host& host) {
    // One game, one host: the module is asked once.
    static QtMediaModule module(host);
    return &module;
}
