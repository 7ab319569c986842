#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// What the language server knows of a script's text without parsing it: the
// places of its sections, jumps, command calls, tags and speakers. A script
// being typed is broken more often than not, and a script with errors holds
// nothing the parser could show, so this reads each line on its own and a
// broken line costs only itself.
namespace dialogue_tool::lsp {

// A stretch of one line: 0-based line, UTF-16 columns [start, end).
struct Span {
    int line = 0;
    int start = 0;
    int end = 0;
    bool contains(int l, int column) const { return l == line && column >= start && column <= end; }
};

struct SectionHeader {
    QString name;
    Span name_span;
};

struct GotoJump {
    QString target;
    Span span;
};

struct CallArg {
    bool is_string = false;  // the argument is one text literal and nothing else
    QString text;            // its value, escapes resolved
    Span span;               // of the characters between its quotes
};

struct CommandCall {
    QString name;
    Span name_span;
    QList<CallArg> args;
};

struct LineTag {
    QString name;
    QString value;
    Span value_span;
};

struct Speaker {
    QString name;
    Span span;
};

struct Outline {
    QList<SectionHeader> sections;
    QList<GotoJump> gotos;
    QList<CommandCall> calls;
    QList<LineTag> tags;
    QList<Speaker> speakers;

    const SectionHeader* section(const QString& name) const;
};

Outline outline_of(QStringView text);

// The lines of a text, split as the parser splits them (\n, \r\n or \r).
QList<QStringView> split_text_lines(QStringView text);

// Where the cursor stands in a line's code, for completion.
struct CodeContext {
    bool in_code = false;     // inside a condition or a `do` call
    bool in_string = false;   // between the quotes of a text literal
    QString call;             // the innermost call whose arguments the cursor is in
    int arg = -1;             // which of them, from 0
    QStringList string_args;  // the call's earlier arguments that are text literals ("" for others)
    int token_start = 0;      // where the word or text under the cursor starts
};
CodeContext code_context(QStringView line, int column);

}  // namespace dialogue_tool::lsp
