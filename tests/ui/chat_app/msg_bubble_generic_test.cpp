/*
 * Drives chat bubbles through their setters and synthetic mouse events, then checks what they
 * show, emit and announce. For a tap, a bubble gets its content and size and is shown, a Spied is
 * attached, tap() plays the mouse events, and Spied::what() boils the recorded signals down to one
 * Expect value. That order matters: the spies record from their construction on, and the tap point
 * comes from the laid-out frame. The media tests swap content and read the parts back, and the
 * pixelation is also checked directly on an image.
 */
#include <gtest/gtest.h>

#include <QAccessible>

#include <QGraphicsEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "support/eventually.h"
#include "ui/chat_app/bubble_picture.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/gallery/pixelate_effect.h"
#include "ui/gallery/voice_message_bar.h"
#include "../ui_test_helpers.h"

namespace {

struct EmojiCase {
    const char* name;
    QString text;
    int scale;
};

// The scale depends on the whole text, not on finding an emoji in it. Outer white space is
// ignored, so a padded thumbs up still gives 3, but a blank between two emoji drops them to 1.
// Modifiers such as a skin tone or variation selector keep a single emoji at 3, while a joined
// family, a flag and a keycap give 2 like two emoji in a row.
TEST(MsgBubbleEmoji, ScaleOfEachKindOfText) {
    const QList<EmojiCase> cases{
        {"thumbs up", QStringLiteral("\U0001F44D"), 3},
        {"thumbs up with skin tone", QStringLiteral("\U0001F44D\U0001F3FD"), 3},
        {"red heart with variation selector", QStringLiteral("\u2764\uFE0F"), 3},
        {"family joined by zero-width joiners", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 2},
        {"two emoji in a row", QStringLiteral("\U0001F600\U0001F602"), 2},
        {"two emoji with a blank between", QStringLiteral("\U0001F600 \U0001F602"), 1},
        {"flag of two regional indicators", QStringLiteral("\U0001F1E9\U0001F1EA"), 2},
        {"keycap digit", QStringLiteral("1\uFE0F\u20E3"), 2},
        {"lone digit", QStringLiteral("7"), 1},
        {"digit after an emoji",
         QStringLiteral("\U0001F600"
                        "7"),
         1},
        {"white space around", QStringLiteral("  \U0001F44D\n "), 3},
        {"text with an emoji", QStringLiteral("ok \U0001F44D"), 1},
        {"plain text", QStringLiteral("hello"), 1},
        {"empty", QString(), 1},
        {"only blanks", QStringLiteral("   "), 1},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name
    // tells which text was wrong.
    for (const EmojiCase& c : cases)
        EXPECT_EQ(msg_bubble_generic::emoji_scale(c.text), c.scale) << c.name;
}

TEST(MsgBubbleEmoji, OnlyTheEmojiBubbleGrows) {
    // Brings both ways of sizing a font to pixels. pixelSize() is -1 when the size was set in
    // points, so points are converted at 96 dpi: 12 pt gives 12 * 96 / 72 = 16. Polishing first
    // makes the label take up its style before the font is read.
    const auto pixels = [](QLabel* label) {
        label->ensurePolished();
        const QFont font = label->font();
        return font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF() * 96.0 / 72.0;
    };
    msg_bubble_generic emoji(msg_bubble_generic::CHARACTER);
    msg_bubble_generic plain(msg_bubble_generic::CHARACTER);
    plain.set_text(QStringLiteral("hello"));
    const double base = pixels(plain.text_label());
    // A base of zero would let the multiples below pass without any growth, so the test stops
    // here.
    ASSERT_GT(base, 0);

    emoji.set_text(QStringLiteral("\U0001F44D"));
    EXPECT_NEAR(pixels(emoji.text_label()), base * 3, 0.5);
    emoji.set_text(QStringLiteral("\U0001F600\U0001F602"));
    EXPECT_NEAR(pixels(emoji.text_label()), base * 2, 0.5);
    // The plain bubble is measured again after the other one grew, with a tighter tolerance, to
    // show that the scaling stays within one bubble.
    EXPECT_NEAR(pixels(plain.text_label()), base, 0.01);
    // Back to text, back to the theme's size.
    emoji.set_text(QStringLiteral("hi"));
    EXPECT_NEAR(pixels(emoji.text_label()), base, 0.5);
}

TEST(MsgBubbleName, RachelsColour) {
    const QColor c = msg_bubble_generic::name_color(QStringLiteral("Rachel"));
    // The tolerances absorb the rounding of colour channels: one step of an 8-bit channel is
    // 1/255, about 0.004, just under the 0.005 allowed for saturation and value.
    EXPECT_NEAR(c.hsvHueF(), 262.0 / 359.0, 1e-3);
    EXPECT_NEAR(c.hsvSaturationF(), 0.72, 5e-3);
    EXPECT_NEAR(c.valueF(), 0.81, 5e-3);
    EXPECT_EQ(c.alpha(), 255);
    // The form passed in counts: a lower-case name is another colour.
    EXPECT_NE(msg_bubble_generic::name_color(QStringLiteral("rachel")), c);
}

// The name label stays hidden until show_character_name() is called. Two bubbles given the same
// name must agree in colour, and that colour must be the one name_color() returns.
TEST(MsgBubbleName, LabelShowsTheDisplayNameInItsColour) {
    msg_bubble_generic a(msg_bubble_generic::CHARACTER);
    msg_bubble_generic b(msg_bubble_generic::CHARACTER);
    EXPECT_TRUE(a.name_label()->isHidden());
    a.show_character_name(QStringLiteral("Rachel"));
    b.show_character_name(QStringLiteral("Rachel"));
    EXPECT_FALSE(a.name_label()->isHidden());
    EXPECT_EQ(a.name_label()->text(), QStringLiteral("Rachel"));
    // A style may set its colours only when the widget is polished, so both labels are polished
    // before their palettes are read.
    a.name_label()->ensurePolished();
    b.name_label()->ensurePolished();
    const QColor shown = a.name_label()->palette().color(QPalette::WindowText);
    EXPECT_EQ(shown.name(), msg_bubble_generic::name_color(QStringLiteral("Rachel")).name());
    EXPECT_EQ(b.name_label()->palette().color(QPalette::WindowText), shown);

    msg_bubble_generic c(msg_bubble_generic::CHARACTER);
    // The display form turns underscores into blanks and capitalises each word; the S after the
    // apostrophe stays small, as it starts no new word.
    c.show_character_name(QStringLiteral("POLLY'S_lamp_chat"));
    EXPECT_EQ(c.name_label()->text(), QStringLiteral("Polly's Lamp Chat"));
}

// The outcome of one tap. SEVERAL keeps a tap that emits two signals from passing as either of
// them.
enum class Expect { NOTHING, JUMP_BACK, IMAGE, VIDEO, SEVERAL };

// One mouse gesture and the outcome expected from a text bubble and from a picture bubble.
// release_offset is measured from the press point.
struct TapCase {
    const char* name;
    Qt::MouseButton button;
    QPoint release_offset;
    int drag_first;  // pixels moved before coming back to the release point
    Expect text_bubble;
    Expect picture_bubble;
};

// The bubble with the signal spies the taps are checked against.
struct Spied {
    // Connects to the three signals at once, so it must be built before the tap. Declared after
    // its bubble, it is also destroyed before it.
    explicit Spied(msg_bubble_generic& bubble)
        : jump(&bubble, &msg_bubble_generic::jump_back_triggered),
          image(&bubble, &msg_bubble_generic::image_triggered),
          video(&bubble, &msg_bubble_generic::video_triggered) {}
    Expect what() const {
        const int total = int(jump.size() + image.size() + video.size());
        if (total == 0)
            return Expect::NOTHING;
        if (total > 1)
            return Expect::SEVERAL;
        // Exactly one signal is left at this point, so if it is neither a jump back nor an image
        // it must be a video.
        return jump.size() ? Expect::JUMP_BACK : image.size() ? Expect::IMAGE : Expect::VIDEO;
    }
    QSignalSpy jump, image, video;
};

// Presses at the frame's centre, optionally moves down by drag_first pixels, then releases at
// start + offset. The events go to the bubble itself, not to a child widget under the point.
void tap(msg_bubble_generic& bubble, Qt::MouseButton button, QPoint offset, int drag_first) {
    QWidget* frame = bubble.frame();
    const QPoint start = frame->geometry().center();
    QTest::mousePress(&bubble, button, {}, start);
    if (drag_first > 0) {
        // A move has no button that caused it, hence NoButton; the held button goes into the
        // buttons argument, which is how a drag differs from a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, drag_first)), bubble.mapToGlobal(start),
                         Qt::NoButton, button, {});
        QApplication::sendEvent(&bubble, &move);
    }
    QTest::mouseRelease(&bubble, button, {}, start + offset);
}

// The limit for a tap is 10 px inclusive, measured in a straight line: {6, 8} is sqrt(36 + 64) =
// 10 and still a tap, though its axes add up to 14, while {11, 0} is not. The drag rows release on
// the press point, so the farthest point reached counts too: 11 px cancels the tap, 10 px does
// not. A secondary tap on a picture jumps back instead of opening it.
TEST(MsgBubbleTap, TapVersusDrag) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    const QString picture = test::write_picture(assets, "assets/images/p.png", {64, 48}, Qt::red, Qt::blue);
    const QList<TapCase> cases{
        {"primary tap in place", Qt::LeftButton, {0, 0}, 0, Expect::JUMP_BACK, Expect::IMAGE},
        {"primary release 10 px away", Qt::LeftButton, {6, 8}, 0, Expect::JUMP_BACK, Expect::IMAGE},
        {"primary release 11 px away", Qt::LeftButton, {11, 0}, 0, Expect::NOTHING, Expect::NOTHING},
        {"secondary tap", Qt::RightButton, {0, 0}, 0, Expect::JUMP_BACK, Expect::JUMP_BACK},
        {"drag of 11 px and back", Qt::LeftButton, {0, 0}, 11, Expect::NOTHING, Expect::NOTHING},
        {"wobble of 10 px and back", Qt::LeftButton, {0, 0}, 10, Expect::JUMP_BACK, Expect::IMAGE},
        {"middle button", Qt::MiddleButton, {0, 0}, 0, Expect::NOTHING, Expect::NOTHING},
    };
    for (const TapCase& c : cases) {
        // Fresh bubbles for each row keep press state and recorded signals from leaking into the
        // next gesture.
        msg_bubble_generic text(msg_bubble_generic::CHARACTER);
        text.history_index = 7;
        text.set_text(QStringLiteral("Did you see that?"));
        // tap() aims at the frame's geometry, which means something only once the bubble has a
        // size and its layout has run.
        text.resize(540, text.sizeHint().height());
        text.show();
        Spied text_spies(text);
        tap(text, c.button, c.release_offset, c.drag_first);
        EXPECT_EQ(text_spies.what(), c.text_bubble) << c.name;
        // The signal must carry the bubble's history_index, here 7. The size check keeps at(0)
        // from reading an empty list in rows where no jump is expected.
        if (text_spies.jump.size() == 1) {
            EXPECT_EQ(text_spies.jump.at(0).at(0).toInt(), 7) << c.name;
        }

        msg_bubble_generic pic(msg_bubble_generic::PLAYER);
        pic.set_image(picture);
        pic.resize(540, pic.sizeHint().height());
        pic.show();
        Spied pic_spies(pic);
        tap(pic, c.button, c.release_offset, c.drag_first);
        EXPECT_EQ(pic_spies.what(), c.picture_bubble) << c.name;
        if (pic_spies.image.size() == 1) {
            EXPECT_EQ(pic_spies.image.at(0).at(0).toString(), picture) << c.name;
        }
    }
}

