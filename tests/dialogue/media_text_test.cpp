/*
 * Checks how a message text is split into a media kind, a path and a prefix length. The first test
 * crosses the seven prefixes with four letter cases and two ways of writing the path, and checks
 * that media_prefix and is_media_text agree with media_text. The second takes texts that come
 * close to a prefix or carry odd quotes, where the kind or the path is easy to get wrong.
 */
#include <gtest/gtest.h>

#include "dialogue/media_text.h"
#include "dialogue/parser.h"

using dialogue::MediaKind;

// One rule decides what a media line is for the screen, the gallery, the
// build's catalogue and lint: every prefix in every letter case.
TEST(MediaText, EveryPrefixInEveryLetterCase) {
    struct Prefix {
        const char* lower;
        MediaKind kind;
        // Set for the three plain kinds, and nullopt for the variants. Image uses 0, so a test for
        // "unlocks something" has to ask whether there is a value, not whether it is nonzero.
        std::optional<int> unlock;
    };
    const Prefix prefixes[] = {
        {"img:", MediaKind::IMAGE, 0},
        {"img-no-unlock:", MediaKind::IMAGE_NO_UNLOCK, std::nullopt},
        {"img-pixelated:", MediaKind::IMAGE_PIXELATED, std::nullopt},
        {"audio:", MediaKind::AUDIO, 1},
        {"audio-no-unlock:", MediaKind::AUDIO_NO_UNLOCK, std::nullopt},
        {"video:", MediaKind::VIDEO, 2},
        {"video-no-unlock:", MediaKind::VIDEO_NO_UNLOCK, std::nullopt},
    };
    const auto title_case = [](QString text) {
        text[0] = text[0].toUpper();
        return text;
    };
    // Raises the characters at even positions, so "img:" becomes "ImG:"; hyphens and colons stay
    // as they are.
    const auto alternating = [](QString text) {
        for (qsizetype i = 0; i < text.size(); i += 2)
            text[i] = text[i].toUpper();
        return text;
    };
    for (const Prefix& p : prefixes) {
        const QString lower = QString::fromLatin1(p.lower);
        EXPECT_EQ(dialogue::media_prefix(p.kind), lower);
        const std::pair<QString, bool> writings[] = {
            {lower, true}, {lower.toUpper(), false}, {title_case(lower), false}, {alternating(lower), false}};
        for (const auto& [prefix, in_lower_case] : writings) {
            // Quoted with blanks around it or bare, the path must come out the same. It holds a
            // blank itself, so cutting at the first space would fail here.
            for (const QString& rest : {QStringLiteral(" \"asset://assets/images/a b.jpg\" "),
                                        QStringLiteral("asset://assets/images/a b.jpg")}) {
                const QString text = prefix + rest;
                SCOPED_TRACE(text.toStdString());
                const dialogue::MediaText media = dialogue::media_text(text);
                EXPECT_EQ(media.kind, p.kind);
                EXPECT_EQ(media.path, "asset://assets/images/a b.jpg");
                // The size includes the colon but not the blank after it: 4 for "img:", 14 for
                // "img-no-unlock:".
                EXPECT_EQ(media.prefix_size, lower.size());
                EXPECT_EQ(media.written_in_lower_case, in_lower_case);
                EXPECT_EQ(media.unlock_type(), p.unlock);
                EXPECT_TRUE(dialogue::is_media_text(text));
            }
        }
    }
}

TEST(MediaText, WordsAndHalfPrefixesAreNoMedia) {
    struct Case {
        const char* text;
        MediaKind kind;
        const char* path;
    };
    const Case cases[] = {
        {"look at this img: x", MediaKind::NONE, ""},
        {" img: x", MediaKind::NONE, ""},  // the prefix starts the text
        {"thumbimg: x", MediaKind::NONE, ""},
        {"imgs: x", MediaKind::NONE, ""},
        {"img x", MediaKind::NONE, ""},
        {"img-no-unlock x", MediaKind::NONE, ""},
        {"img:", MediaKind::IMAGE, ""},
        // a quote on one side only is part of the path, on the screen and in the gallery alike
        {"img: \"asset://half.png", MediaKind::IMAGE, "\"asset://half.png"},
        {"img: asset://half.png\"", MediaKind::IMAGE, "asset://half.png\""},
        {"img: \"\"", MediaKind::IMAGE, ""},
        {"IMG: asset://a.jpg audio: asset://b.mp3", MediaKind::IMAGE, "asset://a.jpg audio: asset://b.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const dialogue::MediaText media = dialogue::media_text(QString::fromUtf8(c.text));
        EXPECT_EQ(media.kind, c.kind);
        EXPECT_EQ(media.path, QString::fromUtf8(c.path));
        // Being media depends on the kind alone: "img:" with nothing behind it is still an image,
        // with an empty path.
        EXPECT_EQ(media.is_media(), c.kind != MediaKind::NONE);
    }
}
