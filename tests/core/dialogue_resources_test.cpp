/*
 * Checks that dialogue files become script objects both through the background loader and through
 * a direct load. The two ways must agree on the number of nodes, and a script with errors still
 * comes back as an object whose first_line() is negative. Only a file that does not exist gives a
 * null pointer, so callers have to tell the two cases apart.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/async_loader.h"
#include "core/dialogue_resources.h"
#include "core/dialogue_setup.h"
#include "dialogue/parser.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/task_scope.h"
#include "support/eventually.h"
#include "support/test_support.h"

namespace {

class DialogueResources : public ::testing::Test {
protected:
    DialogueResources() {
        write("good", "Rachel: Hey, you made it!\nRachel: Second line.\n");
        write("broken", "if\n");
    }
    // This body runs before the members are destroyed, so the workers are done before the
    // temporary asset folder they may be reading goes away.
    ~DialogueResources() override { platform::ResourceLoader::instance().wait_for_workers(); }
    void write(const char* name, const QByteArray& text) {
        _assets.write(QStringLiteral("assets/dialogue/%1.dialogue").arg(QString::fromLatin1(name)), text);
    }
    test::TempAssetRoot _assets;
};

TEST_F(DialogueResources, ScriptsLoadInTheBackgroundAndAtOnce) {
    AsyncLoader loader;
    loader.start(4);
    QObject owner;
    std::optional<platform::Resource> good;
    std::optional<platform::Resource> broken;
    // Everything comes in as a parameter because a coroutine copies its parameters into its own
    // frame. Captures would stay in the lambda object, which the suspended coroutine does not keep
    // alive.
    auto load_into = [](AsyncLoader* l, QString path, std::optional<platform::Resource>* out) -> platform::Task<> {
        *out = co_await l->load(path);
    };
    platform::spawn(&owner, load_into(&loader, QStringLiteral("asset://assets/dialogue/good.dialogue"), &good));
    platform::spawn(&owner, load_into(&loader, QStringLiteral("asset://assets/dialogue/broken.dialogue"), &broken));
    // The two loads may finish in either order, so nothing is read from the results until both are
    // set.
    ASSERT_EVENTUALLY(good.has_value() && broken.has_value());

    const dialogue::ScriptPtr script = core::dialogue_resources::script_of(*good);
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->has_errors());
    EXPECT_GE(script->first_line(), 0);
    EXPECT_EQ(script->file(), QStringLiteral("asset://assets/dialogue/good.dialogue"));

    const dialogue::ScriptPtr with_errors = core::dialogue_resources::script_of(*broken);
    ASSERT_NE(with_errors, nullptr) << "a script with errors still loads";
    EXPECT_TRUE(with_errors->has_errors());
    EXPECT_LT(with_errors->first_line(), 0);

    const dialogue::ScriptPtr at_once =
        core::dialogue_resources::load_now(QStringLiteral("asset://assets/dialogue/good.dialogue"));
    ASSERT_NE(at_once, nullptr);
    EXPECT_EQ(at_once->nodes().size(), script->nodes().size());
    // A missing file gives null, unlike the broken one above, which gives a script with
    // has_errors() set.
    EXPECT_EQ(core::dialogue_resources::load_now(QStringLiteral("asset://assets/dialogue/missing.dialogue")), nullptr);
}

// A huge script is refused as a script with an error, never read whole.
TEST_F(DialogueResources, AnOversizedScriptLoadsWithoutLinesAndLogsWhy) {
    // The file is 4096 bytes over the limit and consists of one comment line, so the only thing
    // wrong with it is its size.
    write("huge", QByteArray(dialogue::MAX_SCRIPT_BYTES + 4096, '#'));
    core::dialogue_setup::install();
    platform::log::Capture log;
    const dialogue::ScriptPtr script =
        core::dialogue_resources::load_now(QStringLiteral("asset://assets/dialogue/huge.dialogue"));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->has_errors());
    EXPECT_LT(script->first_line(), 0);
    EXPECT_TRUE(log.texts().contains(
        "ERROR: asset://assets/dialogue/huge.dialogue:1:1: error too-large: a script may hold at most 16 MiB"))
        << log.texts().join('\n').toStdString();
}

}  // namespace