// A release counts only after a press on the same bubble, and a voice bubble answers neither a
// primary nor a secondary tap with these signals.
TEST(MsgBubbleTap, ReleaseWithoutPressAndVoiceBubblesEmitNothing) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    test::FakePlayers players;
    msg_bubble_generic text(msg_bubble_generic::CHARACTER);
    text.set_text(QStringLiteral("hey"));
    text.resize(540, text.sizeHint().height());
    text.show();
    Spied spies(text);
    // The point is the one tap() uses, so the missing press is what keeps the bubble quiet.
    QTest::mouseRelease(&text, Qt::LeftButton, {}, text.frame()->geometry().center());
    EXPECT_EQ(spies.what(), Expect::NOTHING);

    msg_bubble_generic voice(msg_bubble_generic::CHARACTER);
    voice.set_audio_message(assets.write("assets/audio/v.ogg"));
    voice.resize(540, voice.sizeHint().height());
    voice.show();
    // One set of spies watches both taps, so a signal from either button fails the check below.
    Spied voice_spies(voice);
    tap(voice, Qt::LeftButton, {}, 0);
    tap(voice, Qt::RightButton, {}, 0);
    EXPECT_EQ(voice_spies.what(), Expect::NOTHING);
}

// Each setter replaces what the bubble showed before: the text gives way to the picture, and the
// picture to the voice message.
TEST(MsgBubbleMedia, ExactlyOnePartShows) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    test::FakePlayers players;
    const QString picture = test::write_picture(assets, "assets/images/p.png", {64, 48}, Qt::red, Qt::blue);
    msg_bubble_generic bubble(msg_bubble_generic::CHARACTER);
    bubble.set_text(QStringLiteral("text first"));
    // The bubble is never shown here, so isVisible() would be false for all its parts; isHidden()
    // tells whether a part itself was hidden.
    EXPECT_FALSE(bubble.text_label()->isHidden());
    bubble.set_image(picture);
    EXPECT_TRUE(bubble.text_label()->isHidden());
    EXPECT_FALSE(bubble.media()->isHidden());
    EXPECT_EQ(bubble.media()->picture().size(), QSize(64, 48));
    EXPECT_TRUE(bubble.media()->play_symbol()->isHidden());
    bubble.set_audio_message(assets.write("assets/audio/v.ogg"));
    EXPECT_TRUE(bubble.media()->isHidden());
    EXPECT_FALSE(bubble.voice_message()->isHidden());
    EXPECT_EQ(bubble.get_type(), msg_bubble_generic::CHARACTER);
}

