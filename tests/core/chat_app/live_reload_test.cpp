/*
 * Checks that an open chat picks up a rewritten script without losing its place, and that a text
 * with an error leaves the chat as it was. A ConversationController plays the script into a
 * recording view, while LiveReload reports through a callback that appends to the fixture's
 * notices. A test saves a script, opens it, saves again under the same name and waits for the
 * notice before it looks at the view.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/conversation_controller.h"
#include "core/chat_app/live_reload.h"
#include "core/dialogue_resources.h"
#include "core/gallery/gallery_global.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/task_scope.h"
#include "recording_view.h"
#include "support/test_support.h"

using platform::log::Level;

namespace {

// A chat played by hand while its script is rewritten on disk, the way an
// editor saves: a new file renamed over the old one.
class LiveReloadTest : public ::testing::Test {
protected:
    LiveReloadTest() { platform::clock::set_time_scale(0.1); }
    ~LiveReloadTest() override {
        // LiveReload holds on to the controller, so it goes first, while the notices its callback
        // fills still exist. The controller stays until it has saved and the scope it was given
        // has been cleared.
        live.reset();
        if (c)
            c->save();
        scope.clear();
        c.reset();
        platform::clock::set_time_scale(1.0);
    }

    QString save_script(const QString& name, const QByteArray& text) {
        const QString path = assets.path("assets/dialogue/" + name + ".dialogue");
        test::write_file(path + ".tmp", text);
        // QFile::rename refuses to replace an existing file, so the old script has to go first. On
        // the first save there is nothing to remove, and the result is ignored.
        QFile::remove(path);
        EXPECT_TRUE(QFile::rename(path + ".tmp", path));
        return "asset://assets/dialogue/" + name + ".dialogue";
    }
    void open(const QString& script) {
        c = std::make_unique<ConversationController>(view, scope, &global, &gallery);
        c->set_script_loader([](const QString& path) -> platform::Task<dialogue::ScriptPtr> {
            co_return core::dialogue_resources::load_now(path);
        });
        // With automatic advance off, the chat moves only when a test calls reply(), so the lines
        // on view can be stated exactly.
        c->auto_advance_enabled = false;
        c->open("rachel", script);
        drain();
        live = std::make_unique<LiveReload>(*c, c->chat_data(), [this](const QString& text) { notices << text; });
    }
    void drain() {
        // Handling one event can post another, so a single pass might stop halfway.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void reply(int id) {
        c->reply(id);
        drain();
    }
    // The count is the total since the fixture was built, not the number of new notices, as the
    // list is never cleared: the second save waits for 2, the third for 3.
    bool wait_for_notice(qsizetype count) {
        const bool arrived = QTest::qWaitFor([&] { return notices.size() >= count; }, 5000);
        drain();
        return arrived;
    }
    int history_size() const { return static_cast<int>(c->chat_data()->history.size()); }

    test::TempUserData user;
    test::TempAssetRoot assets;
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    RecordingView view;
    platform::TaskScope scope;
    std::unique_ptr<ConversationController> c;
    std::unique_ptr<LiveReload> live;
    QStringList notices;
};

}  // namespace

TEST_F(LiveReloadTest, ASavedEditReloadsInPlaceAndABrokenOneChangesNothing) {
    const QString script = save_script("live", "Rachel: One.\nRachel: Two.\nRachel: Three.\n");
    open(script);
    reply(0);
    ASSERT_EQ(view.texts(), QStringList({"One.", "Two."}));
    EXPECT_EQ(live->scripts(), QStringList{script});

    // An edit further on: the lines read so far keep their place.
    save_script("live", "Rachel: One.\nRachel: Two.\nRachel: Three, edited.\nRachel: Four.\n");
    ASSERT_TRUE(wait_for_notice(1));
    EXPECT_EQ(notices.last(), "script reloaded");
    EXPECT_EQ(view.texts(), QStringList({"One.", "Two."}));
    EXPECT_EQ(history_size(), 2);
    reply(0);
    EXPECT_EQ(view.texts(), QStringList({"One.", "Two.", "Three, edited."}));

    // A broken text: the notice names the first error, and the chat goes on
    // with the script it had.
    platform::log::Capture log;
    save_script("live", "Rachel: One.\n  Rachel: indented\nRachel: Two.\n");
    ASSERT_TRUE(wait_for_notice(2));
    EXPECT_EQ(notices.last(), script + ":2:3: error indent: unexpected indentation");
    EXPECT_TRUE(log.has_fragment(Level::Error, script + ":2:3: error indent: unexpected indentation"));
    EXPECT_EQ(view.texts(), QStringList({"One.", "Two.", "Three, edited."}));
    EXPECT_EQ(history_size(), 3);
    // "Four." is missing from the broken text, so seeing it next shows that the script loaded
    // before is still the one playing.
    reply(0);
    EXPECT_EQ(view.texts(), QStringList({"One.", "Two.", "Three, edited.", "Four."}));

    // Editing a line already read takes the chat back to the line before it,
    // as opening the chat would.
    save_script("live", "Rachel: One.\nRachel: Two, reworded.\nRachel: Three, edited.\nRachel: Four.\n");
    ASSERT_TRUE(wait_for_notice(3));
    EXPECT_EQ(notices.last(), "script reloaded");
    // Four lines had been shown. The second is the one that changed, so only the first is left on
    // view.
    EXPECT_EQ(view.texts(), QStringList({"One."}));
    reply(0);
    EXPECT_EQ(view.texts(), QStringList({"One.", "Two, reworded."}));
}
