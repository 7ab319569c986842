/*
 * Each function here works out its answer from its arguments alone and keeps nothing between
 * calls, so they can be used in any order. media_line and media_unlock share one parser, which
 * keeps the path shown and the path unlocked the same. Input that fits no rule gets a plain
 * answer, such as an empty optional or false, rather than an error.
 */
#include "core/chat_app/chat_app_dm_rules.h"

#include "dialogue/dialogue_script.h"
#include "dialogue/media_text.h"
#include "dialogue/records.h"

#include <algorithm>
#include <array>
#include <utility>

namespace core::chat_app_dm_rules {

namespace {}  // namespace

SpeakerKind speaker_kind(const QString& speaker) {
    const QString lower = speaker.toLower();
    // A time skip is the story's notice, recorded as the system's: a version
    // that knows no time skips shows it as a system line.
    if (lower == u"system" || lower == dialogue::TIME_SKIP_SPEAKER)
        return SpeakerKind::SYSTEM;
    if (lower == u"player")
        return SpeakerKind::PLAYER;
    return SpeakerKind::CHARACTER;
}

QString capitalize_words(const QString& text) {
    QString out = text.toLower();
    bool word_start = true;
    for (QChar& c : out) {
        // Only blanks start a new word, and they are kept as they are: "mary-ANN  smith" becomes
        // "Mary-ann  Smith".
        if (c.isSpace()) {
            word_start = true;
        } else if (word_start) {
            c = c.toUpper();
            word_start = false;
        }
    }
    return out;
}

MediaLine media_line(const QString& text) {
    dialogue::MediaText media = dialogue::media_text(text);
    return {media.kind, std::move(media.path)};
}

std::optional<MediaUnlock> media_unlock(const QString& text) {
    dialogue::MediaText media = dialogue::media_text(text);
    const std::optional<int> type = media.unlock_type();
    if (!type)
        return std::nullopt;
    return MediaUnlock{std::move(media.path), *type};
}

double auto_advance_wait(const QString& next_text, double text_speed, double bubble_pause, double min_wait) {
    // Characters as the reader sees them: an emoji outside the basic plane is one.
    const auto characters = static_cast<double>(next_text.toUcs4().size());
    // Ten characters at 0.05 with a pause of 1.0 give 1.5; with `min_wait` at 2.0 the result is
    // 2.0.
    return std::max(characters * text_speed + bubble_pause, min_wait);
}

std::optional<BlockUntil> parse_block_until(const QString& value) {
    const QStringList pieces = value.trimmed().split(u'.');
    if (pieces.size() < 2 || pieces[0].isEmpty() || pieces[1].isEmpty())
        return std::nullopt;
    // Pieces after the second are dropped, so "anna.met.twice" yields chat "anna" and marker
    // "met".
    return BlockUntil{pieces[0], pieces[1]};
}

bool screen_filled(const QList<FillBubble>& newest_first, int view_height, int last_manual_advance_history_index) {
    int sum = 0;
    for (const FillBubble& bubble : newest_first) {
        if (bubble.is_player)
            return false;
        sum += bubble.height;
        // Heights 200, 200, 150 at indexes 12, 11, 10 reach a view of 500 at index 10. With the
        // last press at 8 that is true, since 10 > 9; with the last press at 9 it is false.
        if (sum >= view_height)
            return bubble.history_index > last_manual_advance_history_index + 1;
    }
    return false;
}

bool saved_key_matches(const dialogue::DialogueScript& script, const QString& id, const QString& current_key,
                       const QString& saved_key) {
    if (current_key == saved_key)
        return true;
    const auto place = script.place(id);
    if (!place || place->node < 0 || place->node >= static_cast<int>(script.nodes().size()))
        return false;
    const dialogue::Node& node = script.nodes()[static_cast<size_t>(place->node)];
    using Kind = dialogue::DialogueScript::Place::Kind;
    // A line without an explicit key was saved under its own text. If "Hi there" is later keyed
    // "greet_1", an entry saved as "Hi there" still matches through node.text, but not once the
    // words change too.
    if (place->kind == Kind::Line)
        return node.kind == dialogue::Node::Kind::Line && node.explicit_key() && node.text == saved_key;
    if (place->kind == Kind::Response && place->response >= 0 &&
        place->response < static_cast<int>(node.responses.size())) {
        const dialogue::Response& response = node.responses[static_cast<size_t>(place->response)];
        return response.explicit_key() && response.text == saved_key;
    }
    return false;
}

}  // namespace core::chat_app_dm_rules
