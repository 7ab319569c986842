#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "zel-dialogue/dialogue_tool.h"

namespace test {

// What one zel-dialogue call printed and returned.
struct ToolOutcome {
    int code = 0;
    QString out;
    QString err;
};

// Runs zel-dialogue in-process with `args` (without the program name).
inline ToolOutcome run_dialogue_tool(const QStringList& args) {
    ToolOutcome o;
    QTextStream out(&o.out), err(&o.err);
    o.code = dialogue_tool::run(args, out, err);
    out.flush();
    err.flush();
    return o;
}

}  // namespace test
