#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "save_tool.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The same names as the game, so the default save folder is the game's.
    QCoreApplication::setApplicationName(QStringLiteral("zel-phone"));
    QCoreApplication::setOrganizationName(QStringLiteral("zel-phone"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return save_tool::run(app.arguments().mid(1), out, err);
}
