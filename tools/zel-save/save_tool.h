#pragma once

#include <QStringList>
#include <QTextStream>

// zel-save: looks after a player's save from a terminal. The commands that
// change the save refuse while the game (or another zel-save) holds it.
namespace save_tool {

// Runs one command line (without the program name); answers the exit code:
// 0 done, 1 the work failed or the save has something wrong, 2 the command
// line itself is wrong, 3 the save is in use by a running game (nothing
// done). Results go to `out`, the one line saying what went wrong to `err`.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

QString help_text();

}  // namespace save_tool
