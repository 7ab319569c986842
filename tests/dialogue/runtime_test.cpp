/*
 * Drives DialogueRuntime through small scripts and checks the records it hands back. A test parses
 * a source, starts at NULL_LINE_ID and follows next_id from record to record with step, which
 * turns the callback of next_line into a return value. Recorder supplies the commands: its
 * variables let a condition see what an earlier mutation wrote, and its calls list shows what ran
 * and in which order. Two things happen outside a plain step: a waiting command goes on when the
 * test calls finish(), and dialogue_ended arrives when the test processes events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "dialogue/dialogue.h"
#include "dialogue/log_sink.h"

using namespace dialogue;

namespace {

// Collects the runtime's log lines for one test.
struct LogLines {
    QStringList lines;
    LogLines() {
        // The sink keeps a pointer to this object, so the destructor has to remove it before lines
        // goes away; a later log message would otherwise write into a dead object.
        set_log_sink([this](LogLevel level, const QString& message) { lines << log_line(level, message); });
    }
    ~LogLines() { set_log_sink(nullptr); }
};

// Commands that record what they were asked and keep variables.
struct Recorder : CommandObject {
    QStringList calls;
    QHash<QString, QJsonValue> vars;
    // Shared with the runtime, so a test can finish the command later. Null until wait has been
    // called.
    std::shared_ptr<PendingCommand> waiting;
    bool has_command(const QString& name) const override {
        return name == u"read" || name == u"write" || name == u"wait" || name == u"note";
    }
    // The runtime checks these counts before it calls, so call() can read args.at(0) and
    // args.at(1) for read and write without looking. wait and note state no count and are called
    // bare, hence the isEmpty() test in call().
    std::optional<Arity> arity(const QString& name) const override {
        if (name == u"write")
            return Arity{2, 2};
        if (name == u"read")
            return Arity{1, 1};
        return std::nullopt;
    }
    CommandResult call(const QString& name, const QJsonArray& args) override {
        // Records the first argument only: write("met", true) appears as "write(met)" and a bare
        // wait as "wait()".
        calls << name + u'(' + (args.isEmpty() ? QString() : args.at(0).toVariant().toString()) + u')';
        // A variable that was not written gives a null value, which makes a condition such as
        // read("never") false.
        if (name == u"read")
            return vars.value(args.at(0).toString());
        if (name == u"write")
            vars.insert(args.at(0).toString(), args.at(1));
        if (name == u"wait") {
            waiting = std::make_shared<PendingCommand>();
            return CommandResult::later(waiting);
        }
        return {};
    }
};

// Warnings fail the test too, so a script that is meant to draw a diagnostic has to go through
// parse_script directly.
ScriptPtr parse(const QString& source) {
    ScriptPtr s = parse_script(source, QStringLiteral("t.dialogue"));
    for (const Diagnostic& d : s->diagnostics())
        ADD_FAILURE() << d.to_string().toStdString();
    return s;
}

// Not for scripts that wait: the callback writes into locals of this function, so it must run
// before next_line returns. An empty result with called set means that there was no further line.
std::optional<LineRecord> step(DialogueRuntime& rt, const ScriptPtr& s, const QString& id, const CommandObjects& c,
                               Mode mode = Mode::RUN_MUTATIONS) {
    std::optional<LineRecord> out;
    bool called = false;
    rt.next_line(s, id, c, mode, [&](std::optional<LineRecord> r) {
        out = std::move(r);
        called = true;
    });
    EXPECT_TRUE(called) << "next_line did not answer synchronously";
    return out;
}

// The responses cover three situations: Coffee has a body, Tea has none and depends on the write
// above, and Water reads a variable that nothing sets.
const char* const CAFE = R"(# a small chat
Rachel: Hi!
do write("met", true)
Rachel: Coffee or tea?
- Player: Coffee.
    Rachel: Strong, then.
- [if read("met")] Tea.
- [if read("never")] Water.
Rachel: Enjoy.
)";

}  // namespace

TEST(DialogueRuntime, WalksLinesRunsMutationsAndCarriesChoices) {
    ScriptPtr s = parse(CAFE);
    DialogueRuntime rt;
    Recorder rec;
    CommandObjects c{&rec};

    auto first = step(rt, s, NULL_LINE_ID, c);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "Hi!");
    EXPECT_EQ(first->character, "Rachel");
    EXPECT_EQ(first->translation_key, "Hi!");
    EXPECT_TRUE(s->has_line(first->id));
    EXPECT_TRUE(s->has_line(first->next_id));

    // This step runs the write before it evaluates the response conditions, so read("met") is
    // already true and Tea is offered.
    auto question = step(rt, s, first->next_id, c);
    ASSERT_TRUE(question);
    EXPECT_EQ(rec.calls, (QStringList{"write(met)", "read(met)", "read(never)"}));
    EXPECT_EQ(question->text, "Coffee or tea?");
    ASSERT_EQ(question->responses.size(), 2);  // the water response's condition is false
    EXPECT_EQ(question->responses[0].character, "Player");
    EXPECT_EQ(question->responses[1].text, "Tea.");
    EXPECT_EQ(question->responses[1].character, "");

    // Advancing past the question offers the same choice again, without text.
    auto carrier = step(rt, s, question->next_id, c);
    ASSERT_TRUE(carrier);
    EXPECT_TRUE(carrier->text.isEmpty());
    EXPECT_EQ(carrier->responses.size(), 2);
    EXPECT_EQ(carrier->responses[0].id, question->responses[0].id);
    EXPECT_TRUE(s->has_line(carrier->id));
    // The carrier's id is enough to find the choice again, without advancing from the question.
    EXPECT_EQ(rt.line_at(s, carrier->id, c)->responses.size(), 2);

    auto coffee = step(rt, s, question->responses[0].next_id, c);
    EXPECT_EQ(coffee->text, "Strong, then.");
    EXPECT_EQ(step(rt, s, coffee->next_id, c)->text, "Enjoy.");
    // A response without a body goes on after its group.
    EXPECT_EQ(step(rt, s, question->responses[1].next_id, c)->text, "Enjoy.");

    // Enjoy is the last line, so its next_id is the end marker, which the script does not hold as
    // a line and from which a step gives no record.
    auto last = step(rt, s, question->responses[1].next_id, c);
    EXPECT_EQ(last->next_id, END_LINE_ID);
    EXPECT_FALSE(s->has_line(END_LINE_ID));
    EXPECT_FALSE(step(rt, s, END_LINE_ID, c, Mode::SKIP_MUTATIONS));
}

TEST(DialogueRuntime, LineAtAndResponseAt) {
    ScriptPtr s = parse(CAFE);
    DialogueRuntime rt;
    Recorder rec;
    CommandObjects c{&rec};
    auto first = rt.line_at(s, NULL_LINE_ID, c);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "Hi!");
    EXPECT_TRUE(rec.calls.isEmpty());  // line_at runs no mutation

    auto question = step(rt, s, first->next_id, c);
    const ResponseRecord& coffee = question->responses[0];
    auto as_line = rt.line_at(s, coffee.id, c);
    ASSERT_TRUE(as_line);
    EXPECT_TRUE(as_line->text.isEmpty());
    EXPECT_TRUE(as_line->responses.isEmpty());
    // A response looked up as a line is an empty record that leads on to where the response leads,
    // so stepping from it enters the body.
    EXPECT_EQ(as_line->next_id, coffee.next_id);

    auto r = rt.response_at(s, coffee.id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "Coffee.");
    EXPECT_EQ(r->character, "Player");
    // A response whose condition is false is still found by its id.
    const QString water_id = s->nodes()[s->place(question->next_id)->node].responses[2].id;
    // The index 2 above counts the node's own three responses; the record in question holds just
    // the two whose conditions passed.
    EXPECT_EQ(rt.response_at(s, water_id)->text, "Water.");
    EXPECT_FALSE(rt.response_at(s, first->id));
    EXPECT_FALSE(rt.line_at(s, QStringLiteral("nope"), c));
    EXPECT_FALSE(rt.line_at(s, END_LINE_ID, c));
}

TEST(DialogueRuntime, SkipModeRunsNoMutationButEvaluatesConditionsAndRaisesNoEvent) {
    ScriptPtr s = parse(QStringLiteral("do write(\"x\", 1)\nif read(\"x\") == 1:\n    A: yes\nelse:\n    A: no\n"));
    DialogueRuntime rt;
    Recorder rec;
    rec.vars.insert("x", 1);
    QSignalSpy ended(&rt, &DialogueRuntime::dialogue_ended);
    auto line = step(rt, s, NULL_LINE_ID, {&rec}, Mode::SKIP_MUTATIONS);
    EXPECT_EQ(line->text, "yes");
    // The skipped write would have set the same 1, so the text "yes" cannot show whether it ran.
    // The calls can.
    EXPECT_EQ(rec.calls, QStringList{"read(x)"});
    EXPECT_FALSE(step(rt, s, line->next_id, {&rec}, Mode::SKIP_MUTATIONS));
    // Gives a queued signal the chance to arrive; without this the count would be 0 even if the
    // runtime had raised one.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.count(), 0);
}

TEST(DialogueRuntime, DialogueEndedArrivesAfterTheCallReturned) {
    ScriptPtr s = parse(QStringLiteral("A: only\n"));
    DialogueRuntime rt;
    QSignalSpy ended(&rt, &DialogueRuntime::dialogue_ended);
    auto line = step(rt, s, NULL_LINE_ID, {});
    EXPECT_FALSE(step(rt, s, line->next_id, {}));
    // The signal is delivered by the event loop, so a slot cannot run while the caller is still
    // inside next_line.
    EXPECT_EQ(ended.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).value<ScriptPtr>(), s);
}

TEST(DialogueRuntime, WaitsForACommandThatFinishesLater) {
    ScriptPtr s = parse(QStringLiteral("A: before\ndo wait()\ndo note()\nA: after\n"));
    DialogueRuntime rt;
    Recorder rec;
    auto first = step(rt, s, NULL_LINE_ID, {&rec});
    std::optional<LineRecord> got;
    bool called = false;
    rt.next_line(s, first->next_id, {&rec}, Mode::RUN_MUTATIONS, [&](std::optional<LineRecord> r) {
        got = std::move(r);
        called = true;
    });
    // next_line has returned while wait is open, and neither note nor the line after it has been
    // reached.
    EXPECT_FALSE(called);
    EXPECT_EQ(rec.calls, QStringList{"wait()"});
    ASSERT_TRUE(rec.waiting);
    // The walk resumes inside finish(): note runs and the callback gets its line before finish()
    // returns, with no event loop needed.
    rec.waiting->finish();
    ASSERT_TRUE(called);
    EXPECT_EQ(rec.calls, (QStringList{"wait()", "note()"}));
    EXPECT_EQ(got->text, "after");
}

TEST(DialogueRuntime, FirstCommandObjectWithTheNameAnswers) {
    ScriptPtr s = parse(QStringLiteral("if read(\"k\") == \"first\":\n    A: first answered\n"));
    DialogueRuntime rt;
    Recorder a, b;
    a.vars.insert("k", "first");
    b.vars.insert("k", "second");
    EXPECT_EQ(step(rt, s, NULL_LINE_ID, {&a, &b})->text, "first answered");
    EXPECT_TRUE(b.calls.isEmpty());
}

TEST(DialogueRuntime, RunTimeCommandErrorsAreLoggedWithFileAndLineAndGiveNull) {
    LogLines log;
    ScriptPtr s = parse(
        QStringLiteral("A: one\ndo missing(1)\ndo write(\"only one\")\nif read(\"a\", \"b\") == null:\n    A: two\n"));
    DialogueRuntime rt;
    Recorder rec;
    auto first = step(rt, s, NULL_LINE_ID, {&rec});
    EXPECT_EQ(step(rt, s, first->next_id, {&rec})->text, "two");
    // Each bad command is logged and the walk goes on. The failed read counts as null, so the
    // condition holds and "two" is shown.
    EXPECT_EQ(log.lines, (QStringList{"ERROR: t.dialogue:2: unknown command missing",
                                      "ERROR: t.dialogue:3: write takes 2 argument(s), not 1",
                                      "ERROR: t.dialogue:4: read takes 1 argument(s), not 2"}));
    EXPECT_TRUE(rec.calls.isEmpty());
}

TEST(DialogueRuntime, LoopWithoutLinesStops) {
    LogLines log;
    ScriptPtr s = parse_script(QStringLiteral("section a\ngoto a\n"), "loop.dialogue");
    DialogueRuntime rt;
    EXPECT_FALSE(step(rt, s, NULL_LINE_ID, {}));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("loop"));
}

TEST(DialogueRuntime, TranslatesTextsButNotMediaAndFallsBackToTheSource) {
    ScriptPtr s = parse(QStringLiteral("A: Hello\nA: Bye [key=bye_key]\nA: img: \"asset://x.jpg\"\n- Sure\nA: end\n"));
    DialogueRuntime rt;
    QStringList asked;
    rt.set_translator([&](const QString& key, const QString&) {
        asked << key;
        // Returning the key itself means "no translation". For "Bye" the runtime gets "bye_key"
        // back and shows the source text instead of the key.
        return key == u"Hello" ? QStringLiteral("Hallo") : key;
    });
    auto hello = step(rt, s, NULL_LINE_ID, {});
    EXPECT_EQ(hello->text, "Hallo");
    auto bye = step(rt, s, hello->next_id, {});
    EXPECT_EQ(bye->text, "Bye");  // an untranslated explicit key shows the source text
    EXPECT_EQ(bye->translation_key, "bye_key");
    auto media = step(rt, s, bye->next_id, {});
    EXPECT_EQ(media->text, "img: \"asset://x.jpg\"");
    // The picture's text is not asked for, but the response attached to it is.
    EXPECT_EQ(asked, (QStringList{"Hello", "bye_key", "Sure"}));
}

TEST(DialogueRuntime, ShowsAtMostSixResponses) {
    QString src = QStringLiteral("A: Pick one\n");
    for (int i = 1; i <= 8; ++i)
        src += QStringLiteral("- Option %1\n    A: took %1\n").arg(i);
    // Eight options are written and six arrive. parse_script is used because parse would turn a
    // warning into a failure.
    ScriptPtr s = parse_script(src, "t");
    DialogueRuntime rt;
    EXPECT_EQ(step(rt, s, NULL_LINE_ID, {})->responses.size(), 6);
}

TEST(DialogueRuntime, TagsAndBlockUntil) {
    ScriptPtr s = parse(QStringLiteral("A: wait for it [block-until=cathryn.met_at_cafe]\n"));
    DialogueRuntime rt;
    auto line = step(rt, s, NULL_LINE_ID, {});
    EXPECT_EQ(line->text, "wait for it");
    EXPECT_EQ(line->tag_value("block-until"), "cathryn.met_at_cafe");
    EXPECT_EQ(line->tag_value("other"), "");
}

TEST(DialogueRuntime, AWaitThatOutlivesItsRuntimeNeverAnswers) {
    ScriptPtr s = parse(QStringLiteral("do wait()\nA: after\n"));
    Recorder rec;
    bool called = false;
    {
        DialogueRuntime rt;
        rt.next_line(s, NULL_LINE_ID, {&rec}, Mode::RUN_MUTATIONS, [&](std::optional<LineRecord>) { called = true; });
    }
    ASSERT_TRUE(rec.waiting);
    // The pending command outlives the runtime through the shared pointer, so finishing it must
    // neither touch the destroyed runtime nor call the callback.
    rec.waiting->finish();
    EXPECT_FALSE(called);
}
