#pragma once

#include "dialogue/command_object.h"

// The commands dialogue scripts may call, with how many arguments each takes.
// The command objects and the writers' lint read the same table, so a script
// that lints clean calls nothing the game lacks.
namespace core::command_table {

// Answered by ChatAppGlobal (process-wide).
const dialogue::CommandSignatures& global_commands();
// Answered by ChatDataCommands (the open chat).
const dialogue::CommandSignatures& chat_commands();
// Both together; the two sets of names are disjoint.
const dialogue::CommandSignatures& game_commands();

}  // namespace core::command_table
