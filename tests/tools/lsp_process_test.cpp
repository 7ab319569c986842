/*
 * Starts the built program as a child process and speaks the language server protocol to it over
 * standard input and output. A small wrapper owns the process, frames what is sent and puts
 * messages back together from the pieces the pipe delivers. One test goes through a whole session
 * from initialize to exit; the other breaks the connection in three ways and checks the exit code.
 * The waits have time limits, so a server that hangs fails the test instead of blocking it.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "lsp_story.h"
#include "zel-dialogue/lsp/framing.h"

// The real program over pipes, as an editor starts it.
namespace {

using test::lsp_position;

class ServerProcess {
public:
    // `reader_gone`: its output goes to a reader that stops after one byte,
    // and standard error gets the server's exit code.
    explicit ServerProcess(bool reader_gone = false) {
        // Read when the process starts, so it must be set before either branch below.
        process.setProcessEnvironment(test::lsp_environment());
        // This needs bash, as plain sh has no PIPESTATUS. Its element 0 is the exit code of the
        // server, where $? would give that of head.
        if (reader_gone)
            process.start(
                QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("'%1' lsp | head -c 1 >/dev/null; echo ${PIPESTATUS[0]} >&2")
                                           .arg(QStringLiteral(ZEL_DIALOGUE_BINARY))});
        else
            process.start(QStringLiteral(ZEL_DIALOGUE_BINARY), {QStringLiteral("lsp")});
        // With `reader_gone` this shows only that bash started.
        EXPECT_TRUE(process.waitForStarted(10000));
    }
    ~ServerProcess() {
        // A failed ASSERT leaves a test early with the server still running, so it is killed and
        // waited for here.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void send(const QJsonObject& message) {
        // QProcess buffers the bytes. No event loop runs here, so they go out during a later
        // waitFor call.
        process.write(dialogue_tool::lsp::frame(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void request(int id, const QString& method, const QJsonObject& params = {}) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    void notify(const QString& method, const QJsonObject& params = {}) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    // The next message the server writes, waiting for it at most 20 s;
    // const, so that it reads as next()["result"]["items"].
    const QJsonObject next() {
        while (true) {
            // One read may bring several messages or part of one, so complete ones are handed out
            // before waiting for more.
            while (auto f = reader.next())
                return QJsonDocument::fromJson(f->body).object();
            // Also false when the process has ended. The empty object returned then makes the
            // search by id or method stop too.
            if (!process.waitForReadyRead(20000)) {
                ADD_FAILURE() << "the server said nothing more";
                return {};
            }
            const QByteArray bytes = process.readAllStandardOutput();
            reader.feed(bytes.constData(), bytes.size());
        }
    }
    // The next message that answers `id` or calls `method`.
    const QJsonObject next(const QJsonValue& id, const QString& method = {}) {
        // Messages that don't match are dropped, so callers must ask in the order the server
        // writes.
        for (int i = 0; i < 100; ++i) {
            const QJsonObject m = next();
            if (m.isEmpty())
                return m;
            // With a method given the id is ignored; notifications carry none, and callers pass
            // {}.
            if ((!method.isEmpty() && m.value("method").toString() == method) ||
                (method.isEmpty() && m.value("id") == id))
                return m;
        }
        return {};
    }

    QProcess process;
    dialogue_tool::lsp::MessageReader reader;
};

QJsonObject at(const QString& uri, int line, int character) {
    return {{"textDocument", QJsonObject{{"uri", uri}}}, {"position", lsp_position(line, character)}};
}

}  // namespace

TEST(LspProcess, ServesASessionOverPipes) {
    const test::LspStory story;
    const QString rachel = story.uri("rachel_chapter_1.dialogue");
    ServerProcess server;
    server.request(1, "initialize", {{"processId", QJsonValue::Null}, {"capabilities", QJsonObject()}});
    // 2 means incremental sync, which the edit by range further down relies on.
    EXPECT_EQ(server.next(1)["result"]["capabilities"]["textDocumentSync"]["change"].toInt(), 2);
    server.notify("initialized");
    server.notify("textDocument/didOpen", {{"textDocument", QJsonObject{{"uri", rachel},
                                                                        {"languageId", "zel-dialogue"},
                                                                        {"version", 1},
                                                                        {"text", test::RACHEL_BUFFER}}}});
    const QJsonObject published = server.next({}, "textDocument/publishDiagnostics");
    ASSERT_EQ(published["params"]["diagnostics"].toArray().size(), 1);
    EXPECT_EQ(published["params"]["diagnostics"][0]["code"].toString(), "unknown-marker");
    EXPECT_EQ(published["params"]["diagnostics"][0]["range"]["start"]["line"].toInt(), 6);

    // The end column is exclusive: 41 to 46 takes out five characters and puts in four, which
    // leaves a marker that is registered.
    server.notify(
        "textDocument/didChange",
        {{"textDocument", QJsonObject{{"uri", rachel}, {"version", 2}}},
         {"contentChanges",
          QJsonArray{QJsonObject{{"range", QJsonObject{{"start", lsp_position(6, 41)}, {"end", lsp_position(6, 46)}}},
                                 {"text", "cafe"}}}}});
    const QJsonObject fixed = server.next({}, "textDocument/publishDiagnostics");
    // The version ties the empty list to the edit rather than to the text as opened.
    EXPECT_EQ(fixed["params"]["version"].toInt(), 2);
    EXPECT_TRUE(fixed["params"]["diagnostics"].toArray().isEmpty());

    server.request(2, "textDocument/definition", at(rachel, 6, 40));
    const QJsonObject definition = server.next(2);
    EXPECT_EQ(definition["result"]["uri"].toString(), story.uri("cathryn_chapter_1.dialogue"));
    EXPECT_EQ(definition["result"]["range"]["start"].toObject(), lsp_position(1, 20));
    server.request(3, "textDocument/completion", at(rachel, 3, 9));
    EXPECT_EQ(server.next(3)["result"]["items"][0]["label"].toString(), "later");
    server.request(4, "shutdown");
    EXPECT_TRUE(server.next(4).contains("result"));
    server.notify("exit");
    ASSERT_TRUE(server.process.waitForFinished(10000));
    EXPECT_EQ(server.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process.exitCode(), 0);
}

// An editor that goes away, or talks nonsense, ends the server: it neither
// hangs nor crashes.
TEST(LspProcess, EndsCleanlyWhenTheEditorGoesAway) {
    const struct {
        const char* what;
        std::function<void(ServerProcess&)> act;
    } cases[] = {
        {"input closed after initialize",
         [](ServerProcess& s) {
             s.request(1, "initialize");
             // Waiting for the answer makes sure that the session is running when its input ends.
             s.next(1);
             s.process.closeWriteChannel();
         }},
        {"a header that never ends", [](ServerProcess& s) { s.process.write(QByteArray(64 * 1024, 'x')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProcess server;
        c.act(server);
        ASSERT_TRUE(server.process.waitForFinished(20000));
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        EXPECT_EQ(server.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.process.exitCode(), 1) << "no shutdown came first";
    }

    // The editor stops reading while the server answers: the writes fail
    // and the server ends with an error, not killed by the broken pipe.
    ServerProcess server(true);
    server.request(1, "initialize");
    // Until the reader is gone, the pipe may hold every answer so far: keep
    // asking until a write fails.
    QElapsedTimer waited;
    waited.start();
    int id = 2;
    // Each turn waits 20 ms, which also pushes out the buffered requests, then queues 50 more. The
    // 20 s limit ends the loop if no write ever fails.
    while (!server.process.waitForFinished(20) && waited.elapsed() < 20000)
        for (int i = 0; i < 50; ++i)
            server.request(id++, "textDocument/documentSymbol");
    ASSERT_EQ(server.process.state(), QProcess::NotRunning);
    // For a command killed by a signal bash gives 128 plus the signal's number, 141 for a broken
    // pipe on Linux, so 1 means the server ended by itself.
    EXPECT_EQ(server.process.readAllStandardError().trimmed(), "1");
}
