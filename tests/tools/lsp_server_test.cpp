/*
 * Drives the language server by direct calls, without pipes, and tests the stream framing and the
 * command help beside it. A client wrapper passes JSON bodies to the server and collects what
 * comes back through a callback in one list, which is then searched for answers and diagnostics.
 * Pending diagnostics are published by an explicit call, so no test waits on a clock. A normal
 * session runs initialize, open, requests, shutdown, exit; the tests of bad input leave that order
 * to check the errors.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/chat_app/command_table.h"
#include "lsp_story.h"
#include "tool_runner.h"
#include "zel-dialogue/lsp/command_docs.h"
#include "zel-dialogue/lsp/framing.h"
#include "zel-dialogue/lsp/server.h"

namespace {

using dialogue_tool::lsp::LanguageServer;
using dialogue_tool::lsp::MessageReader;
using test::lsp_position;

// An editor talking to the server in process: what it sent back, message by
// message.
class Client {
public:
    // The callback holds this object's address, so a Client has to stay where it was made.
    Client() : server([this](const QByteArray& body) { received.append(QJsonDocument::fromJson(body).object()); }) {}

    // Const, so that answers read as request(...)["result"]["items"].
    const QJsonObject request(const QString& method, const QJsonObject& params = {}) {
        // Numbers are not reused, so an answer left over from an earlier request can't match.
        const int id = ++_id;
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
        // The server answers within handle(), so the reply must be in the list by now. A message
        // with a method is not an answer, even if its id is the same.
        for (const QJsonObject& m : std::as_const(received))
            if (m.value("id") == id && !m.contains("method"))
                return m;
        ADD_FAILURE() << "no answer to " << method.toStdString();
        return {};
    }
    void notify(const QString& method, const QJsonObject& params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    void send(const QJsonObject& message) { server.handle(QJsonDocument(message).toJson(QJsonDocument::Compact)); }
    void initialize() {
        const QJsonObject answer = request("initialize", {{"capabilities", QJsonObject()}});
        ASSERT_TRUE(answer.value("result").toObject().contains("capabilities"));
        notify("initialized", {});
    }
    void open(const QString& uri, const QString& text) {
        notify("textDocument/didOpen",
               {{"textDocument",
                 QJsonObject{{"uri", uri}, {"languageId", "zel-dialogue"}, {"version", 1}, {"text", text}}}});
    }
    // The diagnostics published for `uri` once the editor went quiet.
    QJsonArray diagnostics(const QString& uri) {
        // Only what this call publishes may count. Anything a test still needs from `received` has
        // to be read before.
        received.clear();
        server.publish_pending();
        QJsonArray found;
        bool published = false;
        for (const QJsonObject& m : std::as_const(received))
            if (m.value("method").toString() == u"textDocument/publishDiagnostics" &&
                m.value("params").toObject().value("uri") == uri) {
                // If a document is published more than once the last list holds, as in an editor,
                // where each list replaces the one before.
                found = m.value("params").toObject().value("diagnostics").toArray();
                published = true;
            }
        // A document without findings must still publish an empty list; unchecked, silence would
        // look the same.
        EXPECT_TRUE(published) << uri.toStdString();
        return found;
    }
    QJsonObject at(const QString& uri, int line, int character) const {
        return {{"textDocument", QJsonObject{{"uri", uri}}}, {"position", lsp_position(line, character)}};
    }

    // Declared before `server`, so it is made earlier and destroyed later than the object whose
    // callback appends to it.
    QList<QJsonObject> received;
    LanguageServer server;

private:
    int _id = 0;
};

QStringList labels(const QJsonObject& completion) {
    QStringList out;
    for (const QJsonValue& item : completion.value("result").toObject().value("items").toArray())
        out.append(item.toObject().value("label").toString());
    return out;
}

// Gives each finding as `LINE CODE`, the line counted from zero: `6 unknown-marker` is on the
// seventh line of the text.
QStringList codes(const QJsonArray& diagnostics) {
    QStringList out;
    for (const QJsonValue& d : diagnostics)
        out.append(QStringLiteral("%1 %2").arg(d["range"]["start"]["line"].toInt()).arg(d["code"].toString()));
    return out;
}

}  // namespace

// A writer's session: the findings follow the text in the editor (and the
// other open chapters of the story), and the requests answer from it.
TEST(LspServer, ServesASessionFromTheEditorsText) {
    const test::LspStory story;
    const QString rachel = story.uri("rachel_chapter_1.dialogue");
    Client client;
    client.initialize();
    client.open(rachel, test::RACHEL_BUFFER);
    // The saved file is clean: what is found is the buffer's mistake.
    const QJsonArray found = client.diagnostics(rachel);
    ASSERT_EQ(codes(found), QStringList{"6 unknown-marker"});
    // The protocol's number for a warning; an error would be 1.
    EXPECT_EQ(found[0]["severity"].toInt(), 2);
    EXPECT_EQ(found[0]["message"].toString(),
              "no script of cathryn registers the marker met_at_caffe (did you mean met_at_cafe?)");
    EXPECT_EQ(found[0]["range"]["start"]["character"].toInt(), 0);

    // Cathryn's chapter, open and unsaved, registers the marker: Rachel's
    // findings follow without Rachel's text changing.
    const QString later = story.uri("cathryn_later.dialogue");
    client.open(later, "Cathryn: Later.\ndo register_marker(\"met_at_caffe\")\n");
    EXPECT_EQ(codes(client.diagnostics(rachel)), QStringList{});
    // Closing takes the unsaved text out of the story, and with it the only place that registers
    // the misspelt marker.
    client.notify("textDocument/didClose", {{"textDocument", QJsonObject{{"uri", later}}}});
    EXPECT_EQ(codes(client.diagnostics(rachel)), QStringList{"6 unknown-marker"});

    // An edit of a few characters, then a mistake typed in.
    client.notify(
        "textDocument/didChange",
        {{"textDocument", QJsonObject{{"uri", rachel}, {"version", 2}}},
         {"contentChanges",
          QJsonArray{QJsonObject{{"range", QJsonObject{{"start", lsp_position(6, 41)}, {"end", lsp_position(6, 46)}}},
                                 {"text", "cafe"}},
                     QJsonObject{{"range", QJsonObject{{"start", lsp_position(1, 3)}, {"end", lsp_position(1, 3)}}},
                                 {"text", "re"}}}}});
    // With the write gone, the read it fed is of a variable nothing writes.
    EXPECT_EQ(codes(client.diagnostics(rachel)), (QStringList{"1 unknown-command", "2 unwritten-variable"}));
    client.notify("textDocument/didChange",
                  {{"textDocument", QJsonObject{{"uri", rachel}, {"version", 3}}},
                   {"contentChanges", QJsonArray{QJsonObject{{"text", test::RACHEL_BUFFER}}}}});
    EXPECT_EQ(codes(client.diagnostics(rachel)), QStringList{"6 unknown-marker"});

    // Targets point at a name, not at the start of its line: `section ` is 8 characters long,
    // hence 5:8, and `do register_marker("` is 20, hence 1:20. A jump to a chapter lands at 0:0.
    const struct {
        const char* what;
        int line, character;
        QString uri;
        int target_line, target_character;
    } jumps[] = {
        {"a goto to its section", 3, 9, rachel, 5, 8},
        {"a jump_chapter to its file", 4, 30, story.uri("rachel_chapter_2.dialogue"), 0, 0},
        {"a block-until marker to the line that registers it", 0, 40, story.uri("cathryn_chapter_1.dialogue"), 1, 20},
    };
    for (const auto& j : jumps) {
        SCOPED_TRACE(j.what);
        const QJsonObject target = client.request("textDocument/definition", client.at(rachel, j.line, j.character))
                                       .value("result")
                                       .toObject();
        EXPECT_EQ(target.value("uri").toString(), j.uri);
        EXPECT_EQ(target["range"]["start"].toObject(), lsp_position(j.target_line, j.target_character));
    }
    // isNull() is false for a key that is absent, so an error answer would not pass for the null
    // that means no target.
    EXPECT_TRUE(client.request("textDocument/definition", client.at(rachel, 6, 44)).value("result").isNull())
        << "a marker nobody registers leads nowhere";

    const QJsonObject hover_command = client.request("textDocument/hover", client.at(rachel, 2, 38));
    EXPECT_EQ(hover_command["result"]["contents"]["value"].toString(),
              "```\nread(name)\n```\nThe chat variable's value, null when it was never written. Takes 1 "
              "argument(s).");
    EXPECT_EQ(client.request("textDocument/hover", client.at(rachel, 2, 45))["result"]["contents"]["value"].toString(),
              "`likes_bull` is written at:\n- line 2 (`write`)");
    // A write in another script is given with its path, one in the same file by its line alone.
    EXPECT_EQ(client.request("textDocument/hover", client.at(rachel, 2, 27))["result"]["contents"]["value"].toString(),
              "`mood` is written at:\n- assets/dialogue/cathryn_chapter_1.dialogue:3 (`write`)");

    const QJsonArray symbols =
        client.request("textDocument/documentSymbol", client.at(rachel, 0, 0))["result"].toArray();
    ASSERT_EQ(symbols.size(), 1);
    EXPECT_EQ(symbols[0]["name"].toString(), "later");
    // `selectionRange` covers the name alone, while `range` runs on over the section's lines.
    EXPECT_EQ(symbols[0]["selectionRange"]["start"].toObject(), lsp_position(5, 8));
    EXPECT_EQ(symbols[0]["range"]["end"]["line"].toInt(), 8);

    // The rename is asked for at the goto and must change the section line too. The checks fix the
    // order of the edits: the section line comes first, although it stands below the goto.
    QJsonObject rename = client.at(rachel, 3, 9);
    rename.insert("newName", "afterwards");
    const QJsonArray edits = client.request("textDocument/rename", rename)["result"]["changes"][rachel].toArray();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]["range"]["start"].toObject(), lsp_position(5, 8));
    EXPECT_EQ(edits[1]["range"]["start"].toObject(), lsp_position(3, 9));
    EXPECT_EQ(edits[1]["newText"].toString(), "afterwards");
    // insert() overwrites the earlier name, so the same position is asked about again. A name with
    // a blank is refused with an error instead of edits.
    rename.insert("newName", "two words");
    EXPECT_EQ(client.request("textDocument/rename", rename)["error"]["code"].toInt(), -32803);

    EXPECT_TRUE(client.request("shutdown").value("result").isNull());
    client.notify("exit", {});
    // In process, exit can't end the program; the server only records that it came and which code
    // to end with.
    EXPECT_TRUE(client.server.exited());
    EXPECT_EQ(client.server.exit_code(), 0);
}

// What completion offers depends on where the cursor stands.
TEST(LspServer, CompletesWhatTheCursorStandsIn) {
    const test::LspStory story;
    const QString rachel = story.uri("rachel_chapter_1.dialogue");
    Client client;
    client.initialize();
    // Several rows stop inside a tag, a string or a name, as they do while someone types. The
    // columns below are counted on these rows: `Rachel: Hi. [block-until=` has 25 characters, so
    // column 25 is just after the equals sign. Whoever changes a row must recount its case.
    client.open(rachel,
                "Rachel: Hi. [block-until=\n"
                "Rachel: Hi. [block-until=cathryn.\n"
                "Rachel: Hi. [\n"
                "do chat_has_marker(\"cathryn\", \"\")\n"
                "do jump_chapter(\"\n"
                "do wri\n"
                "goto \n"
                "Ca\n"
                "do unlock_character(\"a\n"
                "do write(\"likes_bull\", read(\"\"))\n"
                "section later\n");
    const struct {
        const char* what;
        int line, character;
        QStringList expected;  // among the labels
        QString detail;        // of the first expected one, when given
    } cases[] = {
        {"chat names in a block-until", 0, 25, {"cathryn", "rachel", "amber"}, "chat"},
        {"the markers of the named chat", 1, 33, {"met_at_cafe", "said_bye"}, "marker of cathryn"},
        {"tags", 2, 13, {"block-until", "key", "id"}, {}},
        {"markers in chat_has_marker", 3, 31, {"met_at_cafe", "said_bye"}, {}},
        {"chapters", 4, 17, {"asset://assets/dialogue/rachel_chapter_2.dialogue"}, {}},
        {"commands with their arity", 5, 6, {"write", "read_global"}, "write(name, value), 2 argument(s)"},
        {"sections of the file", 6, 5, {"later"}, "section, line 11"},
        {"speakers of the story", 7, 2, {"Cathryn", "Rachel", "Player"}, "speaker"},
        {"chat names from the roster", 8, 22, {"amber", "alice"}, {}},
        {"variables of the chat", 9, 29, {"likes_bull"}, "chat variable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject answer = client.request("textDocument/completion", client.at(rachel, c.line, c.character));
        const QStringList got = labels(answer);
        // Other labels may be offered beside the expected ones, so a new command or chat doesn't
        // break the test.
        for (const QString& label : c.expected)
            EXPECT_TRUE(got.contains(label)) << label.toStdString() << " not in " << got.join(' ').toStdString();
        if (!c.detail.isEmpty())
            for (const QJsonValue& item : answer["result"]["items"].toArray()) {
                if (item["label"] == c.expected.first()) {
                    EXPECT_EQ(item["detail"].toString(), c.detail);
                }
            }
    }
    // The word typed so far is replaced, not added to.
    const QJsonObject partial = client.request("textDocument/completion", client.at(rachel, 5, 6));
    for (const QJsonValue& item : partial["result"]["items"].toArray()) {
        if (item["label"].toString() == u"write") {
            // `wri` starts at column 3. An edit that began at the cursor, column 6, would leave
            // `wriwrite`.
            EXPECT_EQ(item["textEdit"]["range"]["start"].toObject(), lsp_position(5, 3));
        }
    }
    EXPECT_TRUE(labels(client.request("textDocument/completion", client.at(rachel, 7, 0))).contains("section"));
}

// Bad input gets an error answer or nothing, never a crash, and the session
// goes on after it.
TEST(LspServer, AnswersBadInputWithProtocolErrors) {
    const QByteArray before_init = R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})";
    const struct {
        const char* what;
        // Goes to handle() as it stands, since Client::send() starts from a JSON object and could
        // not produce malformed text.
        QByteArray body;
        bool initialized;
        int code;  // 0: no answer at all
    } cases[] = {
        {"a request before initialize", before_init, false, -32002},
        {"a notification before initialize", R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{}})", false,
         0},
        {"malformed JSON", R"({"jsonrpc":"2.0","id":1,"method":)", true, -32700},
        {"invalid UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"a\xff\xfe\"}", true, -32700},
        {"no object", "[1,2]", true, -32600},
        {"an id that is an object", R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})", true, -32600},
        {"an unknown request", R"({"jsonrpc":"2.0","id":1,"method":"workspace/frobnicate"})", true, -32601},
        {"an unknown notification", R"({"jsonrpc":"2.0","method":"workspace/frobnicate"})", true, 0},
        {"a document never opened",
         R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///x"},"position":{"line":0,"character":0}}})",
         true, -32602},
        {"initialize twice", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})", true, -32600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Client client;
        if (c.initialized)
            client.initialize();
        // Drops the answer to initialize, so that the count below covers replies to this body
        // alone.
        client.received.clear();
        client.server.handle(c.body);
        if (c.code == 0) {
            EXPECT_TRUE(client.received.isEmpty());
        } else {
            ASSERT_EQ(client.received.size(), 1);
            EXPECT_EQ(std::as_const(client.received)[0]["error"]["code"].toInt(), c.code);
        }
        EXPECT_FALSE(client.server.exited());
        // Left out for the other cases, where shutdown too would be a request before initialize.
        if (c.initialized) {
            EXPECT_TRUE(client.request("shutdown").contains("result")) << "the session goes on";
        }
    }

    // The command takes no options: an editor's mistake is a usage error,
    // not a server waiting on input that never comes.
    const test::ToolOutcome usage = test::run_dialogue_tool({"lsp", "--port", "4000"});
    EXPECT_EQ(usage.code, 2);
    EXPECT_TRUE(usage.err.startsWith("zel-dialogue lsp:")) << usage.err.toStdString();

    // After shutdown only exit is heard; an exit without shutdown fails.
    Client client;
    client.initialize();
    client.request("shutdown");
    EXPECT_EQ(client.request("textDocument/documentSymbol")["error"]["code"].toInt(), -32600);
    Client abrupt;
    abrupt.initialize();
    abrupt.notify("exit", {});
    EXPECT_TRUE(abrupt.server.exited());
    EXPECT_EQ(abrupt.server.exit_code(), 1);
}

// A 10 MB line is refused by lint, as the game refuses it, and the requests
// on it still answer, whatever the line is made of.
TEST(LspServer, TakesTenMegabyteLines) {
    const qsizetype size = 10 * 1024 * 1024;
    // Three shapes of the same size: plain text, nesting and repeated unclosed tags. Ten million
    // open parentheses would exhaust the stack of a parser that recursed on each one. The tag has
    // 13 characters, so size / 13 copies come to about 10 MB.
    const QString lines[] = {
        "Rachel: " + QString(size, u'x'),
        "do " + QString(size, u'('),
        "Rachel: " + QString("[block-until=").repeated(size / 13),
    };
    for (const QString& line : lines) {
        SCOPED_TRACE(line.left(20).toStdString());
        Client client;
        client.initialize();
        const QString uri = "untitled:big";
        // An unfinished goto follows on the next line, yet the long line is the only finding
        // expected.
        client.open(uri, line + "\ngoto \n");
        EXPECT_EQ(codes(client.diagnostics(uri)), QStringList{"0 long-line"});
        const int end = static_cast<int>(line.size());
        // Completion must give an object even here. Hover and definition may have nothing to show,
        // so for them a result of null will do.
        EXPECT_TRUE(client.request("textDocument/completion", client.at(uri, 0, end))["result"].isObject());
        EXPECT_TRUE(client.request("textDocument/hover", client.at(uri, 0, end / 2)).contains("result"));
        EXPECT_TRUE(client.request("textDocument/definition", client.at(uri, 0, end / 2)).contains("result"));
    }
}

TEST(LspFraming, SplitsAStreamCutAnywhere) {
    // The é takes two bytes in UTF-8, so the second body has 9 characters but 10 bytes; a length
    // counted in characters would cut it short. In the stream it also has a second header, which
    // must not disturb the reading.
    const QByteArray one = R"({"a":1})", two = R"({"b":"é"})";
    const QByteArray stream = dialogue_tool::lsp::frame(one) + "Content-Type: x\r\n" + dialogue_tool::lsp::frame(two);
    MessageReader reader;
    QList<QByteArray> bodies;
    // Feeding single bytes puts a cut at every possible place: inside a header, between \r and \n,
    // and within the é.
    for (char c : stream) {
        reader.feed(&c, 1);
        while (auto f = reader.next())
            bodies.append(f->body);
    }
    EXPECT_EQ(bodies, (QList<QByteArray>{one, two}));

    // A header without a length is one bad message; the next one is read.
    MessageReader bad;
    const QByteArray after = "X-Nothing: 1\r\n\r\n" + dialogue_tool::lsp::frame(one);
    bad.feed(after.constData(), after.size());
    EXPECT_EQ(bad.next()->kind, MessageReader::Frame::Kind::BadHeader);
    EXPECT_EQ(bad.next()->body, one);

    // A body past the bound is dropped as it comes, and the next one read.
    MessageReader large;
    const QByteArray header = "Content-Length: " + QByteArray::number(MessageReader::MAX_BODY_BYTES + 10) + "\r\n\r\n";
    large.feed(header.constData(), header.size());
    // Reported as soon as the header is read, before any of the body has come.
    EXPECT_EQ(large.next()->kind, MessageReader::Frame::Kind::TooLarge);
    // Four quarters and the 10 bytes after them must add up to the announced length exactly. That
    // holds while MAX_BODY_BYTES is divisible by four; otherwise the reader would go on dropping
    // into the next message.
    const QByteArray chunk(MessageReader::MAX_BODY_BYTES / 4, 'x');
    for (int i = 0; i < 4; ++i)
        large.feed(chunk.constData(), chunk.size());
    const QByteArray rest = QByteArray(10, 'x') + dialogue_tool::lsp::frame(two);
    large.feed(rest.constData(), rest.size());
    EXPECT_EQ(large.next()->body, two);

    // A header that never ends leaves nothing to follow.
    MessageReader endless;
    // One byte over the bound with no blank line. Unlike the header without a length above, this
    // gives no place where the next message could start, so the reader stays broken.
    const QByteArray noise(MessageReader::MAX_HEADER_BYTES + 1, 'x');
    endless.feed(noise.constData(), noise.size());
    EXPECT_EQ(endless.next()->kind, MessageReader::Frame::Kind::BadHeader);
    EXPECT_TRUE(endless.broken());
}

// Every command of the game is documented for hover, with as many
// parameters as it takes at most.
TEST(LspServer, DocumentsEveryCommand) {
    const dialogue::CommandSignatures& commands = core::command_table::game_commands();
    for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const dialogue_tool::lsp::CommandDoc doc = dialogue_tool::lsp::command_doc(it.key());
        // The parenthesis is part of the match, so the text for `write_global` can't pass as that
        // of `write`.
        ASSERT_TRUE(doc.signature.startsWith(it.key() + u'(')) << doc.signature.toStdString();
        EXPECT_FALSE(doc.summary.isEmpty());
        const QString params = doc.signature.section(u'(', 1).chopped(1);
        // `write(name, value)` leaves `name, value`: one comma, two parameters. An empty list is
        // taken apart, as it would count as one. Optional parameters must be listed too, since the
        // total is held against the maximum, and a comma inside a parameter's description would
        // throw the count off.
        EXPECT_EQ(params.isEmpty() ? 0 : params.count(u',') + 1, it.value().max);
    }
}