TEST(MsgBubbleMedia, BackgroundPictureArrivesLaterAndFailuresStayEmpty) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    const QString picture = test::write_picture(assets, "assets/images/p.png", {40, 30}, Qt::green, Qt::black);
    msg_bubble_generic bubble(msg_bubble_generic::PLAYER);
    bubble.set_image(picture, true);
    EXPECT_EQ(bubble.img_path, picture);
    // Read straight after the call, before any events are processed: the path is known at once,
    // the picture is still to come.
    EXPECT_TRUE(bubble.media()->picture().isNull());
    ASSERT_EVENTUALLY_EQ(bubble.media()->picture().size(), QSize(40, 30));

    msg_bubble_generic missing(msg_bubble_generic::PLAYER);
    missing.set_image(QStringLiteral("asset://assets/images/none.png"), true);
    // A failed load changes nothing that could be waited for, so the test allows a fixed time and
    // then checks that the media part is still empty and still in place.
    QTest::qWait(50);
    EXPECT_TRUE(missing.media()->picture().isNull());
    EXPECT_FALSE(missing.media()->isHidden());
}

TEST(MsgBubbleMedia, VideoShowsItsThumbnailWithThePlaySymbol) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    // The thumbnail is found from the video's path: clip.ogv leads to clip_thumb.jpg in the same
    // folder. The bubble keeps both paths, the thumbnail's in img_path.
    const QString thumb = test::write_picture(assets, "assets/video/clip_thumb.jpg", {80, 45}, Qt::yellow, Qt::red);
    const QString video = assets.write("assets/video/clip.ogv");
    msg_bubble_generic bubble(msg_bubble_generic::CHARACTER);
    bubble.set_video(video);
    EXPECT_EQ(bubble.video_path, video);
    EXPECT_EQ(bubble.img_path, thumb);
    EXPECT_FALSE(bubble.media()->picture().isNull());
    EXPECT_FALSE(bubble.media()->play_symbol()->isHidden());
    // Drawn from its SVG, not left an empty square.
    const QImage symbol = bubble.media()->play_symbol()->pixmap().toImage();
    ASSERT_FALSE(symbol.isNull());
    EXPECT_GT(symbol.pixelColor(symbol.width() / 2, symbol.height() / 2).alpha(), 0);
    // Drawn once for every video of the chat, not once a bubble.
    msg_bubble_generic second(msg_bubble_generic::PLAYER);
    second.set_video(video);
    // Copies of a QPixmap share a cache key until one is changed, so equal keys mean shared
    // pixels, here even between a character's and a player's bubble.
    EXPECT_EQ(second.media()->play_symbol()->pixmap().cacheKey(), bubble.media()->play_symbol()->pixmap().cacheKey());
    bubble.resize(540, bubble.sizeHint().height());
    bubble.show();
    Spied spies(bubble);
    tap(bubble, Qt::LeftButton, {}, 0);
    // Must be an ASSERT, as the next line reads the first recorded signal.
    ASSERT_EQ(spies.what(), Expect::VIDEO);
    EXPECT_EQ(spies.video.at(0).at(0).toString(), video);
}

