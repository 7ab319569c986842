#pragma once

#include <QString>

// Whether a jump_chapter target can be played. The game asks before it jumps,
// so a chat with a bad target stays where it is instead of stalling on a
// script that never loads, and lint asks the same question, so a writer hears
// about it before a player does.
namespace core::chapter_check {

// Why `full_asset_path` is no chapter under `asset_root`: not a full asset
// path, leaving the asset root (through "..", or a symbolic link that points
// out), not a ".dialogue" file, or no such file. Empty when it can be played.
// With an empty `asset_root` only the path itself is checked.
QString problem(const QString& full_asset_path, const QString& asset_root);

}  // namespace core::chapter_check
