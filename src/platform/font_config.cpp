/*
 * Runs FcInit() once on its own thread and lets others wait for it through a shared future guarded
 * by a mutex. Without fontconfig both calls are empty.
 */
#include "platform/font_config.h"

#ifdef ZEL_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <future>
#include <mutex>
#endif

namespace platform::font_config {

#ifdef ZEL_HAS_FONTCONFIG
namespace {

struct Loading {
    std::mutex mutex;
    std::shared_future<void> done;
};

Loading& loading() {
    static Loading state;
    return state;
}

}  // namespace

void start_loading() {
    Loading& state = loading();
    const std::lock_guard lock(state.mutex);
    // A valid future means a start already happened, so a second call does nothing.
    if (!state.done.valid())
        state.done = std::async(std::launch::async, [] { FcInit(); }).share();
}

void wait_until_loaded() {
    Loading& state = loading();
    std::shared_future<void> done;
    {
        const std::lock_guard lock(state.mutex);
        // Copied so that the wait happens without holding the mutex.
        done = state.done;
    }
    if (done.valid())
        done.wait();
}
#else
void start_loading() {}
void wait_until_loaded() {}
#endif

}  // namespace platform::font_config
