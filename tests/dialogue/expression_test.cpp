/*
 * Tests the expression language of dialogue scripts by wrapping each expression in a one-line
 * script that passes it to show. Valid scripts are run by a DialogueRuntime with a Probe as the
 * command object, which records the value for comparison, while a log sink collects runtime
 * errors. Scripts with syntax errors are parsed but not run, and their first diagnostic is
 * compared instead.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "dialogue/dialogue.h"
#include "dialogue/log_sink.h"
#include "dialogue/value.h"

using namespace dialogue;

namespace {

// Keeps what the script hands to show(...) and answers read(...) from a table.
struct Probe : CommandObject {
    QJsonValue shown;
    // A name that is not in this table yields a default QJsonValue, which is null; the
    // read("missing") row depends on that.
    QHash<QString, QJsonValue> vars{{"three", 3}, {"name", "Sam"}, {"flag", true}};
    bool has_command(const QString& n) const override { return n == u"show" || n == u"read"; }
    // Both commands take exactly one argument, which is what turns read(1, 2) into a logged error.
    std::optional<Arity> arity(const QString&) const override { return Arity{1, 1}; }
    CommandResult call(const QString& n, const QJsonArray& args) override {
        if (n == u"read")
            return vars.value(args.at(0).toString());
        shown = args.at(0);
        return {};
    }
};

struct Case {
    const char* expression;
    const char* expected;  // the value written back as a literal
    // Tells whether anything is logged during the run; the wording is not compared.
    bool logs_error;
};

}  // namespace

TEST(DialogueExpressions, EvaluateAsWritten) {
    // Several rows settle grouping: 2 - 3 - 4 is -5 from the left and would be 3 from the right,
    // and -read("three") + 1 is -2 because the minus binds before the plus. The operators and, or
    // and not give booleans, so false or "x" is true and not "x". Comparing different types with
    // == is quietly false, whereas < logs an error.
    const Case cases[] = {
        {"1 + 2 * 3", "7", false},
        {"(1 + 2) * 3", "9", false},
        {"10 / 4", "2.5", false},
        {"2 - 3 - 4", "-5", false},
        {"-read(\"three\") + 1", "-2", false},
        {"\"a\" + \"b\"", "\"ab\"", false},
        {"\"n=\" + 3", "\"n=3\"", false},
        {"read(\"name\") + \"!\"", "\"Sam!\"", false},
        {"[1, 2] + [3]", "[1, 2, 3]", false},
        {"[]", "[]", false},
        {"3 == 3.0", "true", false},
        {"\"3\" == 3", "false", false},
        {"[1, [2]] == [1, [2]]", "true", false},
        {"null == null", "true", false},
        {"read(\"missing\") == null", "true", false},
        {"1 != 2", "true", false},
        {"2 <= 2", "true", false},
        {"\"apple\" < \"banana\"", "true", false},
        {"not 0", "true", false},
        {"not \"\"", "true", false},
        {"not []", "true", false},
        {"not not read(\"flag\")", "true", false},
        {"true and 0", "false", false},
        {"false or \"x\"", "true", false},
        {"not true or true", "true", false},
        {"1 < 2 and 2 < 3", "true", false},
        {"'it\\'s'", "\"it's\"", false},
        {"\"tab\\there\"", "\"tab\\there\"", false},
        // Mistakes that only show when the script runs: logged, and the value is null (false for comparisons).
        {"1 / 0", "null", true},
        {"\"a\" - 1", "null", true},
        {"[1] + 2", "null", true},
        {"-\"a\"", "null", true},
        {"1 < \"a\"", "false", true},
        {"nothing(1)", "null", true},
        {"read(1, 2)", "null", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        QStringList log;
        set_log_sink([&log](LogLevel level, const QString& message) { log << log_line(level, message); });
        const ScriptPtr s = parse_script(QStringLiteral("do show(%1)\n").arg(QString::fromUtf8(c.expression)), "e");
        ASSERT_FALSE(s->has_errors()) << s->diagnostics().value(0).to_string().toStdString();
        Probe probe;
        // The preset value separates an expression that yields null from a show that was never
        // called; the default of shown is null as well and would hide the difference.
        probe.shown = QStringLiteral("not called");
        DialogueRuntime rt;
        rt.next_line(s, NULL_LINE_ID, {&probe}, Mode::RUN_MUTATIONS, nullptr);
        // The sink refers to the local log list, so it is removed before that list goes out of
        // scope at the end of the iteration.
        set_log_sink(nullptr);
        // Writing the value as source keeps types apart: the text "3" comes back with quotes, the
        // number without.
        EXPECT_EQ(value::to_source(probe.shown), QString::fromUtf8(c.expected));
        EXPECT_EQ(!log.isEmpty(), c.logs_error) << log.join('\n').toStdString();
    }
}

TEST(DialogueExpressions, SyntaxErrorsPointAtTheirColumn) {
    // Columns count from 1 and "do show(" takes eight, so an expression starts at column 9. In "1
    // == 2 == 3" the second == stands at 16. For "(1 + 2" the bracket meant for show closes the
    // inner one, and the error falls at the end of the line, also 16.
    const struct {
        const char* expression;
        int column;
        const char* code;
    } cases[] = {
        {"(1 + 2", 16, "expr"}, {"[1, 2", 14, "expr"}, {"1 +", 12, "expr"},         {"\"open", 9, "string"},
        {"x + 1", 9, "name"},   {"1 and", 14, "expr"}, {"1 == 2 == 3", 16, "expr"}, {"1 $ 2", 11, "expr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const ScriptPtr s = parse_script(QStringLiteral("do show(%1)\n").arg(QString::fromUtf8(c.expression)), "e");
        ASSERT_TRUE(s->has_errors());
        EXPECT_EQ(s->diagnostics().first().code, QString::fromUtf8(c.code));
        EXPECT_EQ(s->diagnostics().first().column, c.column);
        // A script with errors yields no nodes at all, not a partial result.
        EXPECT_TRUE(s->nodes().empty());
    }
}

TEST(DialogueExpressions, DeepNestingIsAnErrorNotACrash) {
    // Five thousand nested brackets must be stopped by a depth limit and reported as a diagnostic.
    const QString deep = QString(5000, u'(') + u'1' + QString(5000, u')');
    const ScriptPtr s = parse_script(QStringLiteral("do show(%1)\n").arg(deep), "e");
    ASSERT_TRUE(s->has_errors());
    EXPECT_EQ(s->diagnostics().first().message, "expression nested too deeply");

    // A long sum has no brackets and is refused for its length, with a message of its own.
    QStringList terms(20000, QStringLiteral("1"));
    const ScriptPtr chain = parse_script(QStringLiteral("do show(%1)\n").arg(terms.join(" + ")), "e");
    ASSERT_TRUE(chain->has_errors());
    EXPECT_EQ(chain->diagnostics().first().message, "expression too long");
}
