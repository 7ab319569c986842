#pragma once

#include <QList>
#include <QString>

namespace dialogue {

enum class Severity { Error, Warning };

// One finding about a script, pointing at the place a writer has to look.
struct Diagnostic {
    QString file;
    int line = 0;    // 1-based
    int column = 0;  // 1-based
    Severity severity = Severity::Error;
    QString code;  // short and stable, e.g. "syntax" or "unknown-command"
    QString message;

    // "file:line:col: error CODE: message"
    QString to_string() const;
};

using Diagnostics = QList<Diagnostic>;

bool has_errors(const Diagnostics& diagnostics);

}  // namespace dialogue
