#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/chat_app/speaker_kind.h"
#include "dialogue/media_text.h"

namespace dialogue {
class DialogueScript;
}

// The conversation screen's decisions that need no widgets: how a speaker
// maps to a bubble kind, what a media line names, how long auto-advance waits
// and when a screen full of unread messages pauses it.
namespace core::chat_app_dm_rules {

// "system" (and a time skip's "time-skip") and "player" in any letter case;
// everything else, the empty name included, is a character.
SpeakerKind speaker_kind(const QString& speaker);

// Lower case, then every word (split at blanks) with a capital first letter.
QString capitalize_words(const QString& text);

using MediaKind = dialogue::MediaKind;

struct MediaLine {
    MediaKind kind = MediaKind::NONE;
    // The full asset path the line names; empty for plain text.
    QString path;

    bool is_image() const {
        return kind == MediaKind::IMAGE || kind == MediaKind::IMAGE_NO_UNLOCK || kind == MediaKind::IMAGE_PIXELATED;
    }
    bool is_audio() const { return kind == MediaKind::AUDIO || kind == MediaKind::AUDIO_NO_UNLOCK; }
    bool is_video() const { return kind == MediaKind::VIDEO || kind == MediaKind::VIDEO_NO_UNLOCK; }
    // Tapping opens the media viewer (pixelated pictures and voice messages don't).
    bool opens_viewer() const { return kind == MediaKind::IMAGE || kind == MediaKind::IMAGE_NO_UNLOCK || is_video(); }
};

// What a bubble shows for `text`, by the one media rule (dialogue/media_text.h).
MediaLine media_line(const QString& text);

// What a freshly shown line puts into the gallery: only "img:", "audio:" and
// "video:" unlock, the path being the one the bubble shows. `gallery_type` follows the gallery's numbering (picture 0,
// voice message 1, video 2).
struct MediaUnlock {
    QString path;
    int gallery_type = 0;
};
std::optional<MediaUnlock> media_unlock(const QString& text);

// Seconds before the next line shows by itself: a pause per character of the
// line ahead (media prefix and path included) plus a fixed pause, never less
// than `min_wait`.
double auto_advance_wait(const QString& next_text, double text_speed, double bubble_pause, double min_wait);

// A `block-until` value "chat.marker". A value without a point (or with an
// empty half) names no marker and holds nothing.
struct BlockUntil {
    QString chat_name;
    QString marker;
};
std::optional<BlockUntil> parse_block_until(const QString& value);

// One shown bubble as the fill test sees it.
struct FillBubble {
    int height = 0;
    int history_index = -1;
    bool is_player = false;
};
// `newest_first` from the newest bubble back. True when the bubbles that came
// since the player's last press no longer fit into `view_height` and no player
// bubble is among them.
bool screen_filled(const QList<FillBubble>& newest_first, int view_height, int last_manual_advance_history_index);

// Whether a history entry saved with the translation key `saved_key` still
// stands for the line or response `id` of `script`, whose key is now
// `current_key`: the keys are equal, or the entry was saved while the line was
// keyed by its own words and the line has been given an explicit key since
// (zel-dialogue tag) with its words unchanged. Without the second case,
// tagging a shipped script would send every saved chat back to its start.
bool saved_key_matches(const dialogue::DialogueScript& script, const QString& id, const QString& current_key,
                       const QString& saved_key);

}  // namespace core::chat_app_dm_rules
