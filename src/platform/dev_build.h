#pragma once

#include <QString>

#include <functional>

namespace platform {

// On in Debug builds (ZEL_DEV_BUILD) or with --dev. Developer builds list
// dev-only chats, log "DEV: " lines and stop at broken invariants.
bool is_dev_build();
void set_dev_build(bool on);

// Stops a developer build with `text` when `condition` is false. Release builds
// carry on silently: the caller has already logged what went wrong.
void dev_assert(bool condition, const QString& text);

// Replaces the stop with another reaction (tests record the text); an empty
// function restores the stop. Returns the previous handler.
using DevAssertHandler = std::function<void(const QString&)>;
DevAssertHandler set_dev_assert_handler(DevAssertHandler handler);

}  // namespace platform
