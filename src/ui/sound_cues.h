#pragma once

#include <QObject>
#include <QString>

#include <array>

class ClipPlayer;
class QWidget;

// The phone's three short sounds: a message arriving in the open chat, a
// banner showing, the player's reply being sent. Each plays through a clip
// player of its own (restarted when the same sound comes again before it
// ended), so they follow the Settings volume as voice messages and videos do.
//
// Rules, checked at each sound:
//  - the Settings app's "Sounds" switch off, or the volume at 0: nothing plays,
//    and no player is made;
//  - the first sound to play makes the players, which loads the media stack:
//    not at all for a player who never hears one, and never before the
//    window's first frame (a line that arrives before it is not heard);
//  - a system without a sound output device: one WARNING ("WARNING: no sound
//    output device; the phone's sounds stay silent") and silence for the rest
//    of the run, instead of one failure a sound;
//  - a sound that fails to play (the player logged why) silences the rest too.
//
// The game makes one for its run; screens play through `cue`, which does
// nothing while none exists, so screens built by tests and tools stay quiet
// unless a test makes one.
class SoundCues : public QObject {
    Q_OBJECT
public:
    enum class Cue { MESSAGE, BANNER, SENT };

    // The first one made while none lives becomes the one `cue` plays on.
    // With a `window`, sounds wait for its first frame to be painted.
    explicit SoundCues(QWidget* window = nullptr);
    ~SoundCues() override;
    SoundCues(const SoundCues&) = delete;
    SoundCues& operator=(const SoundCues&) = delete;

    static void cue(Cue cue);
    void play(Cue cue);

    // The packaged file of each sound, a full asset path.
    static QString file_of(Cue cue);
    // No sound will play again this run.
    bool silenced() const { return _silenced; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<ClipPlayer*, 3> _players{};
    bool _ready = true;
    bool _checked = false;
    bool _silenced = false;
};
