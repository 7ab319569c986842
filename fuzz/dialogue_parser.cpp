// Any text at all must load as a script (perhaps one without lines) and any
// loaded script must answer queries, without a crash, a hang or a sanitizer
// report.
#include <QCoreApplication>

#include "dialogue/dialogue.h"
#include "dialogue/log_sink.h"

namespace {

// Answers every command with its first argument and a question with true.
struct EchoCommands : dialogue::CommandObject {
    bool has_command(const QString& name) const override { return !name.startsWith(u'x'); }
    std::optional<dialogue::Arity> arity(const QString& name) const override {
        if (name.startsWith(u'a'))
            return dialogue::Arity{1, 1};
        return std::nullopt;
    }
    dialogue::CommandResult call(const QString&, const QJsonArray& args) override {
        return args.isEmpty() ? QJsonValue(true) : args.at(0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "dialogue_parser";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static bool quiet = [] {
        dialogue::set_log_sink([](dialogue::LogLevel, const QString&) {});
        return true;
    }();
    (void)quiet;

    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const dialogue::CommandSignatures signatures{{"read", {1, 1}}, {"write", {2, 2}}};
    dialogue::ParseOptions options;
    options.commands = &signatures;
    const dialogue::ScriptPtr script = dialogue::parse_script(source, QStringLiteral("fuzz.dialogue"), options);
    for (const dialogue::Diagnostic& d : script->diagnostics())
        (void)d.to_string();

    // Walk the script the way the game does, taking the first response at
    // each choice, for a bounded number of lines.
    dialogue::DialogueRuntime runtime;
    EchoCommands echo;
    const dialogue::CommandObjects commands{&echo};
    (void)runtime.line_at(script, dialogue::NULL_LINE_ID, commands);
    QString id = dialogue::NULL_LINE_ID;
    for (int i = 0; i < 64; ++i) {
        std::optional<dialogue::LineRecord> line;
        runtime.next_line(script, id, commands, i % 2 ? dialogue::Mode::SKIP_MUTATIONS : dialogue::Mode::RUN_MUTATIONS,
                          [&line](std::optional<dialogue::LineRecord> r) { line = std::move(r); });
        if (!line)
            break;
        (void)runtime.line_at(script, line->id, commands);
        if (!line->responses.isEmpty()) {
            const dialogue::ResponseRecord& r = line->responses[i % line->responses.size()];
            (void)runtime.response_at(script, r.id);
            (void)runtime.line_at(script, r.id, commands);
            id = r.next_id;
        } else {
            id = line->next_id;
        }
    }
    QCoreApplication::processEvents();
    return 0;
}
