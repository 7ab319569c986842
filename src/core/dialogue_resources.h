#pragma once

#include "dialogue/dialogue_script.h"
#include "platform/resource.h"

// Dialogue scripts as packaged resources: a ".dialogue" file loaded through the
// resource loader (at once or through AsyncLoader) is parsed on the worker
// thread, its diagnostics logged, and comes back as a DialogueScript. A script
// with errors still loads, as a script without lines.
namespace core::dialogue_resources {

inline constexpr auto SUFFIX = "dialogue";

// Teaches the platform's resource loader to read scripts; safe to call again.
void register_with_loader();

// The script held by a loaded resource, or null.
dialogue::ScriptPtr script_of(const platform::Resource& resource);

// Loads a script at once on the calling thread; null when the file is missing.
dialogue::ScriptPtr load_now(const QString& asset_path);

}  // namespace core::dialogue_resources
