#include "core/dialogue_setup.h"

#include "dialogue/log_sink.h"
#include "platform/log.h"

namespace core::dialogue_setup {

void install() {
    dialogue::set_log_sink([](const QString& line) { platform::log::err(line); });
}

}  // namespace core::dialogue_setup
