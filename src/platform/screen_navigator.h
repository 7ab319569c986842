#pragma once

#include <QHash>
#include <QString>

#include <any>
#include <functional>

#include "platform/navigator.h"

// The game's navigator over its one window: each route has a factory that
// makes its screen from the args, and the screen made replaces the current
// one at the end of the frame (the scene tree's `change_screen`). A factory
// answers null for args it cannot use, which is refused like an unknown route.
namespace platform {

class SceneTree;
class Screen;

class ScreenNavigator : public Navigator {
public:
    using Factory = std::function<Screen*(const std::any& args)>;

    // `tree` outlives the navigator.
    explicit ScreenNavigator(SceneTree& tree) : _tree(tree) {}

    // Replaces the factory of `route`, if any; an empty one takes it back.
    void add_route(const QString& route, Factory factory);
    bool has_route(const QString& route) const { return _routes.contains(route); }

    bool open(const QString& route, const std::any& args = {}) override;

private:
    SceneTree& _tree;
    QHash<QString, Factory> _routes;
};

}  // namespace platform
