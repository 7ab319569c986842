#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextStream>

#include "support/test_support.h"
#include "zel-dialogue/dialogue_tool.h"

namespace {

int run_tool(const QStringList& args, QString* out, QString* err) {
    QTextStream out_stream(out), err_stream(err);
    const int code = dialogue_tool::run(args, out_stream, err_stream);
    out_stream.flush();
    err_stream.flush();
    return code;
}

}  // namespace

TEST(CatalogueTool, PrintsTheThreeConstantsForTheRoster) {
    QString out, err;
    ASSERT_EQ(run_tool({"catalogue", "--asset-root", test::fixture("catalogue")}, &out, &err), 0) << err.toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "UNLOCKABLE_TOTAL = 12");
    // Every non-developer roster id, in roster order, also those without media.
    EXPECT_TRUE(lines[1].startsWith(R"(UNLOCKABLE_PER_CHAR = {"tutorial": 5, "cathryn": 1, "lilith": 0,)"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(R"("rachel's_bull": 1, "group_polly's_lamp_chat": 1)"));
    EXPECT_FALSE(lines[1].contains("dev_"));
    EXPECT_TRUE(lines[2].startsWith(R"(PATH_TO_CHAR = {"asset://assets/images/Shared.jpg": "rachel", )"))
        << lines[2].toStdString();
    EXPECT_TRUE(err.isEmpty());
}

TEST(CatalogueTool, FolderWithoutScriptsIsBadInput) {
    QTemporaryDir dir;
    QString out, err;
    EXPECT_EQ(run_tool({"catalogue", "--asset-root", dir.path()}, &out, &err), 2);
    EXPECT_EQ(err, "zel-dialogue catalogue: no assets/dialogue folder under " + dir.path() + "\n");
    EXPECT_EQ(run_tool({"catalogue", "--asset-root"}, &out, &err), 2);
    EXPECT_TRUE(out.isEmpty());
}
