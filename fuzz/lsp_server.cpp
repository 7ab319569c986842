// An editor's messages reach the language server as a byte stream, cut
// anywhere. Any bytes must be framed, answered and published without a
// crash, a hang or a sanitizer report, every answer must be one JSON object
// naming the protocol, and no request may go unanswered.
// The first byte picks how the stream is cut (1 to 128 bytes a read) and, by
// its high bit, whether an `initialize` is sent first, so that short inputs
// reach the requests on documents. Documents under
// /tmp/zel-lsp-fuzz/assets/dialogue/ see a small story written there.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "zel-dialogue/lsp/framing.h"
#include "zel-dialogue/lsp/server.h"

namespace {

void write_story() {
    const QString dir = QStringLiteral("/tmp/zel-lsp-fuzz/assets/dialogue/");
    QDir().mkpath(dir);
    const QList<QPair<QString, QByteArray>> files{
        {"cathryn_chapter_1.dialogue",
         "Cathryn: Hi.\ndo register_marker(\"met_at_cafe\")\ndo write(\"mood\", 1)\n"
         "do jump_chapter(\"asset://assets/dialogue/cathryn_later.dialogue\")\n"},
        {"cathryn_later.dialogue", "Cathryn: Later.\ndo write_global(\"seen\", true)\n"},
    };
    for (const auto& [name, text] : files) {
        QFile f(dir + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "lsp_server";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const bool story = (write_story(), true);
    (void)story;
    if (size == 0)
        return 0;
    const qsizetype run = (data[0] & 0x7f) + 1;
    const bool initialize = data[0] & 0x80;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype total = static_cast<qsizetype>(size) - 1;

    int answers = 0;
    dialogue_tool::lsp::LanguageServer server([&](const QByteArray& body) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject() ||
            doc.object().value("jsonrpc").toString() != u"2.0")
            __builtin_trap();
        if (doc.object().contains("id"))
            ++answers;
    });
    // A request is answered once, a notification never.
    auto handle = [&](const QByteArray& body) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        const QJsonObject o = doc.object();
        const QJsonValue id = o.value("id");
        const bool has_method =
            doc.isObject() && o.value("method").isString() && o.value("method").toString() != u"exit";
        const bool request = has_method && (id.isString() || id.isDouble());
        const bool notification = has_method && !o.contains("id");
        const bool exited = server.exited();
        answers = 0;
        server.handle(body);
        if (!exited && ((request && answers != 1) || (notification && answers != 0)))
            __builtin_trap();
    };
    if (initialize)
        handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
    dialogue_tool::lsp::MessageReader reader;
    for (qsizetype at = 0; at < total && !server.exited(); at += run) {
        reader.feed(bytes + at, std::min(run, total - at));
        while (auto frame = reader.next()) {
            if (frame->kind == dialogue_tool::lsp::MessageReader::Frame::Kind::Body) {
                handle(frame->body);
            } else {
                server.refuse(frame->problem);
            }
            if (server.exited())
                break;
        }
        if (server.has_pending())
            server.publish_pending();
    }
    return 0;
}