TEST(MsgBubbleMedia, PixelationComesAndGoes) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    msg_bubble_generic bubble(msg_bubble_generic::CHARACTER);
    bubble.set_image(test::write_picture(assets, "assets/images/p.png", {64, 64}, Qt::red, Qt::blue));
    bubble.set_image_pixelate(true);
    EXPECT_NE(qobject_cast<PixelateEffect*>(bubble.media()->graphicsEffect()), nullptr);
    bubble.set_image_pixelate(false);
    // Switching off removes the effect altogether; one that was merely disabled would still be
    // returned here.
    EXPECT_EQ(bubble.media()->graphicsEffect(), nullptr);
}

// With 10 blocks across 100 px, a block is 10 px wide: (11, 11) and (18, 18) both lie in the one
// from 10 to 19, and (21, 11) in its neighbour. The gradient makes neighbouring blocks differ.
TEST(PixelateEffect, BlocksOfOneColourAndSharpTransparency) {
    QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixelColor(x, y, QColor(x * 2, y * 4, 0));
    // One clear pixel in an otherwise opaque block: its own alpha must stay 0 and that of (1, 1),
    // in the same block, 255, so transparency is not averaged over the block.
    image.setPixelColor(0, 0, Qt::transparent);
    const QImage blocks = PixelateEffect::pixelate(image, 10);
    ASSERT_EQ(blocks.size(), image.size());
    // Ten blocks across: one colour inside a block, another in the next.
    EXPECT_EQ(blocks.pixelColor(11, 11), blocks.pixelColor(18, 18));
    EXPECT_NE(blocks.pixelColor(11, 11), blocks.pixelColor(21, 11));
    EXPECT_EQ(blocks.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(blocks.pixelColor(1, 1).alpha(), 255);
}

}  // namespace

