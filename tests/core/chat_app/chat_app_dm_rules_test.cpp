#include <gtest/gtest.h>

#include "core/chat_app/chat_app_dm_rules.h"
#include "dialogue/parser.h"

using namespace core::chat_app_dm_rules;

TEST(ChatAppDMRules, SpeakerKindIgnoresCaseAndDefaultsToCharacter) {
    EXPECT_EQ(speaker_kind("System"), SpeakerKind::SYSTEM);
    EXPECT_EQ(speaker_kind("PLAYER"), SpeakerKind::PLAYER);
    EXPECT_EQ(speaker_kind("player "), SpeakerKind::CHARACTER);
    EXPECT_EQ(speaker_kind(""), SpeakerKind::CHARACTER);
    EXPECT_EQ(speaker_kind("Cathryn"), SpeakerKind::CHARACTER);
    // A time skip is recorded as the system's, so that older versions show it as a notice.
    EXPECT_EQ(speaker_kind("time-skip"), SpeakerKind::SYSTEM);
}

TEST(ChatAppDMRules, CapitalizeWords) {
    EXPECT_EQ(capitalize_words("player"), "Player");
    EXPECT_EQ(capitalize_words("mIA  van HELSING"), "Mia  Van Helsing");
    EXPECT_EQ(capitalize_words(""), "");
}

TEST(ChatAppDMRules, MediaLinesByPrefix) {
    struct Case {
        const char* text;
        MediaKind kind;
        const char* path;
        bool viewer;
    };
    const Case cases[] = {
        {"img: asset://assets/images/a.png", MediaKind::IMAGE, "asset://assets/images/a.png", true},
        {"IMG:\"asset://assets/images/a.png\"  ", MediaKind::IMAGE, "asset://assets/images/a.png", true},
        {"Img-No-Unlock: asset://b.png", MediaKind::IMAGE_NO_UNLOCK, "asset://b.png", true},
        {"img-pixelated:asset://c.png", MediaKind::IMAGE_PIXELATED, "asset://c.png", false},
        {"audio: \"asset://v.ogg\"", MediaKind::AUDIO, "asset://v.ogg", false},
        {"audio-no-unlock: asset://v.ogg", MediaKind::AUDIO_NO_UNLOCK, "asset://v.ogg", false},
        {"video: asset://m.webm", MediaKind::VIDEO, "asset://m.webm", true},
        {"VIDEO-NO-UNLOCK: asset://m.webm", MediaKind::VIDEO_NO_UNLOCK, "asset://m.webm", true},
        // one quote only is part of the path, not a wrapper
        {"img: \"asset://half.png", MediaKind::IMAGE, "\"asset://half.png", true},
        {"look at this img: x", MediaKind::NONE, "", false},
        {"imgs: x", MediaKind::NONE, "", false},
    };
    for (const Case& c : cases) {
        const MediaLine line = media_line(QString::fromUtf8(c.text));
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.path, QString::fromUtf8(c.path)) << c.text;
        EXPECT_EQ(line.opens_viewer(), c.viewer) << c.text;
    }
}

TEST(ChatAppDMRules, OnlyUnlockingPrefixesUnlock) {
    const auto image = media_unlock("IMG: \"asset://assets/images/a.png\"");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path, "asset://assets/images/a.png");
    EXPECT_EQ(image->gallery_type, 0);
    EXPECT_EQ(media_unlock("audio:asset://v.ogg")->gallery_type, 1);
    EXPECT_EQ(media_unlock("Video: asset://m.webm")->gallery_type, 2);
    // the path unlocked is the path shown, a lone quote and all
    EXPECT_EQ(media_unlock("img: asset://x.png\"")->path, media_line("img: asset://x.png\"").path);
    EXPECT_FALSE(media_unlock("img-no-unlock: asset://a.png"));
    EXPECT_FALSE(media_unlock("img-pixelated: asset://a.png"));
    EXPECT_FALSE(media_unlock("video-no-unlock: asset://a.webm"));
    EXPECT_FALSE(media_unlock("hello"));
}

TEST(ChatAppDMRules, AutoAdvanceWaitGrowsWithTheLineAhead) {
    const auto wait = [](const QString& text) { return auto_advance_wait(text, 0.02, 0.25, 0.5); };
    EXPECT_DOUBLE_EQ(wait(QString(10, 'a')), 0.5);
    EXPECT_DOUBLE_EQ(wait(QString(50, 'a')), 1.25);
    EXPECT_DOUBLE_EQ(wait(QString(100, 'a')), 2.25);
    EXPECT_DOUBLE_EQ(wait(""), 0.5);
    // an emoji beyond the basic plane counts once
    EXPECT_DOUBLE_EQ(wait(QString(49, 'a') + QString::fromUtf8("\U0001F600")), 1.25);
}

TEST(ChatAppDMRules, BlockUntilNamesChatAndMarker) {
    const auto block = parse_block_until("cathryn.met_at_cafe");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->chat_name, "cathryn");
    EXPECT_EQ(block->marker, "met_at_cafe");
    EXPECT_FALSE(parse_block_until("cathryn"));
    EXPECT_FALSE(parse_block_until(".marker"));
    EXPECT_FALSE(parse_block_until("chat."));
    EXPECT_FALSE(parse_block_until(""));
}

TEST(ChatAppDMRules, ScreenFilledSinceTheLastPress) {
    // history indexes 11..14 from oldest to newest, each 100 px
    const auto bubbles = [](int oldest, int newest, int player_at = -1) {
        QList<FillBubble> list;
        for (int i = newest; i >= oldest; --i)
            list.append({100, i, i == player_at});
        return list;
    };
    // last press at 10: 12..14 fill 300 px -> the first unread line (11) scrolled out
    EXPECT_TRUE(screen_filled(bubbles(11, 14), 300, 10));
    // 11..14 are needed to fill 400 px: the first unread one is still visible
    EXPECT_FALSE(screen_filled(bubbles(11, 14), 400, 10));
    // a player bubble among them stops the pause
    EXPECT_FALSE(screen_filled(bubbles(11, 14, 13), 300, 10));
    // not filled at all
    EXPECT_FALSE(screen_filled(bubbles(11, 14), 1000, 10));
    EXPECT_FALSE(screen_filled({}, 100, -1));
}

// A saved entry keeps its line when the keys agree, and when the line was
// keyed by its words at saving and has been tagged since without a change of
// words; any other difference is a changed line.
TEST(ChatAppDMRules, SavedKeysMatchTheirLineAlsoAfterTagging) {
    const auto script = dialogue::parse_script(
        "Rachel: Hello there [id=hello] [key=chat.hello]\n"
        "Rachel: Words [id=plain]\n"
        "- Player: Sure [id=sure] [key=chat.sure]\n"
        "    Rachel: Good.\n",
        "chat.dialogue");
    ASSERT_FALSE(script->has_errors());
    struct Case {
        const char* what;
        const char* id;
        const char* current_key;
        const char* saved_key;
        bool matches;
    };
    const Case cases[] = {
        {"same explicit key", "hello", "chat.hello", "chat.hello", true},
        {"saved by its words, tagged since", "hello", "chat.hello", "Hello there", true},
        {"saved by other words, tagged since", "hello", "chat.hello", "Hello, you", false},
        {"untagged line whose words changed", "plain", "Words", "Old words", false},
        {"tagged response saved by its words", "sure", "chat.sure", "Sure", true},
        {"tagged response saved by other words", "sure", "chat.sure", "Fine", false},
        {"an id the script lacks", "gone", "chat.gone", "Hello there", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(saved_key_matches(*script, c.id, c.current_key, c.saved_key), c.matches);
    }
}
