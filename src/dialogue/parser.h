#pragma once

#include <QString>

#include "dialogue/command_object.h"
#include "dialogue/dialogue_script.h"
#include "dialogue/log_sink.h"

namespace dialogue {

struct ParseOptions {
    // When given, calls of commands that are not in it, or with a wrong number
    // of arguments, are reported as warnings.
    const CommandSignatures* commands = nullptr;
};

// Reads a script. The result always exists; when it has errors it holds no
// lines (and so no ids) and its diagnostics say why.
ScriptPtr parse_script(const QString& source, const QString& file, const ParseOptions& options = {});

// parse_script, then every diagnostic goes to the log sink.
ScriptPtr load_script(const QString& source, const QString& file, const ParseOptions& options = {});

// True when the text is shown as a picture, voice message or video rather
// than as words: such texts are neither translated nor extracted.
bool is_media_text(const QString& text);

}  // namespace dialogue
