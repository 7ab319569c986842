/*
 * Parses small scripts and checks the ids, diagnostics, backlog and size limits that come out. The
 * table tests compare codes(), a list of "line:code" entries, so a missing, extra or misplaced
 * diagnostic fails the case. The id tests change a source, parse it again and compare the ids by
 * text. An error leaves a script without nodes or backlog while a warning leaves it usable, which
 * is why has_errors() is checked beside the codes. Where a result shows only in use, such as
 * backlog times or a tab-indented body, DialogueRuntime takes the parsed script further.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include "dialogue/dialogue.h"

using namespace dialogue;

namespace {

// Every line and response id of a script, keyed by its text.
QHash<QString, QString> ids_by_text(const ScriptPtr& s) {
    // Lines are keyed as "speaker:text", responses as "-text" without their speaker. Equal keys
    // overwrite each other, so of the two "Bye." lines in BASE the map keeps the id of the second.
    QHash<QString, QString> out;
    for (const Node& n : s->nodes()) {
        if (n.kind == Node::Kind::Line)
            out.insert(n.speaker + u':' + n.text, n.id);
        for (const Response& r : n.responses)
            out.insert(QStringLiteral("-") + r.text, r.id);
    }
    return out;
}

// Holds what the id tests need: a response with a body and one without, two sections, and a pair
// of identical lines. That makes five lines and two responses, the seven ids counted in the first
// test.
const QString BASE = QStringLiteral(
    "Rachel: Hi!\n"
    "Rachel: How are you?\n"
    "- Player: Fine.\n"
    "    Rachel: Good.\n"
    "- Player: Tired.\n"
    "section later\n"
    "Rachel: Bye.\n"
    "Rachel: Bye.\n");

// Keeps the order of diagnostics(), so expected lists must name the codes in that order. Columns
// and messages are left out.
QStringList codes(const ScriptPtr& s) {
    QStringList out;
    for (const Diagnostic& d : s->diagnostics())
        out << QStringLiteral("%1:%2").arg(d.line).arg(d.code);
    return out;
}

}  // namespace

TEST(DialogueIds, UniqueValidAndDistinctFromTheEndId) {
    const ScriptPtr s = parse_script(BASE, "t");
    ASSERT_FALSE(s->has_errors());
    QSet<QString> seen;
    for (const Node& n : s->nodes()) {
        QStringList ids;
        if (n.kind == Node::Kind::Line)
            ids << n.id;
        for (const Response& r : n.responses)
            ids << r.id;
        for (const QString& id : ids) {
            EXPECT_FALSE(id.isEmpty());
            EXPECT_NE(id, END_LINE_ID);
            EXPECT_TRUE(s->has_line(id)) << id.toStdString();
            EXPECT_FALSE(seen.contains(id)) << "duplicate " << id.toStdString();
            seen.insert(id);
        }
    }
    EXPECT_EQ(seen.size(), 7);  // two identical "Bye." lines still get two ids
    // Both markers are positions for the runtime, the end and the start, and not stored lines. An
    // id equal to either could not be told apart from it.
    EXPECT_FALSE(s->has_line(END_LINE_ID));
    EXPECT_FALSE(s->has_line(NULL_LINE_ID));
}

TEST(DialogueIds, StayWhenOtherLinesAreAddedRemovedOrEdited) {
    const QHash<QString, QString> before = ids_by_text(parse_script(BASE, "t"));
    // remove and replace change the string they are called on, so each edit works on a copy of
    // BASE. The entries in changed are written like the keys of ids_by_text, speaker included.
    const struct {
        const char* what;
        QString source;
        QStringList changed;  // texts whose ids may change
    } edits[] = {
        {"line inserted at the top", QStringLiteral("Rachel: New opener.\n") + BASE, {}},
        {"line removed", QString(BASE).remove(QStringLiteral("Rachel: Hi!\n")), {"Rachel:Hi!"}},
        {"line edited",
         QString(BASE).replace(QStringLiteral("How are you?"), QStringLiteral("How have you been?")),
         {"Rachel:How are you?"}},
        {"response added",
         QString(BASE).replace(QStringLiteral("- Player: Tired.\n"),
                               QStringLiteral("- Player: Tired.\n- Player: Hungry.\n")),
         {}},
        {"mutation and condition added",
         QString(BASE).replace(
             QStringLiteral("section later\n"),
             QStringLiteral("do write(\"x\", 1)\nif read(\"x\"):\n    Rachel: Extra.\nsection later\n")),
         {}},
        {"section added in between",
         QString(BASE).replace(QStringLiteral("section later\n"),
                               QStringLiteral("section middle\nRachel: Mid.\nsection later\n")),
         {}},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        const ScriptPtr s = parse_script(e.source, "t");
        ASSERT_FALSE(s->has_errors()) << s->diagnostics().first().to_string().toStdString();
        const QHash<QString, QString> after = ids_by_text(s);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // Walking the old ids means that added lines need no entry. A text that has vanished
            // gives an empty string from value(), which differs from its old id, so a removed or
            // reworded line must be listed in changed.
            if (!e.changed.contains(it.key())) {
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
    }
}

TEST(DialogueIds, ExplicitIdsOverrideAndKeysKeepIdsThroughTextEdits) {
    const ScriptPtr a = parse_script(QStringLiteral("A: Hello [id=greeting]\nA: Old words [key=k1]\n"), "t");
    const ScriptPtr b = parse_script(QStringLiteral("A: Hello again [id=greeting]\nA: New words [key=k1]\n"), "t");
    EXPECT_EQ(a->nodes()[0].id, "greeting");
    EXPECT_EQ(b->nodes()[0].id, "greeting");
    // The key takes the place of the text when the id is made, so "Old words" and "New words"
    // under key=k1 get the same id.
    EXPECT_EQ(a->nodes()[1].id, b->nodes()[1].id);
}

// An [id=] without a value is an error, also when it is the first id the
// script stores.
TEST(DialogueScript, AnIdTagWithoutAValueIsAnError) {
    const struct {
        const char* what;
        const char* source;
        QStringList expected;
    } cases[] = {
        {"on a line", "A: hi [id=]\n", {"1:tag"}},
        {"on a response", "A: pick\n- One [id=]\n    A: one\n- Two\nA: after\n", {"2:tag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptPtr s = parse_script(QString::fromUtf8(c.source), "t");
        EXPECT_TRUE(s->has_errors());
        EXPECT_EQ(codes(s), c.expected);
    }
}

TEST(DialogueScript, ErrorsLeaveAScriptWithoutLines) {
    // The first line is fine by itself, but one error anywhere empties the whole script, so no
    // half-parsed conversation can be started.
    const ScriptPtr s = parse_script(QStringLiteral("A: fine\n  A: indented\n"), "broken.dialogue");
    EXPECT_TRUE(s->has_errors());
    EXPECT_TRUE(s->nodes().empty());
    EXPECT_EQ(s->first_line(), -1);
    DialogueRuntime rt;
    EXPECT_FALSE(rt.line_at(s, NULL_LINE_ID, {}));
    const Diagnostic& d = s->diagnostics().first();
    // The format is file:line:column, then level, code and message. Column 3 is the "A" after the
    // two blanks, counted from 1.
    EXPECT_EQ(d.to_string(), "broken.dialogue:2:3: error indent: unexpected indentation");
}

TEST(DialogueScript, WarningsAboutFlowAndCommands) {
    // The parser can tell an unknown command or a wrong argument count only from this table. The
    // options hold a pointer to it, so it has to live as long as they are used.
    const CommandSignatures commands{{"write", Arity{2, 2}}, {"read", Arity{1, 1}}};
    ParseOptions options;
    options.commands = &commands;
    const struct {
        const char* what;
        const char* source;
        QStringList expected;
    } cases[] = {
        {"jump to a missing section", "A: hi\ngoto nowhere\n", {"2:missing-section"}},
        {"section nobody reaches", "A: hi\nend\nsection lost\nA: never\n", {"3:unreachable"}},
        {"fall-through reaches a section", "A: hi\nsection next\nA: there\n", {}},
        {"response into the end", "A: pick\n- One\n    A: fine\n- Two\n", {"4:response-ends"}},
        {"response through a mutation into the end", "A: pick\n- One\n    do write(\"a\", 1)\nA: ok\n", {}},
        {"unknown command and wrong count", "do wirte(\"a\", 1)\ndo read()\nA: x\n", {"1:unknown-command", "2:arity"}},
        {"too many responses", "A: pick\n- 1\n- 2\n- 3\n- 4\n- 5\n- 6\n- 7\nA: after\n", {"8:many-responses"}},
        {"unknown tag", "A: I love you [heart]\n", {"1:unknown-tag"}},
        {"time skip", "time-skip: The next day\nA: hi\n", {}},
        {"time skip that asks", "time-skip: Later\n- Ok\n    A: ok\nA: after\n", {"2:time-skip"}},
        {"time skip with a picture", "time-skip: img: asset://assets/images/x.jpg\nA: hi\n", {"1:time-skip"}},
        {"time skip misspelt", "Time skip: The next day\ntimeskip: Later\nA: hi\n", {"1:time-skip", "2:time-skip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptPtr s = parse_script(QString::fromUtf8(c.source), "t", options);
        // These are warnings, so the script can still be played.
        EXPECT_FALSE(s->has_errors());
        EXPECT_EQ(codes(s), c.expected);
    }
}

TEST(DialogueScript, ABacklogReadsItsTimesSpeakersAndTags) {
    const ScriptPtr s = parse_script(QStringLiteral("backlog:\n"
                                                    "    -2d 21:40 Naomi: Home safe? [key=past.home]\n"
                                                    "    -1d 07:05 : a line of nobody's \\[sic]\n"
                                                    "    -3h Player: IMG: asset://assets/images/x.jpg [unlock]\n"
                                                    "    -45m Naomi: Up yet?\n"
                                                    "Naomi: Morning!\n"),
                                     "t");
    ASSERT_TRUE(s->diagnostics().isEmpty()) << codes(s).join(u' ').toStdString();
    const auto& past = s->backlog();
    ASSERT_EQ(past.size(), 4u);
    // An entry counted in days carries a clock time too, kept as minutes since midnight: 21:40 is
    // 21 * 60 + 40 = 1300. Entries in hours or minutes have just an amount.
    EXPECT_EQ(past[0].when, BacklogLine::When::DaysAgoAt);
    EXPECT_EQ(past[0].amount, 2);
    EXPECT_EQ(past[0].minute_of_day, 21 * 60 + 40);
    EXPECT_EQ(past[0].speaker, "Naomi");
    EXPECT_EQ(past[0].text, "Home safe?");
    EXPECT_EQ(past[0].key, "past.home");
    EXPECT_EQ(past[1].speaker, "");
    // The source has one backslash before the bracket, which makes "[sic]" text instead of a tag;
    // the backslash itself is dropped.
    EXPECT_EQ(past[1].text, "a line of nobody's [sic]");
    EXPECT_EQ(past[1].minute_of_day, 7 * 60 + 5);
    EXPECT_TRUE(past[2].unlock);
    EXPECT_EQ(past[2].when, BacklogLine::When::HoursAgo);
    EXPECT_EQ(past[3].when, BacklogLine::When::MinutesAgo);
    EXPECT_EQ(past[3].amount, 45);
    // The past is no line to resume from: the script still starts live.
    EXPECT_EQ(s->nodes()[static_cast<size_t>(s->start())].text.toString(), "Morning!");
}

TEST(DialogueScript, BadBacklogsAreReportedWhereTheyGoWrong) {
    // Faults are reported on the entry that has them, while an empty or misplaced backlog is
    // reported on the line that opens it. Entries must run from older to newer, with days ahead of
    // hours: after "-1d 10:00", even "-1d 09:59" draws the order warning. "backlog: hi" has text
    // after the colon and is therefore an ordinary line by a speaker of that name.
    const struct {
        const char* what;
        const char* source;
        QStringList expected;
        bool errors;
    } cases[] = {
        {"no time", "backlog\n    Naomi: hi\nA: x\n", {"2:backlog-time"}, true},
        {"unknown unit", "backlog\n    -2w Naomi: hi\nA: x\n", {"2:backlog-time"}, true},
        {"days without a clock time", "backlog\n    -2d Naomi: hi\nA: x\n", {"2:backlog-time"}, true},
        {"clock past midnight", "backlog\n    -2d 24:10 Naomi: hi\nA: x\n", {"2:backlog-time"}, true},
        {"clock with one minute digit", "backlog\n    -2d 21:4 Naomi: hi\nA: x\n", {"2:backlog-time"}, true},
        {"not in the past", "backlog\n    -0h Naomi: hi\nA: x\n", {"2:backlog-time"}, true},
        {"too far back", "backlog\n    -400d 10:00 Naomi: hi\nA: x\n", {"2:backlog-time"}, true},
        {"glued to the speaker", "backlog\n    -3hNaomi: hi\nA: x\n", {"2:backlog-time"}, true},
        {"no speaker", "backlog\n    -3h hello there\nA: x\n", {"2:syntax"}, true},
        {"no text", "backlog\n    -3h Naomi:\nA: x\n", {"2:empty-text"}, true},
        {"a time skip", "backlog\n    -3h time-skip: Later\nA: x\n", {"2:backlog"}, true},
        {"empty", "backlog\nA: x\n", {"1:backlog"}, true},
        {"not at the top", "A: x\nbacklog\n    -3h Naomi: hi\n", {"2:backlog"}, true},
        {"uneven indentation", "backlog\n    -3h Naomi: hi\n      -2h Naomi: yo\nA: x\n", {"3:indent"}, true},
        {"out of order", "backlog\n    -1d 10:00 Naomi: a\n    -2d 10:00 Naomi: b\nA: x\n", {"3:backlog-order"}, false},
        {"days after hours", "backlog\n    -3h Naomi: a\n    -1d 10:00 Naomi: b\nA: x\n", {"3:backlog-order"}, false},
        {"same day, earlier hour",
         "backlog\n    -1d 10:00 Naomi: a\n    -1d 09:59 Naomi: b\nA: x\n",
         {"3:backlog-order"},
         false},
        {"unknown tag", "backlog\n    -3h Naomi: a [id=x]\nA: x\n", {"2:unknown-tag"}, false},
        {"a character named Backlog", "backlog: hi\nA: x\n", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptPtr s = parse_script(QString::fromUtf8(c.source), "t");
        EXPECT_EQ(s->has_errors(), c.errors);
        EXPECT_EQ(codes(s), c.expected);
        // An error drops the past together with the rest of the script, so no entry of a rejected
        // backlog can reach a chat.
        if (c.errors) {
            EXPECT_TRUE(s->backlog().empty());
        }
    }
}

TEST(DialogueRuntime, BacklogTimesCountFromTheFirstOpeningAndNeverGoBackwards) {
    const ScriptPtr s = parse_script(QStringLiteral("backlog\n"
                                                    "    -1d 23:30 Naomi: late\n"
                                                    "    -2h Naomi: two hours\n"
                                                    "    -20m Naomi: twenty minutes\n"
                                                    "A: x\n"),
                                     "t");
    DialogueRuntime runtime;
    runtime.set_translator([](const QString& key, const QString&) { return key == u"late" ? "tard" : key; });
    // Opened at 00:30 local time: two hours before is 22:30 the day before,
    // earlier than the 23:30 line above it, so it is held at 23:30.
    const QDateTime opened(QDate(2026, 3, 10), QTime(0, 30));
    // The opening moment is passed in, so the times do not depend on when the test runs.
    const QList<BacklogRecord> past = runtime.backlog_at(s, opened.toSecsSinceEpoch());
    ASSERT_EQ(past.size(), 3);
    // "-1d 23:30" is counted in calendar days: opened on 10 March, it means 23:30 on 9 March,
    // although that is just one hour earlier.
    const qint64 late = QDateTime(QDate(2026, 3, 9), QTime(23, 30)).toSecsSinceEpoch();
    EXPECT_EQ(past[0].time, late);
    EXPECT_EQ(past[0].text, "tard");
    EXPECT_EQ(past[0].translation_key, "late");
    EXPECT_EQ(past[1].time, late);
    // Twenty minutes before 00:30 is 00:10, later than the held 23:30, so this entry keeps its own
    // time.
    EXPECT_EQ(past[2].time, opened.toSecsSinceEpoch() - 20 * 60);
}

// Each section jumps back to the one before it and the first one ends the
// script, so the response at the bottom runs through every jump into the end,
// however long the chain.
TEST(DialogueScript, ResponseEndsThroughAnyNumberOfJumpsBack) {
    const int jumps = 1500;
    QString source = QStringLiteral("goto start\nsection s0\nend\n");
    for (int k = 1; k <= jumps; ++k)
        source += QStringLiteral("section s%1\ngoto s%2\n").arg(k).arg(k - 1);
    // One jumps to the last section of the chain and from there down to s0, which ends the script.
    // Two shows a line first and draws no warning.
    source += QStringLiteral("section start\nA: pick\n- One\n    goto s%1\n- Two\n    A: fine\n").arg(jumps);
    const ScriptPtr s = parse_script(source, "t");
    ASSERT_FALSE(s->has_errors());
    // Three lines open the source, each jump adds two, and "- One" is the third line of the
    // closing part: 3 + 3000 + 3 = 3006.
    const int one = 3 + 2 * jumps + 3;
    EXPECT_EQ(codes(s), QStringList{QStringLiteral("%1:response-ends").arg(one)});
}

// Every line ending (a bare \r too) gives the same lines and ids, also for
// more lines than a count of the \n alone would have room for.
TEST(DialogueScript, LineEndingsAndTabsParseLikeUnixText) {
    QStringList ids;
    for (const QString& end : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        SCOPED_TRACE(end.size() == 2 ? "CR LF" : end == u"\r" ? "CR" : "LF");
        QString source;
        // Forty groups of four lines and one closing line make 161 lines. In the CR round the text
        // holds no \n at all, so line counting cannot rely on it.
        for (int k = 0; k < 40; ++k)
            source += QStringLiteral("A: pick %1").arg(k) + end + "- One" + end + "\tA: one" + end + "- Two" + end;
        const ScriptPtr s = parse_script(source + "A: after" + end, "t");
        ASSERT_FALSE(s->has_errors()) << s->diagnostics().first().to_string().toStdString();
        DialogueRuntime rt;
        const auto line = rt.line_at(s, NULL_LINE_ID, {});
        ASSERT_EQ(line->responses.size(), 2);
        std::optional<LineRecord> one;
        // Entering the first response must lead to "one", which shows that the tab made that line
        // the response's body.
        rt.next_line(s, line->responses[0].next_id, {}, Mode::SKIP_MUTATIONS,
                     [&](std::optional<LineRecord> r) { one = std::move(r); });
        EXPECT_EQ(one->text, "one");
        QString all;
        // The line number goes in beside the id, so an ending counted twice, such as \r\n taken as
        // two line breaks, shows up even where the ids agree.
        for (const Node& n : s->nodes())
            all += n.id.toString() + u' ' + QString::number(n.line) + u'\n';
        ids << all;
    }
    EXPECT_EQ(ids[1], ids[0]);
    EXPECT_EQ(ids[2], ids[0]);
}

// Past the bounds a script is refused unparsed; at them it parses.
TEST(DialogueScript, OversizedSourcesAreLoadErrors) {
    const QByteArray long_text(MAX_LINE_BYTES - 3, 'a');  // "A: " makes the line exactly the bound
    // One copy is 3 + 1000 + 1 = 1004 bytes. The case at the bound repeats it as often as it fits
    // and fills the remainder with #, which makes the source exactly MAX_SCRIPT_BYTES long while
    // the odd tail reads as a comment.
    const QByteArray filler = QByteArray("A: ") + QByteArray(1000, 'b') + "\n";
    // The line bound leaves out the line ending: a line of exactly MAX_LINE_BYTES followed by \r\n
    // passes, and one more character is refused. Every line that is too long gets its own entry,
    // including a last one without an ending.
    const struct {
        const char* what;
        QByteArray source;
        QStringList expected;
    } cases[] = {
        {"a line at the bound", "A: hi\nA: " + long_text + "\r\n", {}},
        {"a line past the bound", "A: hi\r\nA: " + long_text + "x\nA: a\n", {"2:long-line"}},
        {"two long lines, the last without an end",
         "A: " + long_text + "x\n" + "A: " + long_text + "x",
         {"1:long-line", "2:long-line"}},
        {"a script at the bound",
         filler.repeated(MAX_SCRIPT_BYTES / filler.size()) + QByteArray(MAX_SCRIPT_BYTES % filler.size(), '#'),
         {}},
        {"a script past the bound", QByteArray(MAX_SCRIPT_BYTES + 1, '\n'), {"1:too-large"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptPtr s = parse_script_utf8(c.source, "big.dialogue");
        EXPECT_EQ(codes(s), c.expected);
        EXPECT_EQ(s->has_errors(), !c.expected.isEmpty());
        // Crossing a bound leaves no nodes, even when the other lines of the source are well
        // formed.
        EXPECT_EQ(s->nodes().empty(), !c.expected.isEmpty());
    }
    // The report points at column 1, the start of the long line, and not at the byte where the
    // bound is crossed.
    EXPECT_EQ(parse_script_utf8("A: " + long_text + "x", "big.dialogue")->diagnostics().first().to_string(),
              "big.dialogue:1:1: error long-line: a line may hold at most 1 MiB");
}
