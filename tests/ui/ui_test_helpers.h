#pragma once

// Shared pieces of the widget tests: services for the screens a test makes,
// the game's navigator over a test's window, generated pictures, a scripted
// media player, and a recorder for the conversation screen's side of the
// widgets.

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/screen_navigator.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_dm_interface.h"
#include "ui/gallery/clip_player.h"
#include "ui/shell/game_routes.h"
#include "ui/theme.h"

namespace test {

// Services of the test's own for the screens it makes, over the user data
// root current when they are made: a gallery without a catalogue and the
// messenger on it, `chats` being its contact list. The player has picked a
// language, so a home screen does not open the picker by itself.
struct ScreenServices {
    ScreenServices() { global.write_global(QStringLiteral("user_locale"), QStringLiteral("en")); }

    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    ::Services services{global, gallery};
    ChatAppChatsHelper& chats = global.chats_helper;
};

// The game's routes over a test's window, lent to `services` while it
// lives, as the program does. A test may put a factory of its own in place of
// a route (`add_route`).
class GameNavigator : public platform::ScreenNavigator {
public:
    GameNavigator(::Services& services, platform::SceneTree& tree) : ScreenNavigator(tree), _services(services) {
        ui::game_routes::add_to(*this, services);
        services.set_navigator(this);
    }
    ~GameNavigator() override { _services.set_navigator(nullptr); }
    GameNavigator(const GameNavigator&) = delete;
    GameNavigator& operator=(const GameNavigator&) = delete;

private:
    ::Services& _services;
};

// A generated picture at `relative` below the asset root: a diagonal gradient
// with a disc, so pixelation and rounded corners show. Gives its asset path.
inline QString write_picture(const TempAssetRoot& assets, const QString& relative, QSize size, QColor from, QColor to) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.setPen(Qt::NoPen);
    const int r = std::min(size.width(), size.height()) / 4;
    painter.drawEllipse(QPoint(size.width() / 3, size.height() / 2), r, r);
    painter.end();
    const QString path = assets.path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
    return platform::paths::asset(relative);
}

// A media player that does what it is told at once and plays to the end when
// the test says so.
class FakeClipPlayer : public ClipPlayer {
public:
    using ClipPlayer::ClipPlayer;

    void set_source(const QUrl& location) override {
        _source = location;
        playing = false;
        current_position = 0;
        clip_length = location.isEmpty() ? 0 : default_length;
        emit length_changed(clip_length);
    }
    QUrl source() const override { return _source; }
    void play() override {
        if (_source.isEmpty())
            return;
        playing = true;
        ++plays;
        played_from.append(current_position);
    }
    void pause() override { playing = false; }
    void stop() override {
        playing = false;
        ++stops;
    }
    void set_position(double seconds) override { current_position = seconds; }
    double position() const override { return current_position; }
    double length() const override { return clip_length; }
    bool is_playing() const override { return playing; }
    QSize video_size() const override { return frame_size; }
    void set_muted(bool on) override { muted = on; }
    bool is_muted() const override { return muted; }
    bool has_sound_output() override { return sound_output; }

    void play_to_end() {
        playing = false;
        current_position = clip_length;
        emit finished();
    }

    static inline double default_length = 8.0;
    bool playing = false;
    double current_position = 0;
    double clip_length = 0;
    int plays = 0;
    int stops = 0;
    QList<double> played_from;
    QSize frame_size;
    bool muted = false;
    bool sound_output = true;

private:
    QUrl _source;
};

// Every widget made while it lives gets FakeClipPlayers; `made` lists them in
// creation order.
class FakePlayers {
public:
    FakePlayers() {
        ClipPlayer::set_factory([this](QObject* parent) {
            auto* player = new FakeClipPlayer(parent);
            made.append(player);
            return player;
        });
    }
    ~FakePlayers() { ClipPlayer::set_factory({}); }
    FakePlayers(const FakePlayers&) = delete;
    FakePlayers& operator=(const FakePlayers&) = delete;

    QList<FakeClipPlayer*> made;
};

// Shrinks every game timer while it lives.
class FastTime {
public:
    explicit FastTime(double scale = 0.01) : _previous(platform::clock::time_scale()) {
        platform::clock::set_time_scale(scale);
    }
    ~FastTime() { platform::clock::set_time_scale(_previous); }
    FastTime(const FastTime&) = delete;
    FastTime& operator=(const FastTime&) = delete;

private:
    double _previous;
};

// The packaged theme on the application while it lives (scale 1 again after).
class ThemedApp {
public:
    ThemedApp() : _previous(qApp->styleSheet()) { ui::theme::apply(*qApp); }
    ~ThemedApp() {
        ui::theme::set_scale(*qApp, 1.0);
        qApp->setStyleSheet(_previous);
    }
    ThemedApp(const ThemedApp&) = delete;
    ThemedApp& operator=(const ThemedApp&) = delete;

private:
    QString _previous;
};

// Writes down what the widgets ask of the conversation screen, in order.
class RecordingChatAppDM : public ChatAppDMInterface {
public:
    void roll_back_to_history_index(int rollback_index) override {
        calls.append(QStringLiteral("roll_back_to_history_index %1").arg(rollback_index));
    }
    void save_chat() override { calls.append(QStringLiteral("save_chat")); }
    void open_chat(const QString& chat_name) override { calls.append(QStringLiteral("open_chat ") + chat_name); }
    void change_scene(const QString& scene_target) override {
        calls.append(QStringLiteral("change_scene ") + scene_target);
    }

    QStringList calls;
};

}  // namespace test
