/*
 * Passes the dialogue runtime's messages on to the platform log, errors as errors and every other
 * level as a warning.
 */
#include "core/dialogue_setup.h"

#include "dialogue/log_sink.h"
#include "platform/log.h"

namespace core::dialogue_setup {

void install() {
    dialogue::set_log_sink([](dialogue::LogLevel level, const QString& message) {
        platform::log::write(
            level == dialogue::LogLevel::Error ? platform::log::Level::Error : platform::log::Level::Warning, message);
    });
}

}  // namespace core::dialogue_setup
