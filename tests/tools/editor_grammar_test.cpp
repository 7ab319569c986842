/*
 * Loads the TextMate grammar as plain JSON and checks that its regular expressions compile and
 * give sample lines the expected scopes. One helper parses the file, and a recursive one flattens
 * it into a list of expressions and a table from scope name to rule; the test then looks up each
 * sample's scope in that table. Rules are tried one by one on the whole line, without the nesting
 * and precedence an editor applies, so a sample shows that some rule can colour the text, not
 * which rule wins in an editor.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// The TextMate grammar writers install in their editors. Editors read its
// regular expressions with Oniguruma; PCRE2 reads the same features used here.
namespace {

// If the file is absent or not valid JSON, the failure is recorded and an empty object comes back,
// so the scope name check in the test fails as well instead of passing on nothing.
QJsonObject grammar() {
    QFile f(QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../docs/editors/zel-dialogue.tmLanguage.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

struct Rule {
    QString regex;
    int group = 0;  // the capture that carries the scope, 0 for the whole match
};

// Every regular expression of the grammar and the scopes its captures give.
void collect(const QJsonValue& value, QList<QString>* regexes, QMultiHash<QString, Rule>* scopes) {
    // Arrays and objects are followed to any depth; a plain string or number ends the recursion at
    // the object check below.
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray())
            collect(v, regexes, scopes);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject o = value.toObject();
    for (const char* key : {"match", "begin", "end"}) {
        if (!o.contains(key))
            continue;
        const QString regex = o.value(key).toString();
        regexes->append(regex);
        // The name of a match rule applies to the whole match, hence group 0. With begin and end
        // it applies to the region they enclose, which neither expression matches alone, so it is
        // not recorded.
        if (o.contains("name") && QString(key) == "match")
            scopes->insert(o.value("name").toString(), {regex, 0});
        const char* captures = QString(key) == "begin" ? "beginCaptures"
                               : QString(key) == "end" ? "endCaptures"
                                                       : "captures";
        // A rule without captures reads as an empty object here, and the loop adds nothing.
        const QJsonObject caps = o.value(captures).toObject();
        // Capture keys are group numbers written as text, so the key "1" becomes group 1.
        for (auto it = caps.begin(); it != caps.end(); ++it)
            scopes->insert(it.value().toObject().value("name").toString(), {regex, it.key().toInt()});
    }
    // Each member is visited whatever its key, so rules nested under patterns, a repository or
    // captures are all found.
    for (auto it = o.begin(); it != o.end(); ++it)
        collect(it.value(), regexes, scopes);
}

}  // namespace

TEST(EditorGrammar, EveryPatternCompilesAndColoursTheLanguage) {
    const QJsonObject g = grammar();
    EXPECT_EQ(g.value("scopeName"), "source.zel-dialogue");
    EXPECT_EQ(g.value("fileTypes").toArray(), QJsonArray{"dialogue"});
    QList<QString> regexes;
    QMultiHash<QString, Rule> scopes;
    collect(g, &regexes, &scopes);
    for (const QString& regex : regexes) {
        const QRegularExpression re(regex);
        EXPECT_TRUE(re.isValid()) << regex.toStdString() << ": " << re.errorString().toStdString();
    }

    const struct {
        const char* line;
        const char* scope;
        const char* text;
    } cases[] = {
        {"# a comment", "comment.line.number-sign.zel-dialogue", "# a comment"},
        {"section cafe_visit", "entity.name.section.zel-dialogue", "cafe_visit"},
        {"    goto cafe", "keyword.control.goto.zel-dialogue", "goto"},
        {"end", "keyword.control.end.zel-dialogue", "end"},
        {"elif read(\"x\") > 2:", "keyword.control.conditional.zel-dialogue", "elif"},
        {"else:", "keyword.control.conditional.zel-dialogue", "else"},
        {"do write(\"met\", true)", "keyword.other.do.zel-dialogue", "do"},
        {"do write(\"met\", true)", "support.function.command.zel-dialogue", "write"},
        {"do write(\"met\", true)", "constant.language.zel-dialogue", "true"},
        {"do write(\"n\", 2.5)", "constant.numeric.zel-dialogue", "2.5"},
        {"if not read(\"a\") and read(\"b\"):", "keyword.operator.logical.zel-dialogue", "not"},
        {"Rachel's Bull: Woof.", "entity.name.tag.speaker.zel-dialogue", "Rachel's Bull"},
        {"Rachel: img: \"asset://assets/images/x.jpg\"", "support.type.media.zel-dialogue", "img"},
        {"Rachel: video-no-unlock: asset://assets/video/x.ogv", "support.type.media.zel-dialogue", "video-no-unlock"},
        {"Rachel: Hi. [block-until=cathryn.met_at_cafe]", "entity.other.attribute-name.tag.zel-dialogue",
         "block-until"},
        {"Rachel: Hi. [key=k] [id=a.b]", "string.unquoted.tag-value.zel-dialogue", "a.b"},
        {"Rachel: A bracket \\[sic]", "constant.character.escape.zel-dialogue", "\\["},
        // \G rules continue where the rule around them began: here after "- ".
        {"[if read(\"x\")] Player: Sure.", "keyword.control.conditional.zel-dialogue", "if"},
        {"- [if read(\"x\")] Player: Sure.", "punctuation.definition.list.begin.zel-dialogue", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        bool found = false;
        const QString line = QString::fromUtf8(c.line);
        // Rules may share a scope, so one that fits is enough. A scope absent from the grammar
        // gives an empty list and leaves found false.
        for (const Rule& rule : scopes.values(c.scope)) {
            const QRegularExpression re(rule.regex);
            // A scope can occur more than once in a line: with [key=k] [id=a.b] the first tag
            // value is k, and the search has to go on to reach a.b.
            for (auto m = re.globalMatch(line); m.hasNext();)
                if (m.next().captured(rule.group) == QString::fromUtf8(c.text))
                    found = true;
        }
        EXPECT_TRUE(found) << "no rule gives " << c.scope << " to " << c.text;
    }
}
