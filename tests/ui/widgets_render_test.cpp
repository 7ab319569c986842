/*
 * Draws the chat and gallery widgets in typical states and writes each as a PNG. A single test
 * builds a text conversation, a media conversation, the choices panel, the popups and the media
 * viewer, passing each to `save`, which also checks that the picture is not blank. The theme, the
 * temporary assets and the scripted players are set up first, since the widgets made afterwards
 * depend on them. The text conversation is kept and used again as the background of the popups and
 * for the picture at double scale, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>
#include <QVBoxLayout>

#include "support/eventually.h"
#include "ui/chat_app/dm_choices.h"
#include "ui/chat_app/dm_jump_popup.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/chat_app/notification_popup.h"
#include "platform/log.h"
#include "ui/chat_app/typing_bubble.h"
#include "ui/gallery/media_viewer.h"
#include "ui/theme.h"
#include "support/test_support.h"
#include "ui_test_helpers.h"

// Renders every widget kind with the packaged theme, for a person to look at
// (build/test/tests/output/widgets/). The checks only make sure something
// was drawn: the pictures are the point.
namespace {

// Polishing and one round of events apply the style and the layout before the widget is grabbed.
// The ASSERT leaves only this function when the picture is null; the test then goes on with the
// next one.
void save(QWidget& widget, const QString& name) {
    widget.ensurePolished();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    // Not one flat colour: the widget drew itself.
    const QColor corner = image.pixelColor(0, 0);
    bool varied = false;
    // Every seventh pixel in both directions is compared with the corner, and the first difference
    // ends the search. For a 540x960 image that is at most 78 * 138 = 10764 looks instead of over
    // half a million.
    for (int y = 0; y < image.height() && !varied; y += 7)
        for (int x = 0; x < image.width() && !varied; x += 7)
            varied = image.pixelColor(x, y) != corner;
    EXPECT_TRUE(varied) << name.toStdString();
    EXPECT_TRUE(image.save(test::output_path(QStringLiteral("widgets/") + name + QStringLiteral(".png"))));
}

// A phone-sized conversation: bubbles above, the choices panel below.
struct Conversation {
    Conversation() {
        screen.setObjectName(QStringLiteral("PhoneWindow"));
        // Makes the plain widget paint the background that the style sheet gives it.
        screen.setAttribute(Qt::WA_StyledBackground);
        screen.resize(540, 960);
        auto* column = new QVBoxLayout(&screen);
        column->setContentsMargins(0, 12, 0, 0);
        column->setSpacing(6);
        list = new QVBoxLayout;
        list->setSpacing(6);
        column->addLayout(list);
        // The stretch takes the spare height, which keeps the bubbles at the top and the choices
        // at the bottom edge.
        column->addStretch(1);
        choices = new dm_choices(&screen);
        column->addWidget(choices);
    }
    // The bubble goes below those already in the list. The screen owns it, so the returned pointer
    // is only for setting it up and must not be deleted.
    msg_bubble_generic* add(msg_bubble_generic::Kind kind) {
        auto* bubble = new msg_bubble_generic(kind, &screen);
        list->addWidget(bubble);
        return bubble;
    }
    QWidget screen;
    // `list` and `choices` point to objects that belong to `screen` and go away with it.
    QVBoxLayout* list = nullptr;
    dm_choices* choices = nullptr;
};

TEST(WidgetsRender, EveryKindToAPicture) {
    test::ThemedApp theme;
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    // Must come before the first widget that makes a player, and being declared earlier it also
    // outlives them all.
    test::FakePlayers players;
    const QString photo = test::write_picture(assets, "assets/images/photo.jpg", {640, 480}, QColor(0xf5, 0x9e, 0x0b),
                                              QColor(0xdb, 0x27, 0x77));
    const QString portrait = test::write_picture(assets, "assets/images/portrait.jpg", {480, 640},
                                                 QColor(0x10, 0xb9, 0x81), QColor(0x1e, 0x3a, 0x8a));
    test::write_picture(assets, "assets/video/beach_thumb.jpg", {640, 360}, QColor(0x38, 0xbd, 0xf8),
                        QColor(0xfd, 0xe6, 0x8a));
    // The contents of the video and voice files do not matter, because `FakeClipPlayer` keeps the
    // address without opening anything.
    const QString video = assets.write("assets/video/beach.ogv");
    const QString voice = assets.write("assets/audio/hello.ogg");
    const QString icon = test::write_picture(assets, "assets/images/rachel_icon.png", {64, 64},
                                             QColor(0xa7, 0x8b, 0xfa), QColor(0x4c, 0x1d, 0x95));

    Conversation text;
    text.add(msg_bubble_generic::SYSTEM)->set_text(QStringLiteral("Rachel joined the chat"));
    auto* named = text.add(msg_bubble_generic::CHARACTER);
    named->show_character_name(QStringLiteral("Rachel"));
    named->history_index = 3;  // the message the jump popup asks about
    named->set_text(QStringLiteral("Hey! Are you coming to the cafe tonight?"));
    text.add(msg_bubble_generic::PLAYER)->set_text(QStringLiteral("Yes"));
    text.add(msg_bubble_generic::PLAYER)
        ->set_text(QStringLiteral(
            "I might be a little late, the bus was cancelled again and I have to walk the whole way there."));
    auto* other = text.add(msg_bubble_generic::CHARACTER);
    other->show_character_name(QStringLiteral("Cathryn"));
    other->set_text(QStringLiteral("No rush. We saved you a seat by the window, the one with the plants."));
    // Text made of emoji alone is drawn larger, so one bubble with a single emoji and one with two
    // are included.
    text.add(msg_bubble_generic::CHARACTER)->set_text(QStringLiteral("\U0001F44D"));
    text.add(msg_bubble_generic::PLAYER)->set_text(QStringLiteral("\U0001F602\U0001F602"));
    text.add(msg_bubble_generic::SYSTEM)->set_text(QStringLiteral("Today 18:42"));
    auto* typing = new TypingBubble(&text.screen);
    text.list->addWidget(typing);
    typing->show_typing(QStringLiteral("Cathryn"));
    text.choices->show_buttons(2,
                               {QStringLiteral("On my way!"), QStringLiteral("Can we meet somewhere else instead?")});
    text.screen.show();
    save(text.screen, QStringLiteral("conversation_text"));

    Conversation media;
    media.add(msg_bubble_generic::CHARACTER)->set_image(photo);
    auto* locked = media.add(msg_bubble_generic::CHARACTER);
    locked->set_image(portrait);
    locked->set_image_pixelate(true);
    media.add(msg_bubble_generic::PLAYER)->set_video(video);
    media.add(msg_bubble_generic::CHARACTER)->set_audio_message(voice);
    media.choices->show_buttons(-1, {});
    media.screen.show();
    // Gives work that the media bubbles leave to the event loop some time to run before the
    // picture is taken.
    QTest::qWait(50);
    save(media.screen, QStringLiteral("conversation_media"));

    const QStringList six{QStringLiteral("Sure"),
                          QStringLiteral("Not today"),
                          QStringLiteral("Who else is coming?"),
                          QStringLiteral("Maybe later"),
                          QStringLiteral("I'd rather stay home and read"),
                          QStringLiteral("Ask me tomorrow")};
    // The same six texts go with every amount, so the differences between the pictures come from
    // the amount alone. It is also part of the file name, which keeps the pictures apart.
    for (int amount : {-2, 0, 3, 4, 5, 6}) {
        dm_choices choices;
        choices.setAttribute(Qt::WA_StyledBackground);
        choices.show_buttons(amount, six);
        // `heightForWidth` gives -1 for a widget whose height does not depend on its width, and
        // the size hint is used then. This has to follow `show_buttons`, since the height depends
        // on the buttons shown.
        choices.resize(540,
                       choices.heightForWidth(540) > 0 ? choices.heightForWidth(540) : choices.sizeHint().height());
        choices.show();
        save(choices, QStringLiteral("choices_%1").arg(amount));
    }

    dm_jump_popup popup(&text.screen);
    test::RecordingChatAppDM dm;
    // The 3 is the `history_index` given to Rachel's message above. The recorder only writes down
    // what the popup asks for, so no history is rolled back.
    popup.show_popup(3, &dm);
    save(text.screen, QStringLiteral("jump_popup"));
    // The popup lies on the same screen as the notification and would otherwise be in its picture
    // too.
    popup.hide();

    // In real time: a hundredfold faster, the notification would stay up for
    // 30 ms, less than a loaded machine may take between two looks at it.
    notification_popup notification(&text.screen);
    notification.show_notification(QStringLiteral("Cathryn sent you a picture"), icon,
                                   QStringLiteral("chatapp:cathryn"));
    // The picture is taken while the notification's timer is running, and so before it has run
    // out.
    ASSERT_EVENTUALLY(notification.timer()->isActive());
    save(text.screen, QStringLiteral("notification"));

    QWidget host;
    host.resize(540, 960);
    host.show();
    // The viewer is a child of `host` and both live on the stack, so it must be declared after it:
    // it is then destroyed first and takes itself off its parent, which would otherwise try to
    // delete it. The popups above depend on the same order with `text.screen`.
    MediaViewer viewer(&host);
    viewer.show_image(photo);
    // As a host that steps through its media shows it.
    viewer.set_position_in_list(3, 12);
    save(host, QStringLiteral("viewer_picture"));
    viewer.show_audio(voice);
    QTest::qWait(50);
    save(host, QStringLiteral("viewer_audio"));
    // The same conversation in a window drawn at twice the logical size.
    ui::theme::set_scale(*qApp, 2.0);
    // Twice 540x960, so the layout keeps its proportions and the picture can be compared with the
    // one at normal scale.
    text.screen.resize(1080, 1920);
    QApplication::processEvents();
    save(text.screen, QStringLiteral("conversation_text_scale_2"));
    // The scale applies to the whole application, so it is put back before the viewer is drawn
    // again.
    ui::theme::set_scale(*qApp, 1.0);
    text.screen.resize(540, 960);

    // No frames come from a scripted player; a video that cannot be opened
    // shows what the viewer has to say about it.
    platform::log::Capture log;
    viewer.show_video(QStringLiteral("asset://assets/video/missing.ogv"));
    save(host, QStringLiteral("viewer_video_unplayable"));
    viewer.show_audio(QStringLiteral("asset://assets/audio/missing.ogg"));
    // The error may be reported only after `show_audio` has returned, so the picture waits until
    // the viewer shows it.
    ASSERT_EVENTUALLY(viewer.shows_playback_error());
    save(host, QStringLiteral("viewer_audio_unplayable"));
}

}  // namespace
