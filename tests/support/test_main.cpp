#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/dev_build.h"
#include "platform/paths.h"

// Every test program runs headless on a real event loop, in release mode unless
// a test asks for a developer build, with a user data root of its own.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::set_dev_build(false);
    QTemporaryDir user_data;
    platform::paths::set_user_data_root(user_data.path());
    return RUN_ALL_TESTS();
}
