#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "platform/scene_tree.h"
#include "platform/screen.h"
#include "support/eventually.h"
#include "ui/chat_app/dm_jump_popup.h"
#include "ui/chat_app/notification_popup.h"
#include "ui/chat_app/reset_popup.h"
#include "ui/gallery/media_viewer.h"
#include "ui_test_helpers.h"

namespace {

// In the game's window the popups and the viewer sit above the screen on the
// scene tree's overlay layer, and still go away with the screen that holds them.
TEST(Overlays, AboveTheScreenAndGoneWithIt) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    test::FakePlayers players;
    platform::SceneTree tree;
    tree.resize(540, 960);
    tree.show();
    auto* screen = new platform::Screen;
    QPointer<MediaViewer> viewer = new MediaViewer(screen);
    QPointer<dm_jump_popup> popup = new dm_jump_popup(screen);
    QPointer<notification_popup> banner = new notification_popup(screen);
    tree.change_screen(screen);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), screen);
    EXPECT_TRUE(viewer->isHidden());

    viewer->show_image(test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue));
    test::RecordingChatAppDM dm;
    popup->show_popup(1, &dm);
    banner->show_notification(QStringLiteral("hello"));
    for (QWidget* overlay : {static_cast<QWidget*>(viewer.data()), static_cast<QWidget*>(popup.data()),
                             static_cast<QWidget*>(banner.data())}) {
        EXPECT_EQ(overlay->parentWidget(), tree.viewport());
        EXPECT_TRUE(overlay->isVisible());
    }
    EXPECT_EQ(viewer->geometry(), tree.viewport()->rect());
    EXPECT_EQ(banner->width(), tree.viewport()->width() - 20);
    // Shown again: still one overlay each.
    viewer->show_image(test::write_picture(assets, "assets/images/b.jpg", {40, 40}, Qt::red, Qt::blue));
    EXPECT_EQ(tree.overlays().size(), 3);

    tree.change_screen(new platform::Screen);
    ASSERT_EVENTUALLY(viewer.isNull() && popup.isNull() && banner.isNull());
}

// A popup's title that wraps onto a second line (a longer language, a narrow
// phone) gets the room for it instead of being cut through the middle.
TEST(Overlays, PopupCardsMakeRoomForWrappedTexts) {
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    platform::Screen screen;
    screen.resize(300, 960);
    screen.show();
    ResetPopup popup(&screen);
    popup.show_popup();
    QCoreApplication::processEvents();
    auto* title = popup.findChild<QLabel*>(QStringLiteral("PopupTitle"));
    ASSERT_NE(title, nullptr);
    title->setText(QString(QStringLiteral("A title long enough to wrap over several lines ")).repeated(3));
    popup.resize(300, 961);  // the card is fitted again on a resize and on each showing
    popup.show_popup();
    QCoreApplication::processEvents();
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    EXPECT_GT(title->height(), 2 * title->fontMetrics().height());
}

}  // namespace
