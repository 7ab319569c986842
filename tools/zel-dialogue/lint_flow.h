#pragma once

#include <functional>

#include "dialogue/diagnostic.h"
#include "dialogue/dialogue_script.h"

namespace dialogue_tool {

// Whether a variable (a chat's, or a global with `global` set) may already
// hold a value when the script starts: another script of the story writes it.
using WrittenElsewhere = std::function<bool(bool global, const QString& name)>;

// Reads whose value is computed with (arithmetic, an ordering comparison, a
// text joined to it) on a path from the script's start that writes nothing
// into the variable first: there it is null, and the game logs an error or
// shows "null". Only variables this script alone writes are followed, since
// when another chapter runs is not to be seen in the scripts; a read behind
// an exists(...) or global_exists(...) that holds counts as guarded, and a
// read that is only tested for truth or equality is not a slip, since null
// is false there and equals nothing the scripts write.
void check_unset_reads(const dialogue::DialogueScript& script, const WrittenElsewhere& written_elsewhere,
                       dialogue::Diagnostics& out);

}  // namespace dialogue_tool
