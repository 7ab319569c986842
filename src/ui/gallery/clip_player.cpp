#include "ui/gallery/clip_player.h"

#include "platform/log.h"
#include "ui/gallery/media_module.h"

namespace {

ClipPlayer::Factory& factory() {
    static ClipPlayer::Factory f;
    return f;
}

// Stands in when the media module cannot be loaded: keeps the clip it is given
// and tells, once per clip, that it cannot play it, as the real player does on
// a system without a media backend.
class UnavailableClipPlayer : public ClipPlayer {
public:
    using ClipPlayer::ClipPlayer;

    void set_source(const QUrl& location) override {
        _source = location;
        _failed = false;
        if (location.isEmpty())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, location] {
                if (_source != location || _failed)
                    return;
                _failed = true;
                platform::log::err(QStringLiteral("ERROR: could not play %1: media playback is not available")
                                       .arg(location.isLocalFile() ? location.toLocalFile() : location.toString()));
                emit failed();
            },
            Qt::QueuedConnection);
    }
    QUrl source() const override { return _source; }
    void play() override {}
    void pause() override {}
    void stop() override {}
    void set_position(double seconds) override { (void)seconds; }
    double position() const override { return 0.0; }
    double length() const override { return 0.0; }
    bool is_playing() const override { return false; }

private:
    QUrl _source;
    bool _failed = false;
};

}  // namespace

void ClipPlayer::set_factory(Factory f) {
    factory() = std::move(f);
}

ClipPlayer* ClipPlayer::create(QObject* parent) {
    if (factory())
        return factory()(parent);
    if (ClipPlayer* player = media_module::make_clip_player(parent))
        return player;
    return new UnavailableClipPlayer(parent);
}
