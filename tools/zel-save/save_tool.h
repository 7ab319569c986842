#pragma once

#include <QStringList>
#include <QTextStream>

// zel-save: looks after a player's save from a terminal, with the game closed.
namespace save_tool {

// Runs one command line (without the program name); answers the exit code:
// 0 done, 1 the work failed or the save has something wrong, 2 the command
// line itself is wrong. Results go to `out`, the one line saying what went
// wrong to `err`.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

QString help_text();

}  // namespace save_tool
