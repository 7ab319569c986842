#pragma once

#include <QString>

#include <any>

// How one screen opens another without knowing it: by route, the screen's
// scene path (ui/scene_paths.h), with the prepared object the screen shows
// (a chat to talk in, a creator's roster row) as `args`. The game's
// navigator makes the screen and makes it current at the end of the frame;
// a test puts its own in its place to see what was opened. No widgets here,
// so the services of the core can hold one.
//
// A route opened with args it cannot use (none, or of another type) is
// refused like an unknown route: the screen would have nothing to show.
namespace platform {

class Navigator {
public:
    virtual ~Navigator() = default;

    // Opens the screen of `route` with `args` at the end of the frame. False,
    // logged, and nothing changes for a route without a screen.
    virtual bool open(const QString& route, const std::any& args = {}) = 0;

protected:
    // What every navigator says of a route it cannot open; false.
    static bool refuse(const QString& route);
};

// Knows no route: what services answer until the program gives them its
// navigator, and in a test that opens nothing.
class NoRoutes final : public Navigator {
public:
    bool open(const QString& route, const std::any& args = {}) override;
};

}  // namespace platform
