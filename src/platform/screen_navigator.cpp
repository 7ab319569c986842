/*
 * Turns a route into a screen through its registered factory and queues that screen on the scene
 * tree.
 */
#include "platform/screen_navigator.h"

#include "platform/scene_tree.h"

namespace platform {

void ScreenNavigator::add_route(const QString& route, Factory factory) {
    // An empty factory is never stored, since open() calls whatever it finds and an empty
    // std::function throws.
    if (factory)
        _routes.insert(route, std::move(factory));
    else
        _routes.remove(route);
}

bool ScreenNavigator::open(const QString& route, const std::any& args) {
    const auto found = _routes.constFind(route);
    Screen* next = found != _routes.constEnd() ? (*found)(args) : nullptr;
    if (!next)
        return refuse(route);
    _tree.change_screen(next);
    return true;
}

}  // namespace platform
