#pragma once

// The dialogue runtime under the names the game's code uses.
#include "dialogue/dialogue_runtime.h"
#include "dialogue/dialogue_script.h"
#include "dialogue/parser.h"
#include "dialogue/records.h"

using DialogueScript = dialogue::DialogueScript;
using LineRecord = dialogue::LineRecord;
using ResponseRecord = dialogue::ResponseRecord;
using dialogue::NULL_LINE_ID;
