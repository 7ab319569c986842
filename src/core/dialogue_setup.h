#pragma once

#include "dialogue/dialogue_runtime.h"

// Joins the dialogue runtime, which knows nothing of the game, to the game's
// services.
namespace dialogue_setup {

// Once at start-up, before any script loads: the runtime's lines go to the
// game's log on the error stream, and the resource loader parses ".dialogue"
// files (checked against the game's command table, diagnostics logged).
void install();

// The runtime translates line and response texts through the game's
// translation server.
void use_game_translations(dialogue::DialogueRuntime& runtime);

}  // namespace dialogue_setup
