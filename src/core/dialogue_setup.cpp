#include "core/dialogue_setup.h"

#include <QFile>

#include "core/chat_app/command_table.h"
#include "dialogue/log_sink.h"
#include "dialogue/parser.h"
#include "platform/log.h"
#include "platform/resource_loader.h"
#include "platform/translation_server.h"

namespace dialogue_setup {

void install() {
    dialogue::set_log_sink([](const QString& line) { platform::log::err(line); });
    platform::ResourceLoader::instance().register_decoder(
        {QStringLiteral("dialogue")}, [](const QString& path, const QString& file, QSize) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return platform::Resource();
            dialogue::ParseOptions options;
            options.commands = &command_table::game_commands();
            return platform::Resource::from_object(
                dialogue::load_script(QString::fromUtf8(f.readAll()), path, options));
        });
}

void use_game_translations(dialogue::DialogueRuntime& runtime) {
    runtime.set_translator(platform::TranslationServer::instance().translate_function());
}

}  // namespace dialogue_setup
