#pragma once

class Services;

namespace platform {
class ScreenNavigator;
}

// The one place that knows every screen of the game: it gives `navigator`
// each route of ui/scene_paths.h with the factory of its screen, made with
// `services`, which outlive the navigator. The program calls it once at
// start-up; tests call it to open screens as the game does, and may then put
// a factory of their own in place of one.
namespace ui::game_routes {

void add_to(platform::ScreenNavigator& navigator, Services& services);

}  // namespace ui::game_routes
