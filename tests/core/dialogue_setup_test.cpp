/*
 * Checks that installing the dialogue setup makes each later script load report its problems in
 * the log, including commands called with the wrong number of arguments. A clean script must log
 * nothing, and a broken one gives one line for each problem with file, line and column.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "core/dialogue_resources.h"
#include "core/dialogue_setup.h"
#include "dialogue/log_sink.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace {

class DialogueSetup : public ::testing::Test {
protected:
    DialogueSetup() {
        QDir(_assets.root()).mkpath("assets/dialogue");
        core::dialogue_setup::install();
    }
    // The log sink is global to the process, so it is taken out again before the next test runs.
    ~DialogueSetup() override { dialogue::set_log_sink(nullptr); }
    void write(const QString& relative, const QByteArray& bytes) { _assets.write(relative, bytes); }
    test::TempAssetRoot _assets;
};

}  // namespace

TEST_F(DialogueSetup, LoadedScriptsAreCheckedAgainstTheGamesCommandsAndLogged) {
    write("assets/dialogue/ok.dialogue", "Rachel: Hi!\ndo unlock_character(\"amber\")\n");
    write("assets/dialogue/broken.dialogue", "Rachel: Hi!\n  Rachel: indented\ndo lock_character()\n");
    platform::log::Capture log;
    const auto ok = core::dialogue_resources::load_now(platform::paths::asset("assets/dialogue/ok.dialogue"));
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->has_errors());
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join('\n').toStdString();

    const auto broken = core::dialogue_resources::load_now(platform::paths::asset("assets/dialogue/broken.dialogue"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->first_line(), -1);
    const QStringList errors = log.texts(platform::log::Stream::Err);
    // Warnings go to the Err stream as well, so both problems are in this list in file order. The
    // column of the second is 4 because "do " fills the first three.
    ASSERT_EQ(errors.size(), 2) << log.texts().join('\n').toStdString();
    EXPECT_EQ(errors[0], "ERROR: asset://assets/dialogue/broken.dialogue:2:3: error indent: unexpected indentation");
    EXPECT_EQ(errors[1],
              "WARNING: asset://assets/dialogue/broken.dialogue:3:4: warning arity: "
              "lock_character takes 1 argument(s), not 0");
}
