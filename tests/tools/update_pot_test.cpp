#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString source_root() {
    return QDir::cleanPath(QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../.."));
}
QString build_root() {
    return QDir::cleanPath(QStringLiteral(ZEL_TEST_OUTPUT_DIR "/../.."));
}

}  // namespace

TEST(UpdatePot, TheTemplateHoldsTheScreensTheNamesAndThePlayersScripts) {
    if (QProcess::execute("sh", {"-c", "command -v xgettext >/dev/null"}) != 0)
        GTEST_SKIP() << "gettext is not installed";
    QTemporaryDir out;
    QProcess script;
    script.start("bash", {source_root() + "/scripts/update-pot.sh", "--out", out.path(), "--build", build_root()});
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    QFile pot(out.filePath("zel-phone.pot"));
    ASSERT_TRUE(pot.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(pot.readAll());
    const char* expected[] = {
        "msgctxt \"contacts\"\nmsgid \"Chats\"",                // a screen's text with its context
        "msgctxt \"locale\"\nmsgid \"Language\"",               // the same text in another context
        "msgid \"Jump back to this message?\"",                 // a screen's text without one
        "msgctxt \"characters\"\nmsgid \"Polly's Lamp Chat\"",  // a character's shown name
        "#. Tutorial: Try it: pick one.\n#: ",                  // a script's line: speaker and words
        "msgid \"tutorial._.",                                  // and its key
    };
    for (const char* entry : expected)
        EXPECT_TRUE(text.contains(QString::fromUtf8(entry))) << entry;
    EXPECT_FALSE(text.contains("dev_test.dialogue")) << "developers' test chats stay out";
}
