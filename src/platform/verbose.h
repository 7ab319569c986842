#pragma once

// Verbose logging (--verbose): a few INFO lines, and the records behind them,
// are only worth printing when someone is chasing a problem.
namespace platform {

bool is_verbose();
void set_verbose(bool on);

}  // namespace platform
