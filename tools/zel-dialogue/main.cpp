/*
 * Hands the arguments after the program's name to the tool, with text streams over the standard
 * ones, and returns its exit code.
 */
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

#include "zel-dialogue/dialogue_tool.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    dialogue_tool::set_play_input({&in, isatty(fileno(stdin)) != 0});
    const int code = dialogue_tool::run(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return code;
}
