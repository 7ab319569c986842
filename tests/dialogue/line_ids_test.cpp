#include <gtest/gtest.h>

#include "dialogue/dialogue.h"

using namespace dialogue;

// Saved chats store these ids. A change to how they are made orphans every
// saved chat, so the generated ids are pinned here as literal text: if one of
// these expectations has to change, the save format changed with it.
namespace {

// "Speaker:text=id" for every line and response, in the order the parser
// made them (a group's responses before their bodies), plus "?=id" for a
// bare group of responses, which has an id of its own.
QStringList ids_of(const QString& source) {
    const ScriptPtr s = parse_script(source, "pinned.dialogue");
    EXPECT_FALSE(s->has_errors()) << (s->diagnostics().isEmpty() ? ""
                                                                 : s->diagnostics().first().to_string().toStdString());
    QStringList out;
    for (const Node& n : s->nodes()) {
        if (n.kind == Node::Kind::Line)
            out << n.speaker + u':' + n.text + u'=' + n.id;
        if (n.kind == Node::Kind::Choice && n.owner < 0)
            out << QStringLiteral("?=") + n.id;
        for (const Response& r : n.responses)
            out << QStringLiteral("- ") + r.speaker + u':' + r.text + u'=' + r.id;
    }
    return out;
}

}  // namespace

TEST(LineIds, GeneratedIdsArePinned) {
    const struct {
        const char* what;
        const char* source;
        QStringList expected;
    } cases[] = {
        {"section, speaker and text each count",
         "Rachel: Hi!\n"
         "Amber: Hi!\n"
         ": Hi!\n"
         "Rachel: Hi there!\n"
         "Naomi: Café 🎉\n"
         "section cafe\n"
         "Rachel: Hi!\n",
         {"Rachel:Hi!=_.54e871fd4c54", "Amber:Hi!=_.4b73693df482", ":Hi!=_.85375c1818dd",
          "Rachel:Hi there!=_.a34a1757951a", "Naomi:Café 🎉=_.e40e2be9d675", "Rachel:Hi!=cafe.94a18eb3ac7d"}},
        {"identical lines count up within their section",
         "A: Bye.\nA: Bye.\nA: Bye.\nsection later\nA: Bye.\n",
         {"A:Bye.=_.2c512148636c", "A:Bye.=_.2c512148636c~2", "A:Bye.=_.2c512148636c~3", "A:Bye.=later.98cf5c993c88"}},
        {"an explicit id is taken as it stands; an explicit key replaces the text",
         "A: Hello [id=greeting]\nA: Old words [key=k1]\nA: k1\n",
         {"A:Hello=greeting", "A:Old words=_.d70ac84146ce", "A:k1=_.d70ac84146ce~2"}},
        {"responses, after a line and in a bare group",
         "Rachel: Coffee?\n"
         "- Player: Yes.\n"
         "    Rachel: Good.\n"
         "- No.\n"
         "do write(\"a\", 1)\n"
         "- Yes.\n",
         {"Rachel:Coffee?=_.25d8e59edac5", "- Player:Yes.=_.e53ff994f1ad", "- :No.=_.0f0b1ee5d68c",
          "Rachel:Good.=_.2d90ac6a33f9", "?=_.b351e202f218?", "- :Yes.=_.b351e202f218"}},
        // Different words whose hashes agree in the 48 bits an id keeps: their
        // repeats share one count, with an explicit id and across the two
        // sections whose ids start "_.".
        {"lines of one base number their repeats together",
         "A: akdljkzpib\nA: rsijhphxaa\nA: akdljkzpib\nA: rsijhphxaa\n",
         {"A:akdljkzpib=_.0c6cd12c9c00", "A:rsijhphxaa=_.0c6cd12c9c00~2", "A:akdljkzpib=_.0c6cd12c9c00~3",
          "A:rsijhphxaa=_.0c6cd12c9c00~4"}},
        {"a generated id steps around an explicit one",
         "A: akdljkzpib [id=_.0c6cd12c9c00~2]\nA: rsijhphxaa\nA: akdljkzpib\n",
         {"A:akdljkzpib=_.0c6cd12c9c00~2", "A:rsijhphxaa=_.0c6cd12c9c00", "A:akdljkzpib=_.0c6cd12c9c00~3"}},
        {"the section without a name and the section _ share their ids' prefix",
         "A: duzoisqydt\nsection _\nA: bwupzxsflz\nA: bwupzxsflz\n",
         {"A:duzoisqydt=_.47d917395a5c", "A:bwupzxsflz=_.47d917395a5c~2", "A:bwupzxsflz=_.47d917395a5c~3"}},
        // The next three are one script, then that script with a line moved and
        // with another line edited: the ids that stay are the same literals.
        {"a small script",
         "A: Hi!\nA: Bye.\nsection later\nA: Bye.\n",
         {"A:Hi!=_.a740cf5772f6", "A:Bye.=_.2c512148636c", "A:Bye.=later.98cf5c993c88"}},
        {"a line moved within its section keeps its id",
         "A: Bye.\nA: Hi!\nsection later\nA: Bye.\n",
         {"A:Bye.=_.2c512148636c", "A:Hi!=_.a740cf5772f6", "A:Bye.=later.98cf5c993c88"}},
        {"a line edited elsewhere leaves the others alone",
         "A: Hi there!\nA: Bye.\nsection later\nA: Bye.\n",
         {"A:Hi there!=_.a728ec2e6188", "A:Bye.=_.2c512148636c", "A:Bye.=later.98cf5c993c88"}},
        {"a line moved to another section takes that section's id",
         "A: Bye.\nsection later\nA: Hi!\nA: Bye.\n",
         {"A:Bye.=_.2c512148636c", "A:Hi!=later.cd9499ca2a4a", "A:Bye.=later.98cf5c993c88"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids_of(QString::fromUtf8(c.source)), c.expected);
    }
}
