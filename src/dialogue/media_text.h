#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The one rule for texts that show a medium instead of words. A text that
// begins with one of the media prefixes ("img:", "img-no-unlock:",
// "img-pixelated:", "audio:", "audio-no-unlock:", "video:",
// "video-no-unlock:") names the medium by the rest of the text. The prefix
// counts in any letter case: a writer's "IMG:" shows and unlocks its picture
// like "img:", and the build's count of unlockable media, which the gallery
// checks its records against at every start, must find it the same way, or
// the picture unlocked in play is thrown out of the gallery as unknown at the
// next start. Lower case is how the prefixes are meant to be written, so
// `written_in_lower_case` lets lint point at the others.
//
// Every reader of media lines goes through media_text(): the conversation
// screen, the gallery unlock, the catalogue scan, lint and the translation
// tools. Nothing else decides what a media line is.
namespace dialogue {

enum class MediaKind { NONE, IMAGE, IMAGE_NO_UNLOCK, IMAGE_PIXELATED, AUDIO, AUDIO_NO_UNLOCK, VIDEO, VIDEO_NO_UNLOCK };

struct MediaText {
    MediaKind kind = MediaKind::NONE;
    // The rest of the text, trimmed, and without its wrapping double quotes
    // when it both begins and ends with one; empty for plain words.
    QString path;
    // How long the prefix is in the text, its colon included.
    qsizetype prefix_size = 0;
    bool written_in_lower_case = true;

    bool is_media() const { return kind != MediaKind::NONE; }
    // The gallery's type of an unlocking medium (picture 0, voice message 1,
    // video 2); nothing for the kinds that only show.
    std::optional<int> unlock_type() const;
};

MediaText media_text(QStringView text);

// The prefix of `kind` as it is meant to be written ("img:"); empty for NONE.
QStringView media_prefix(MediaKind kind);

}  // namespace dialogue
