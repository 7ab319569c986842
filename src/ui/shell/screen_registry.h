#pragma once

class Services;

// Registers every screen that scripts, notifications and the home screen
// reach by name: the home screen, the messenger, the gallery, the creator
// app's three screens, the reset screen and the start screen, each made with
// `services`, which outlive the registrations. The program calls it once at
// start-up; tests call it to open screens as the game does.
namespace ui::screen_registry {

void register_game_screens(Services& services);
// Takes every registration back (tests, whose services go before the run ends).
void clear_game_screens();

}  // namespace ui::screen_registry
