#pragma once

// Registers every screen that scripts, notifications and the home screen
// reach by name: the home screen, the messenger, the gallery, the creator
// app's three screens, the reset screen and the start screen. The program calls it once at start-up; tests call it to
// check that every scene path leads somewhere.
namespace screen_registry {

void register_game_screens();

}  // namespace screen_registry
