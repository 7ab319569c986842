#pragma once

#include <QByteArray>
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

// Bounds on a script's UTF-8 text. A text past them is a load error of the
// script (which then has no lines) and is not parsed: one 10 MB line held the
// game for seconds, and no chapter is anywhere near these sizes.
inline constexpr qsizetype MAX_SCRIPT_BYTES = 16 * 1024 * 1024;
inline constexpr qsizetype MAX_LINE_BYTES = 1024 * 1024;

// Reads a script. The result always exists; when it has errors it holds no
// lines (and so no ids) and its diagnostics say why.
ScriptPtr parse_script(const QString& source, const QString& file, const ParseOptions& options = {});

// parse_script, then every diagnostic goes to the log sink.
ScriptPtr load_script(const QString& source, const QString& file, const ParseOptions& options = {});

// The same for the bytes of a file: checks the bounds above, then decodes and
// parses. A reader may stop after MAX_SCRIPT_BYTES + 1 bytes; the answer is
// the same.
ScriptPtr parse_script_utf8(const QByteArray& source, const QString& file, const ParseOptions& options = {});
ScriptPtr load_script_utf8(const QByteArray& source, const QString& file, const ParseOptions& options = {});

// True when the text is shown as a picture, voice message or video rather
// than as words: such texts are neither translated nor extracted.
bool is_media_text(const QString& text);

}  // namespace dialogue
