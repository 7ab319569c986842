#include <gtest/gtest.h>

#include <QFile>

#include "core/locale/po_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "zel_po.h"

namespace {

using platform::log::Stream;

struct Result {
    int code;
    QStringList out;
    QStringList err;
};

Result zel_po_run(const QStringList& arguments) {
    platform::log::Capture log;
    // The tool points the asset root at the tree it works on.
    const test::TempAssetRoot keep(platform::paths::asset_root());
    const int code = zel_po::run(arguments);
    return {code, log.texts(Stream::Out), log.texts(Stream::Err)};
}

QByteArray fixture_bytes(const QString& name) {
    QFile file(test::fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

const QByteArray kContexts =
    "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
    "msgctxt \"button\"\nmsgid \"Open\"\nmsgstr \"\"\n\n"
    "#, fuzzy\nmsgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Ouvrir?\"\n\n"
    "msgid \"apple\"\nmsgid_plural \"apples\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n";

}  // namespace

TEST(ZelPo, HelpAndCommandLineMistakes) {
    const Result help = zel_po_run({"--help"});
    EXPECT_EQ(help.code, 0);
    ASSERT_FALSE(help.out.isEmpty());
    EXPECT_TRUE(help.out.first().startsWith("Usage: zel-po"));
    EXPECT_EQ(zel_po_run({"fuzzy", "--help"}).code, 0);

    const QList<QStringList> mistakes = {
        {},
        {"frobnicate"},
        {"--verbose", "fuzzy", "x.po"},
        {"fuzzy"},
        {"set-translation", "x.po", "only an id"},
        {"set-translation", "x.po", "id", "text", "--context"},
        {"set-translation", "x.po", "id", "text", "--colour=red"},
        {"locale"},
        {"--asset-root"},
    };
    for (const QStringList& arguments : mistakes) {
        const Result result = zel_po_run(arguments);
        EXPECT_EQ(result.code, 2) << arguments.join(' ').toStdString();
        ASSERT_EQ(result.err.size(), 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.first().startsWith("zel-po: ")) << result.err.first().toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST(ZelPo, FuzzyCountsAndUnreadableFiles) {
    test::TempUserData data;
    data.write("ja.po", fixture_bytes("po/tools_ja.po"));
    QByteArray crlf = fixture_bytes("po/tools_ja.po");
    data.write("crlf.po", crlf.replace("\n", "\r\n"));

    const Result counted = zel_po_run({"fuzzy", data.path("ja.po")});
    EXPECT_EQ(counted.code, 0);
    EXPECT_EQ(counted.out, QStringList({data.path("ja.po") + ": 1 fuzzy of 3 entries"}));

    const Result missing = zel_po_run({"fuzzy", data.path("ja.po"), data.path("missing.po")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, QStringList({"zel-po: cannot read " + data.path("missing.po")}));

    const Result windows = zel_po_run({"fuzzy", data.path("crlf.po")});
    EXPECT_EQ(windows.code, 1);
    ASSERT_EQ(windows.err.size(), 1);
    EXPECT_TRUE(windows.err.first().contains("CRLF"));
}

TEST(ZelPo, ACatalogueTheGameRefusesFailsEveryCommandWithItsLine) {
    test::TempUserData data;
    // A catalogue cut off in the middle of a translation.
    const QByteArray cut = fixture_bytes("po/tools_ja.po") + "\nmsgid \"Tail\"\nmsgstr \"Sh";
    data.write("cut.po", cut);
    for (const QStringList& command :
         {QStringList{"fuzzy", data.path("cut.po")}, QStringList{"clean-header", data.path("cut.po")},
          QStringList{"set-translation", data.path("cut.po"), "Open", "x"}}) {
        SCOPED_TRACE(command.first().toStdString());
        const Result result = zel_po_run(command);
        EXPECT_EQ(result.code, 1);
        ASSERT_EQ(result.err.size(), 1);
        EXPECT_TRUE(result.err.first().startsWith("zel-po: " + data.path("cut.po") + ": line "))
            << result.err.first().toStdString();
    }
    EXPECT_EQ(data.read("cut.po"), cut);
}

TEST(ZelPo, SetTranslationFindsOneEntryAndClearsItsFuzzyFlag) {
    test::TempUserData data;
    data.write("ja.po", fixture_bytes("po/tools_ja.po"));
    const Result set = zel_po_run({"set-translation", data.path("ja.po"), "See you at %s", "また%sで"});
    EXPECT_EQ(set.code, 0) << set.err.join('\n').toStdString();
    const Result multi_line = zel_po_run({"set-translation", data.path("ja.po"), "Two\nlines", "二\n行"});
    EXPECT_EQ(multi_line.code, 0) << multi_line.err.join('\n').toStdString();

    POFile po;
    po.load_file(data.path("ja.po"));
    ASSERT_EQ(po.entries.size(), 3);
    EXPECT_EQ(po.entries[1], "#: assets/dialogue/rachel.dlg\nmsgid \"See you at %s\"\nmsgstr \"また%sで\"");
    EXPECT_EQ(po.entries[2],
              "#: assets/dialogue/rachel.dlg\nmsgid \"\"\n\"Two\\n\"\n\"lines\"\nmsgstr \"\"\n\"二\\n\"\n\"行\"\n");
    EXPECT_EQ(po.get_fuzzy_count(), 0);
    EXPECT_TRUE(data.read("ja.po").endsWith("\"行\"\n"));
}

TEST(ZelPo, SetTranslationByContextAndRefusals) {
    test::TempUserData data;
    data.write("fr.po", kContexts);

    struct Case {
        QStringList arguments;
        const char* error;
    };
    const Case refusals[] = {
        {{"Open", "Ouvrir"}, "zel-po: 2 entries with msgid \"Open\""},
        {{"Close", "Fermer"}, "zel-po: no entry with msgid \"Close\" in "},
        {{"Open", "Ouvrir", "--context", "toolbar"}, "zel-po: no entry with msgid \"Open\" and msgctxt \"toolbar\""},
        {{"apple", "pomme"}, "has plural forms"},
    };
    for (const Case& c : refusals) {
        const Result result = zel_po_run(QStringList{"set-translation", data.path("fr.po")} + c.arguments);
        EXPECT_EQ(result.code, 1) << c.error;
        ASSERT_EQ(result.err.size(), 1) << c.error;
        EXPECT_TRUE(result.err.first().contains(c.error)) << result.err.first().toStdString();
    }
    EXPECT_EQ(data.read("fr.po"), kContexts);

    const Result kept =
        zel_po_run({"set-translation", data.path("fr.po"), "Open", "Ouvrir", "--context=menu", "--keep-fuzzy"});
    EXPECT_EQ(kept.code, 0);
    POFile po;
    po.load_file(data.path("fr.po"));
    EXPECT_EQ(po.entries[0], "msgctxt \"button\"\nmsgid \"Open\"\nmsgstr \"\"");
    EXPECT_EQ(po.entries[1], "#, fuzzy\nmsgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Ouvrir\"");
}

TEST(ZelPo, CleanHeaderDropsUnusedSourceFiles) {
    test::TempUserData data;
    const QByteArray original = fixture_bytes("po/tools_ja.po");
    data.write("ja.po", original);
    const Result cleaned = zel_po_run({"clean-header", data.path("ja.po")});
    EXPECT_EQ(cleaned.code, 0);
    EXPECT_EQ(cleaned.out, QStringList({data.path("ja.po") + ": 1 unused source-file lines removed"}));
    const QByteArray after = data.read("ja.po");
    EXPECT_FALSE(after.contains("removed.dlg"));
    EXPECT_TRUE(
        after.startsWith("# Translation of the game into Japanese.\n# asset://assets/dialogue/rachel.dlg\n#, fuzzy\n"));

    const Result again = zel_po_run({"clean-header", data.path("ja.po")});
    EXPECT_EQ(again.out, QStringList({data.path("ja.po") + ": 0 unused source-file lines removed"}));
    EXPECT_EQ(data.read("ja.po"), after);
}

TEST(ZelPo, LocaleFromHeaderOrFileName) {
    test::TempUserData data;
    data.write("content/assets/localization/game_pt_BR.po", "msgid \"\"\nmsgstr \"\"\n\"Language: pt_BR\\n\"\n");
    data.write("plain.po", "msgid \"a\"\nmsgstr \"b\"\n");

    struct Case {
        QStringList arguments;
        int code;
        const char* out;
    };
    const Case cases[] = {
        {{"locale", test::fixture("po/tools_ja.po")}, 0, "ja"},
        {{"--asset-root", data.path("content"), "locale", "game_pt_BR.po"}, 0, "pt_BR"},
        {{"--asset-root", data.path("content"), "locale", "asset://assets/localization/game_pt_BR.po"}, 0, "pt_BR"},
        {{"locale", "--from-name", "some/dir/strings_zh_Hans_CN.po"}, 0, "zh_Hans_CN"},
        {{"locale", data.path("plain.po")}, 1, nullptr},
        {{"locale", "--from-name", data.path("plain.po")}, 1, nullptr},
        {{"--asset-root", data.path("content"), "locale", "missing.po"}, 1, nullptr},
    };
    for (const Case& c : cases) {
        const Result result = zel_po_run(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments.join(' ').toStdString();
        if (c.out) {
            EXPECT_EQ(result.out, QStringList({c.out}));
        } else {
            EXPECT_TRUE(result.out.isEmpty());
            EXPECT_EQ(result.err.size(), 1) << result.err.join('\n').toStdString();
        }
    }
}
