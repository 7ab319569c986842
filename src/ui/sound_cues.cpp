/*
 * Plays a short sound for each cue through players that are made on demand. The static cue method
 * forwards to the one registered object, whose play method checks readiness and settings, then
 * gets the player, confirms there is a sound output, sets the source and restarts the clip.
 * Readiness comes from an event filter on the window; once silenced is set, every later call
 * returns at the first check.
 */
#include "ui/sound_cues.h"

#include "core/settings/user_settings.h"
#include "platform/log.h"
#include "ui/gallery/clip_player.h"
#include "ui/media_loading.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
SoundCues* current = nullptr;
}

SoundCues::SoundCues(QWidget* window) : QObject(nullptr) {
    // A second object made while the first lives does not take over, though its own play method
    // still works.
    if (!current)
        current = this;
    if (window) {
        _ready = false;
        window->installEventFilter(this);
    }
}

bool SoundCues::eventFilter(QObject* watched, QEvent* event) {
    // A window's children paint in its update; either marks the frame.
    if (!_ready && (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)) {
        // One frame is enough, so the filter takes itself off the window.
        watched->removeEventFilter(this);
        // Ready once this paint is done and on screen.
        QTimer::singleShot(0, this, [this] { _ready = true; });
    }
    return QObject::eventFilter(watched, event);
}

SoundCues::~SoundCues() {
    // Only the registered object clears the pointer, so destroying another one leaves cue working.
    if (current == this)
        current = nullptr;
}

void SoundCues::cue(Cue cue) {
    if (current)
        current->play(cue);
}

QString SoundCues::file_of(Cue cue) {
    switch (cue) {
        case Cue::MESSAGE:
            return QStringLiteral("asset://assets/sounds/message.ogg");
        case Cue::BANNER:
            return QStringLiteral("asset://assets/sounds/banner.ogg");
        case Cue::SENT:
            return QStringLiteral("asset://assets/sounds/sent.ogg");
    }
    return {};
}

void SoundCues::play(Cue cue) {
    if (!_ready || _silenced || !core::user_settings::sounds() || core::user_settings::volume() <= 0)
        return;
    // The cue's value is the index, so the enum and the array must grow together. Being a
    // reference, it stores the new player in its slot for the next call.
    ClipPlayer*& player = _players[static_cast<size_t>(cue)];
    if (!player) {
        player = ClipPlayer::create(this);
        connect(player, &ClipPlayer::failed, this, [this] { _silenced = true; });
    }
    if (!_checked) {
        _checked = true;
        if (!player->has_sound_output()) {
            platform::log::warning(QStringLiteral("no sound output device; the phone's sounds stay silent"));
            _silenced = true;
            return;
        }
    }
    if (!player->has_source()) {
        const QUrl file = ui::media_loading::media_location(file_of(cue));
        if (file.isEmpty()) {
            platform::log::warning(QStringLiteral("the sound ") + file_of(cue) +
                                   QStringLiteral(" is not packaged; the phone's sounds stay silent"));
            _silenced = true;
            return;
        }
        player->set_source(file);
    }
    // Rewinding first lets a cue that comes again mid-clip start from the beginning.
    player->stop();
    player->set_position(0);
    player->play();
}
