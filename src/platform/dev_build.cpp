/*
 * Holds the developer switch, whose starting value the build sets, and the reaction to a failed
 * assertion. A handler that returns lets the caller carry on; without one the text is logged and
 * the process aborts.
 */
#include "platform/dev_build.h"

#include "platform/log.h"

#include <atomic>
#include <cstdlib>

namespace platform {
namespace {

#ifdef ZEL_DEV_BUILD
std::atomic<bool> dev_build{true};
#else
std::atomic<bool> dev_build{false};
#endif

// Built on first use, so it is ready even during static initialisation.
DevAssertHandler& handler() {
    static DevAssertHandler h;
    return h;
}

}  // namespace

bool is_dev_build() {
    return dev_build.load();
}

void set_dev_build(bool on) {
    dev_build.store(on);
}

void dev_assert(bool condition, const QString& text) {
    if (condition || !is_dev_build())
        return;
    if (handler()) {
        handler()(text);
        return;
    }
    log::write(log::Stream::Err, QStringLiteral("Assertion failed: ") + text);
    std::abort();
}

DevAssertHandler set_dev_assert_handler(DevAssertHandler h) {
    DevAssertHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

}  // namespace platform
