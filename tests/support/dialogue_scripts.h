#pragma once

#include <QString>

#include <memory>

#include "dialogue/dialogue.h"

namespace test {

// Writes `text` as assets/dialogue/<name>.dialogue below `asset_root`,
// replacing an earlier version; gives the script's asset path.
QString write_dialogue_script(const QString& asset_root, const QString& name, const QString& text);

// A command `hold()` that keeps the walk waiting until the test finishes
// the pending handle it leaves in `pending`.
dialogue::CommandTable hold_command(std::shared_ptr<dialogue::PendingCommand>& pending);

}  // namespace test
