/*
 * Edits script files on disk and waits for the watcher to report them through two signals, one for
 * scripts that parse and one for those that do not. The fixture writes the files, starts the watch
 * and records both signals in spies. The tests then change files and let the event loop run until
 * the expected count is reached. Both signals carry the asset path first and the parsed script
 * second.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "core/chat_app/script_watcher.h"
#include "platform/clock.h"
#include "support/test_support.h"

namespace {

class ScriptWatcherTest : public ::testing::Test {
protected:
    ScriptWatcherTest() {
        // The time scale is shared by the whole process, so the destructor must put it back to 1.0
        // or later tests would run at this one.
        platform::clock::set_time_scale(0.1);
        write("assets/dialogue/rachel.dialogue", "Rachel: Hi.\n");
        write("assets/dialogue/rachel_2.dialogue", "Rachel: Two.\n");
        // Four paths go in, but one file does not exist and one lies outside the asset root. The
        // first test expects only two to be watched.
        watcher.watch({"asset://assets/dialogue/rachel.dialogue", "asset://assets/dialogue/rachel_2.dialogue",
                       "asset://assets/dialogue/missing.dialogue", "asset://../outside.dialogue"});
    }
    ~ScriptWatcherTest() override { platform::clock::set_time_scale(1.0); }

    void write(const QString& relative, const QByteArray& text) { assets.write(relative, text); }
    // How editors that keep a backup save: a new file renamed over the old one.
    void save_by_rename(const QString& relative, const QByteArray& text) {
        const QString target = assets.path(relative);
        test::write_file(target + ".tmp", text);
        // QFile::rename does not overwrite an existing file, so the old one has to go first. For a
        // moment there is no file at the watched path, which the watcher has to survive.
        QFile::remove(target);
        ASSERT_TRUE(QFile::rename(target + ".tmp", target));
    }
    QString last_text(QSignalSpy& spy) {
        // The spy must hold at least one signal; callers wait for one first.
        const auto script = spy.last().at(1).value<dialogue::ScriptPtr>();
        return script->nodes().empty() ? QString() : script->nodes().front().text;
    }

    test::TempAssetRoot assets;
    ScriptWatcher watcher;
    // The spies are declared after the watcher because they connect to it while they are
    // constructed.
    QSignalSpy changed{&watcher, &ScriptWatcher::script_changed};
    QSignalSpy broken{&watcher, &ScriptWatcher::script_broken};
};

}  // namespace

TEST_F(ScriptWatcherTest, FollowsEditsInPlaceAndSavesByRename) {
    EXPECT_EQ(watcher.watched().size(), 2);

    write("assets/dialogue/rachel.dialogue", "Rachel: Hello.\n");
    // Runs the event loop for up to five seconds and returns as soon as the condition holds;
    // without the loop no signal would arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, 5000));
    EXPECT_EQ(changed.last().at(0).toString(), "asset://assets/dialogue/rachel.dialogue");
    EXPECT_EQ(last_text(changed), "Hello.");

    // Twice, because after the first rename the watched file is a new one.
    for (const char* text : {"Rachel: Renamed once.\n", "Rachel: Renamed twice.\n"}) {
        const qsizetype before = changed.size();
        save_by_rename("assets/dialogue/rachel.dialogue", text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == before + 1; }, 5000)) << text;
        // "Rachel: " is eight characters long, so mid(8) leaves "Renamed once." and a line break,
        // which trimmed() removes.
        EXPECT_EQ(last_text(changed), QString::fromUtf8(text).mid(8).trimmed());
    }

    save_by_rename("assets/dialogue/rachel_2.dialogue", "Rachel: Two, edited.\n");
    // One edit in place, two renames and this save make four. A doubled signal for any of them
    // would overshoot the count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 4; }, 5000));
    EXPECT_EQ(changed.last().at(0).toString(), "asset://assets/dialogue/rachel_2.dialogue");
    EXPECT_TRUE(broken.isEmpty());
}

TEST_F(ScriptWatcherTest, ABrokenTextComesWithItsDiagnosticsAndAnUnchangedOneNotAtAll) {
    write("assets/dialogue/rachel.dialogue", "Rachel: Hi.\n  Rachel: indented\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return broken.size() == 1; }, 5000));
    const auto script = broken.last().at(1).value<dialogue::ScriptPtr>();
    ASSERT_FALSE(script->diagnostics().isEmpty());
    EXPECT_EQ(script->diagnostics().first().to_string(),
              "asset://assets/dialogue/rachel.dialogue:2:3: error indent: unexpected indentation");

    // The same text written again, and another file of the folder, change nothing.
    write("assets/dialogue/rachel.dialogue", "Rachel: Hi.\n  Rachel: indented\n");
    write("assets/dialogue/other.dialogue", "Anna: Hi.\n");
    // A real edit that is written last. Its signal gives the test something to wait for, since the
    // absence of a signal cannot be waited for.
    write("assets/dialogue/rachel_2.dialogue", "Rachel: Two, once more.\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, 5000));
    EXPECT_EQ(changed.last().at(0).toString(), "asset://assets/dialogue/rachel_2.dialogue");
    EXPECT_EQ(broken.size(), 1);
}

// A receiver may watch other files from its slot (a reload follows the
// chat's new set of scripts) while both files changed at once.
TEST_F(ScriptWatcherTest, AReceiverMayWatchAgainFromItsSlot) {
    // The connection ends with this object, which goes before the fixture's watcher does.
    QObject receiver;
    // Watches the same two files again while the first change is still being reported. The second
    // file's change must come through all the same.
    QObject::connect(&watcher, &ScriptWatcher::script_changed, &receiver, [this] {
        watcher.watch({"asset://assets/dialogue/rachel.dialogue", "asset://assets/dialogue/rachel_2.dialogue"});
    });
    write("assets/dialogue/rachel.dialogue", "Rachel: Hello.\n");
    write("assets/dialogue/rachel_2.dialogue", "Rachel: Two, again.\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 2; }, 5000));
    QStringList paths{changed[0].at(0).toString(), changed[1].at(0).toString()};
    // The order in which two files changed together are reported is not fixed, so the paths are
    // sorted before comparing.
    paths.sort();
    EXPECT_EQ(paths,
              QStringList({"asset://assets/dialogue/rachel.dialogue", "asset://assets/dialogue/rachel_2.dialogue"}));
}
