#pragma once

#include <QStringList>

#include <optional>

// The few Android services the game asks for. Each one is a single call that
// does the right thing on every system, so callers need no #ifdefs.
namespace platform::android {

// On Android asks for every dangerous permission the app declares and then for
// each of `permissions` in turn, without waiting for the player's answers, and
// returns the permissions granted at that moment. Elsewhere asks nothing and
// returns no list.
std::optional<QStringList> request_permissions(const QStringList& permissions);

// On Android switches the window to windowed and at once back to exclusive
// full screen, which hides the system navigation bar again. Elsewhere nothing.
void hide_navigation_bar();

}  // namespace platform::android
