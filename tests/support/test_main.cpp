#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Below the screens a test program runs without a widget application, so a
// test that makes a widget outside the widget layer stops at its first one.
#if ZEL_TEST_WIDGETS
// The game's own application, so its frame recorder can be tested.
#include "platform/timed_application.h"
using TestApplication = platform::TimedApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#if ZEL_TEST_PLATFORM
#include "platform/dev_build.h"
#include "platform/paths.h"
#include "platform/resource_loader.h"
#include "platform/save_files.h"
#endif

#ifdef ZEL_TEST_ARCHIVES
#include "archive/zip_module.h"
#include "core/save/archives.h"
#endif

namespace {

// Qt Test's checks (QCOMPARE, QVERIFY, QTRY_*) only leave the test function
// when they fail; outside a Qt Test run they report nothing to GoogleTest, so
// a test using them would pass whatever happened. Qt keeps a sticky "failed"
// flag, though: the first test that sets it fails here by name, and the
// program's exit code says so. (CTest runs one test per process, so there
// every such failure is caught.) Waits have GoogleTest forms in
// support/eventually.h.
class QtTestChecks : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (_failed_in.empty() && QTest::currentTestFailed())
            _failed_in = std::string(info.test_suite_name()) + "." + info.name();
    }
    bool report() const {
        if (_failed_in.empty())
            return false;
        std::fprintf(stderr, "FAILED: a Qt Test check (QCOMPARE, QVERIFY or QTRY_*) failed in %s\n",
                     _failed_in.c_str());
        return true;
    }

private:
    std::string _failed_in;
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// In the sanitizer build: leaks that belong to Qt and the media libraries are
// listed in tests/lsan.supp, and undefined behaviour fails the test instead of
// scrolling past in its output.
extern "C" const char* __asan_default_options();
extern "C" const char* __lsan_default_options();
extern "C" const char* __ubsan_default_options();
// Picture and media plugins that Qt loads at run time keep thread-local data
// whose bounds the leak checker misreads at exit and crashes on ("DTLS at
// 0xa58"); it need not follow such blocks to find our own leaks.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
extern "C" const char* __lsan_default_options() {
    return "suppressions=" ZEL_LSAN_SUPPRESSIONS;
}
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
#endif

// Every test program runs headless on a real event loop, in release mode unless
// a test asks for a developer build, with a user data root and a downloads folder of its own.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
#if ZEL_TEST_PLATFORM
    platform::set_dev_build(false);
    QTemporaryDir user_data;
    platform::paths::set_user_data_root(user_data.path());
    // Nothing a test saves "to the device" may land in the real downloads folder.
    QTemporaryDir downloads;
    platform::paths::set_downloads_dir(downloads.path());
#endif
#ifdef ZEL_TEST_ARCHIVES
    // Backups write and check archives with the code linked in, as the save
    // tool does; a test of the module itself sets it aside.
    core::archives::set(&archive::zip_module());
#endif
    auto* qt_checks = new QtTestChecks;
    ::testing::UnitTest::GetInstance()->listeners().Append(qt_checks);  // owned by GoogleTest
    const int result = RUN_ALL_TESTS();
#if ZEL_TEST_PLATFORM
    // A save the last test left on the worker, or a picture still decoding,
    // would otherwise run on into the application's teardown (the worker
    // posts its answer to the application) and the temporary folders' removal.
    platform::save_files::wait_for_background_writes();
    platform::ResourceLoader::instance().wait_for_workers();
#endif
    return qt_checks->report() ? 1 : result;
}
