/*
 * Checks two exports of the dialogue tool: the counts from stats and the CSV files per speaker
 * from voice-script. The fixture writes two small chapters under a temporary asset root, and both
 * tests run the tool on that root. The expected numbers and rows follow from these two scripts, so
 * changing a word in them changes the totals and the CSV texts. The voice test also parses the
 * same texts directly, to learn the ids that the tool will write.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "dialogue/parser.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace {

// Every kind of line the counts and the voice scripts tell apart: a media
// line, a response with and without a speaker, the system, narration, and
// texts that need quoting in a CSV.
constexpr auto CAFE =
    "Rachel: Hi there, you.\n"
    "rachel: img: \"asset://assets/images/x.jpg\"\n"
    "Rachel: She said \"yes, now\"\n"
    "- Player: Fine, thanks.\n"
    "    Rachel: Good.\n"
    "- Ok.\n"
    "System: Cathryn joined.\n"
    ": Narration here.\n";
// A second chapter in which Rachel speaks again, so that her counts and her CSV have to gather
// lines from both files.
constexpr auto WALK = "Rachel: Walk with me?\n";

class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(dir.filePath("assets/dialogue/cafe.dialogue"), CAFE);
        test::write_file(dir.filePath("assets/dialogue/walk.dialogue"), WALK);
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Exports, StatsCountPerChapterPerSpeakerAndInAll) {
    const QStringList args{"stats", "--asset-root", dir.path()};
    // The cafe chapter has six lines, the picture included, and its words add up in script order
    // to 3 + 4 + 2 + 1 + 1 + 2 + 2 = 15; walk brings the total to 18. Rachel's 11 words are 3 + 4
    // + 1 from cafe and 3 from walk. The row without a speaker joins the narration and the
    // response Ok.
    test::ToolOutcome o = test::run_dialogue_tool(args);
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    // "rachel" is shown as the game shows it, Rachel; the picture says no words.
    EXPECT_EQ(o.out.toStdString(),
              "chapter         lines  responses    words\n"
              "cafe                6          2       15\n"
              "walk                1          0        3\n"
              "\n"
              "speaker         lines  responses    words\n"
              "(no speaker)        1          1        3\n"
              "Player              0          1        2\n"
              "Rachel              5          0       11\n"
              "System              1          0        2\n"
              "\n"
              "total               7          2       18\n");

    o = test::run_dialogue_tool(args + QStringList{"--format=json"});
    ASSERT_EQ(o.code, 0);
    const QJsonObject json = QJsonDocument::fromJson(o.out.toUtf8()).object();
    EXPECT_EQ(json.value("total").toObject(), (QJsonObject{{"lines", 7}, {"responses", 2}, {"words", 18}}));
    EXPECT_EQ(json.value("chapters").toArray().at(0).toObject(),
              (QJsonObject{{"chapter", "cafe"},
                           {"file", dir.filePath("assets/dialogue/cafe.dialogue")},
                           {"lines", 6},
                           {"responses", 2},
                           {"words", 15}}));
    // The nameless speaker counts as one of the four, as in the table.
    EXPECT_EQ(json.value("speakers").toArray().size(), 4);

    // With neither scripts nor an asset root there is nothing to count, and the command is
    // refused.
    EXPECT_EQ(test::run_dialogue_tool({"stats"}).code, 2);
    EXPECT_EQ(test::run_dialogue_tool({"stats", "--format=xml", dir.filePath("walk.dialogue")}).code, 2);
}

// The voice script's format is what a recording studio's spreadsheet reads:
// one file per speaker, a header row, RFC 4180 quoting, CRLF line ends.
TEST_F(Exports, VoiceScriptsWriteOneCsvPerSpeaker) {
    // Only two texts are translated, so the other rows check that a missing translation leaves its
    // column empty.
    test::write_file(dir.filePath("assets/localization_export/zel-phone_fr.po"),
                     "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\n"
                     "msgid \"Hi there, you.\"\nmsgstr \"Salut, toi.\"\n\n"
                     "msgid \"She said \\\"yes, now\\\"\"\nmsgstr \"Elle a dit \\\"oui, là\\\"\"\n");
    const auto cafe = dialogue::parse_script(QString::fromUtf8(CAFE), "cafe.dialogue");
    const auto walk = dialogue::parse_script(QString::fromUtf8(WALK), "walk.dialogue");
    const auto& n = cafe->nodes();
    // Ids are generated, so a line is looked up by its words; the result is empty if no line has
    // them.
    auto line_id = [](const dialogue::DialogueScript& s, const char* text) {
        for (const dialogue::Node& node : s.nodes())
            if (node.kind == dialogue::Node::Kind::Line && node.text == QString::fromUtf8(text))
                return node.id.toString();
        return QString();
    };
    QString response_id;
    // The chapter has a single choice, and its first response is the one Player speaks.
    for (const dialogue::Node& node : n)
        if (!node.responses.empty())
            response_id = node.responses[0].id;
    const QString hi = line_id(*cafe, "Hi there, you."), said = line_id(*cafe, "She said \"yes, now\""),
                  good = line_id(*cafe, "Good."), walk_id = line_id(*walk, "Walk with me?");
    // A failed lookup would otherwise show up only as a confusing difference in the CSV texts
    // below.
    ASSERT_FALSE(hi.isEmpty() || said.isEmpty() || good.isEmpty() || walk_id.isEmpty() || response_id.isEmpty());

    // The folder does not exist yet; the tool has to create it.
    const QString out = dir.filePath("voice");
    const test::ToolOutcome o =
        test::run_dialogue_tool({"voice-script", "--lang", "fr", "--asset-root", dir.path(), out});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"player.csv", "rachel.csv"}))
        << "no file for the system, narration or a response without a speaker";
    // The picture has no row of its own but is the context of the line after it, with its quotes
    // doubled. The context of Good. is the response that leads there. Context does not carry over
    // between chapters, so the first row of each has none. Fields without a comma or a quote, such
    // as Good., stay unquoted.
    EXPECT_EQ(test::read_text(out + "/rachel.csv").toStdString(),
              ("id,chapter,context,text,translation,file\r\n" + hi + ",cafe,,\"Hi there, you.\",\"Salut, toi.\",cafe." +
               hi + ".fr.ogg\r\n" + said +
               ",cafe,\"rachel: img: \"\"asset://assets/images/x.jpg\"\"\",\"She said \"\"yes, now\"\"\","
               "\"Elle a dit \"\"oui, là\"\"\",cafe." +
               said + ".fr.ogg\r\n" + good + ",cafe,\"Player: Fine, thanks.\",Good.,,cafe." + good + ".fr.ogg\r\n" +
               walk_id + ",walk,,Walk with me?,,walk." + walk_id + ".fr.ogg\r\n")
                  .toStdString());
    // The context of a response is the line that the choice follows.
    EXPECT_EQ(test::read_text(out + "/player.csv").toStdString(),
              ("id,chapter,context,text,translation,file\r\n" + response_id +
               ",cafe,\"Rachel: She said \"\"yes, now\"\"\",\"Fine, thanks.\",,cafe." + response_id + ".fr.ogg\r\n")
                  .toStdString());

    // Without --lang the translations are empty and the file names carry no language.
    ASSERT_EQ(test::run_dialogue_tool({"voice-script", "--asset-root", dir.path(), out}).code, 0);
    // The second run writes into the same folder and replaces the earlier files.
    EXPECT_TRUE(test::read_text(out + "/player.csv").endsWith(",,cafe." + response_id + ".ogg\r\n"));

    const test::ToolOutcome unknown =
        test::run_dialogue_tool({"voice-script", "--lang", "de", "--asset-root", dir.path(), out});
    EXPECT_EQ(unknown.code, 2);
    // The list in brackets reflects the given asset root, where only the fr catalogue was written.
    EXPECT_EQ(unknown.err, "zel-dialogue voice-script: no packaged catalogue for de (there are fr)\n");
    EXPECT_EQ(test::run_dialogue_tool({"voice-script"}).code, 2);
}
