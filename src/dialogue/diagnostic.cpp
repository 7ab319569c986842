/*
 * Formats a finding as one line of text and tells whether a list holds an error; warnings alone do
 * not count.
 */
#include "dialogue/diagnostic.h"

namespace dialogue {

QString Diagnostic::to_string() const {
    return QStringLiteral("%1:%2:%3: %4 %5: %6")
        .arg(file)
        .arg(line)
        .arg(column)
        .arg(severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning"), code, message);
}

bool has_errors(const Diagnostics& diagnostics) {
    for (const Diagnostic& d : diagnostics)
        if (d.severity == Severity::Error)
            return true;
    return false;
}

}  // namespace dialogue
