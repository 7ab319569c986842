#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/test_support.h"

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

namespace {

bool run_update_pot(const QStringList& arguments, QString* err) {
    QProcess script;
    script.start("bash", QStringList{source_root() + "/scripts/update-pot.sh", "--build", build_root()} + arguments);
    if (!script.waitForFinished(120000))
        return false;
    *err = QString::fromUtf8(script.readAllStandardError());
    return script.exitCode() == 0;
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

}  // namespace

// A reworded line keeps its key, so msgmerge alone keeps its translation as
// if nothing had happened. The merge marks it fuzzy with the old English, and
// changes no other line: both tools wrap lines the same way.
TEST(UpdatePot, MergeMarksARewordedLineFuzzyAndChangesNothingElse) {
    if (QProcess::execute("sh", {"-c", "command -v xgettext >/dev/null"}) != 0)
        GTEST_SKIP() << "gettext is not installed";
    QTemporaryDir dir;
    const QString content = dir.filePath("content");
    const QString french = content + "/assets/localization_export/zel-phone_fr.po";
    ASSERT_TRUE(QDir().mkpath(content + "/assets/dialogue"));
    ASSERT_TRUE(QDir().mkpath(content + "/assets/localization_export"));
    const QDir scripts(source_root() + "/content/assets/dialogue");
    for (const QString& name : scripts.entryList({"*.dialogue"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(scripts.filePath(name), content + "/assets/dialogue/" + name));
    ASSERT_TRUE(QFile::copy(source_root() + "/content/assets/localization_export/zel-phone_fr.po", french));

    // A first merge brings the copy up to date with the sources as they are.
    QString err;
    const QStringList merge = {"--merge", "--out", dir.filePath("pot"), "--content", content};
    ASSERT_TRUE(run_update_pot(merge, &err)) << err.toStdString();
    const QByteArray before = read_all(french);

    const QString amber = content + "/assets/dialogue/amber_chapter_1.dialogue";
    QByteArray script = read_all(amber);
    const QByteArray old_words = "Amber: Hello. This is Amber, from Dog-Eared Books on Mill Street.";
    ASSERT_TRUE(script.contains(old_words));
    test::write_file(amber, script.replace(old_words, "Amber: Hello there. This is Amber, from Dog-Eared Books."));
    ASSERT_TRUE(run_update_pot(merge, &err)) << err.toStdString();

    QByteArray expected = before;
    expected.replace("#. " + old_words + "\n#: content/assets/dialogue/amber_chapter_1.dialogue:2\n",
                     "#. Amber: Hello there. This is Amber, from Dog-Eared Books.\n"
                     "#: content/assets/dialogue/amber_chapter_1.dialogue:2\n#, fuzzy\n#| msgid \"" +
                         old_words + "\"\n");
    ASSERT_NE(expected, before);
    // The header's POT-Creation-Date may have moved on by a minute.
    static const QRegularExpression created(R"("POT-Creation-Date: [^"]*")");
    EXPECT_EQ(QString::fromUtf8(read_all(french)).replace(created, "").toStdString(),
              QString::fromUtf8(expected).replace(created, "").toStdString());
}
