/*
 * Checks that failing saves raise a single notice for the player. Writes go through save_files
 * while a SaveFailureNotice exists, an InjectedWriteFailure makes them fail for as long as it
 * lives, and the resulting popups are counted in the scene tree.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/save_files.h"
#include "platform/scene_tree.h"
#include "platform/screen.h"
#include "support/eventually.h"
#include "support/test_support.h"
#include "ui/chat_app/notification_popup.h"
#include "ui/shell/save_failure_notice.h"

namespace {

// A popup without the property gives an invalid variant, which toBool() turns into false, so
// unrelated popups are not counted.
QList<notification_popup*> notices(platform::SceneTree& tree) {
    QList<notification_popup*> found = tree.findChildren<notification_popup*>();
    found.removeIf([](notification_popup* popup) { return !popup->property("save_failure_notice").toBool(); });
    return found;
}

// A full disk shows the player one notice on the screen they are on, however
// many saves fail after it; a later screen does not get it again.
TEST(SaveFailureNotice, OnceOnTheCurrentScreen) {
    test::TempUserData data;
    platform::SceneTree tree;
    tree.resize(540, 960);
    tree.show();
    auto* screen = new platform::Screen;
    tree.change_screen(screen);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), screen);
    SaveFailureNotice notice;
    platform::log::Capture quiet;

    EXPECT_TRUE(platform::save_files::write(data.path("virtualphone/messenger/contacts_list"), "[]", nullptr));
    EXPECT_TRUE(notices(tree).isEmpty());
    {
        platform::InjectedWriteFailure full_disk(platform::WriteStep::Flush);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(
                platform::save_files::write(data.path("virtualphone/messenger/contacts_list"), "[1]", nullptr));
    }
    ASSERT_EQ(notices(tree).size(), 1);
    notification_popup* popup = notices(tree).first();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->label()->text(), SaveFailureNotice::text());
    EXPECT_TRUE(notice.shown());

    // Waits until the old popup is destroyed, since the count below would otherwise still find it.
    QPointer<notification_popup> gone = popup;
    tree.change_screen(new platform::Screen);
    ASSERT_EVENTUALLY(gone.isNull());
    // This failure comes at another step than the first one, so the silence does not depend on
    // where the write fails.
    platform::InjectedWriteFailure full_disk(platform::WriteStep::Commit);
    EXPECT_FALSE(platform::save_files::write(data.path("virtualphone/messenger/contacts_list"), "[2]", nullptr));
    EXPECT_TRUE(notices(tree).isEmpty());
}

}  // namespace
