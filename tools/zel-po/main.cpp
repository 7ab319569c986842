/*
 * Passes the arguments without the program name to zel_po::run().
 */
#include <QCoreApplication>

#include "zel_po.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return zel_po::run(app.arguments().mid(1));
}
