#pragma once

#include <QString>

// What the language server tells a writer about a game command: its
// parameters and one line of what it does. The arities come from the game's
// own command table; this only names the parameters, so a command the table
// gains without a line here is caught by the tests, not shown bare.
namespace dialogue_tool::lsp {

struct CommandDoc {
    QString signature;  // "write(name, value)"
    QString summary;    // one line
};

// Empty for a command the game does not have.
CommandDoc command_doc(const QString& name);

}  // namespace dialogue_tool::lsp
