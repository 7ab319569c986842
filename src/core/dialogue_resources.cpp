#include "core/dialogue_resources.h"

#include <QFile>

#include "core/chat_app/command_table.h"
#include "dialogue/parser.h"
#include "platform/resource_loader.h"

namespace core::dialogue_resources {

namespace {

platform::Resource parse(const QString& path, const QString& file, QSize) {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    // Checked against the game's commands, so a misspelt one is logged at load.
    dialogue::ParseOptions options;
    options.commands = &core::command_table::game_commands();
    // Never more than the parser accepts: a huge file is refused without being read whole.
    return platform::Resource::from_object(
        dialogue::load_script_utf8(source.read(dialogue::MAX_SCRIPT_BYTES + 1), path, options));
}

}  // namespace

void register_with_loader() {
    platform::ResourceLoader::instance().register_decoder({QString::fromLatin1(SUFFIX)}, parse);
}

dialogue::ScriptPtr script_of(const platform::Resource& resource) {
    return resource.object<dialogue::DialogueScript>();
}

dialogue::ScriptPtr load_now(const QString& asset_path) {
    register_with_loader();
    return script_of(platform::ResourceLoader::instance().load_now(asset_path));
}

}  // namespace core::dialogue_resources