// What a screen reader says of each bubble: who sent it and what it is.
TEST(MsgBubbleGeneric, ScreenReadersHearTheSpeakerAndTheMessage) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    const QString picture = test::write_picture(assets, "assets/images/p.jpg", {40, 30}, Qt::red, Qt::blue);
    msg_bubble_generic character(msg_bubble_generic::CHARACTER);
    // set_speaker() supplies a name for the announcement, and show_character_name() below does so
    // too, in display form. Each content setter then rebuilds the phrase, so the picture's
    // replaces the text's.
    character.set_speaker("Rachel");
    character.set_text("See you at six");
    EXPECT_EQ(character.accessibleName(), "Rachel: See you at six");
    character.set_image(picture);
    EXPECT_EQ(character.accessibleName(), "Picture from Rachel");

    msg_bubble_generic group(msg_bubble_generic::CHARACTER);
    group.show_character_name("cathryn");
    // There is no such audio file, yet the bubble must still be announced as a voice message.
    group.set_audio_message("asset://assets/audio/none.ogg");
    EXPECT_EQ(group.accessibleName(), "Voice message from Cathryn");

    msg_bubble_generic player(msg_bubble_generic::PLAYER);
    player.set_text("On my way");
    EXPECT_EQ(player.accessibleName(), "You: On my way");
    msg_bubble_generic system(msg_bubble_generic::SYSTEM);
    system.set_text("Rachel joined the chat");
    EXPECT_EQ(system.accessibleName(), "Rachel joined the chat");
    // Qt keeps and owns the interface it returns, so the test must not delete it.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&player);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    EXPECT_EQ(node->text(QAccessible::Name), "You: On my way");
}
