#include "platform/verbose.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> verbose{false};
}  // namespace

bool is_verbose() {
    return verbose.load();
}

void set_verbose(bool on) {
    verbose.store(on);
}

}  // namespace platform
