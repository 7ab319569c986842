#pragma once

#include <QStringList>

namespace zel_po {

// Runs one command line (without the program name); answers the exit code:
// 0 done, 1 the work failed (unreadable or unwritable file, no such entry),
// 2 the command line itself is wrong. Results go to standard output, the one
// line saying what went wrong to the error stream.
int run(const QStringList& arguments);

QString help_text();

}  // namespace zel_po
