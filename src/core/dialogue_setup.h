#pragma once

// Joins the dialogue runtime, which knows nothing of the game, to the game's
// log. Scripts reach the resource loader through dialogue_resources.
namespace core::dialogue_setup {

// Once at start-up, before any script loads: the runtime's lines (load
// diagnostics, run-time errors with file:line) go to the game's log on the
// error stream.
void install();

}  // namespace core::dialogue_setup
