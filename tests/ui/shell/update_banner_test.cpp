/*
 * Drives the update banner from a stored result, from an override document on a local HTTP server
 * and inside the home screen, then checks where the version label appears. Results reach the
 * banner through the event loop, so the tests wait for a signal or for the banner to show instead
 * of checking straight after construction. Clicked links go to a swapped opener that records them.
 * Saved values, answers and the fixed clock must be in place before a banner is built, since it
 * starts its check by itself.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/store/kv_store.h"
#include "core/update_check.h"
#include "core/version.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/scene_tree.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "ui/shell/credits.h"
#include "ui/shell/main_game.h"
#include "ui/shell/open_link.h"
#include "ui/shell/start_zel_phone.h"
#include "ui/shell/update_banner.h"
#include "../ui_test_helpers.h"

namespace {

// The stored check time is derived from this value, so the age of a stored result does not depend
// on when the test runs.
constexpr double NOW = 1'800'000'000;

UpdateSettings settings_for(const QString& origin, const QString& channel) {
    // arg() replaces both %1 markers with the same origin, so one test server can answer for the
    // storefront and for the override document.
    const QString file = QStringLiteral(R"({"storefront_api_host": "%1", "override_host": "%1",
        "target": "diveravezera/zuvezezo", "download_page": "https://zelphone.example/download"})")
                             .arg(origin);
    return core::update_check_settings::parse(file.toUtf8(), {}, channel);
}

// The destructor returns to the system clock even when an ASSERT leaves the test early, so the
// fixed time cannot leak into later tests.
struct FixedClock {
    FixedClock() { platform::clock::set_fixed(NOW); }
    ~FixedClock() { platform::clock::use_system(); }
};

}  // namespace

// From a stored newer version the banner shows it, and its button opens the
// download page through the same rule as the credits' links.
TEST(UpdateBanner, ShowsTheStoredNewerVersionAndOpensItsLink) {
    test::TempUserData user;
    FixedClock clock;
    platform::log::Capture log;
    {
        // The inner block ends the life of this store before the banner is created. It holds only
        // a time, 60 before NOW, and a version, with no link.
        KVStore save_info(UpdateCheck::SAVE_INFO);
        save_info.write(UpdateCheck::LAST_CHECK_TIME, NOW - 60);
        save_info.write(UpdateCheck::LAST_CHECK_SEMVER, "0.31.2");
    }
    UpdateBanner banner(settings_for("https://a.example", ""), "0.29.5 [abc]");
    // The spy is attached after construction, which works because the banner reports its result
    // later. A signal sent from the constructor would be missed and the wait below would time out.
    QSignalSpy finished(&banner, &UpdateBanner::update_check_finished);
    EXPECT_TRUE(banner.isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));

    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(banner.findChild<QLabel*>("UpdateLabel")->text(), "Update available! (0.31.2)");
    QStringList opened;
    ui::open_link::OpenerSwap swap([&](const QString& url) { opened << url; });
    auto* button = banner.findChild<QPushButton*>("UpdateLinkButton");
    ASSERT_FALSE(button->isHidden());
    button->click();
    // The stored result has no link of its own, so the button falls back to download_page from the
    // settings.
    EXPECT_EQ(opened, QStringList{"https://zelphone.example/download"});
}

TEST(UpdateBanner, OverrideDocumentSwitchesItOnWithItsOwnLink) {
    test::TempUserData user;
    FixedClock clock;
    platform::log::Capture log;
    test::HttpTestServer server;
    {
        test::HttpTestServer::Answer storefront;
        storefront.body = R"({"latest": "0.29.5"})";
        // The storefront's answer is held back, so the banner has to appear on the strength of the
        // override document alone. Its version equals the running 0.29.5 and would not announce an
        // update anyway.
        storefront.kind = test::HttpTestServer::Kind::Hold;
        server.set_answer("/api/1/x/wharf/latest", storefront);
        test::HttpTestServer::Answer document;
        // This link differs from download_page in the settings, so the click shows which of the
        // two is used.
        document.body = R"({"overwrite": true, "download-url": "https://get.example/zel"})";
        server.set_answer("/v1.json", document);
    }
    UpdateBanner banner(settings_for(server.origin(), "windows"), "0.29.5 [abc]");
    QSignalSpy failed(&banner, &UpdateBanner::update_check_failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !banner.isHidden(); }, 10000));
    // The override document names no version, so the text lacks the bracketed number that a stored
    // 0.31.2 adds.
    EXPECT_EQ(banner.text(), "Update available!");
    QStringList opened;
    ui::open_link::OpenerSwap swap([&](const QString& url) { opened << url; });
    banner.findChild<QPushButton*>("UpdateLinkButton")->click();
    EXPECT_EQ(opened, QStringList{"https://get.example/zel"});
    EXPECT_EQ(failed.count(), 0);
}

// A fresh save on a system without a channel: the home screen holds the banner,
// hidden, and nothing is asked.
TEST(UpdateBanner, HomeScreenHoldsItHiddenOnAFreshSave) {
    test::TempUserData user;
    platform::log::Capture log;
    test::ScreenServices services;
    main_game home(services.services);
    auto* banner = home.findChild<UpdateBanner*>("UpdateBanner");
    ASSERT_NE(banner, nullptr);
    // Gives queued work a chance to run first; otherwise the checks below could pass merely
    // because a check had not begun yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(banner->isHidden());
    EXPECT_FALSE(banner->check().storefront_in_flight());
    EXPECT_FALSE(log.contains("update check"));
}

TEST(UpdateBanner, VersionOnTheLockScreenOnlyForDevelopersAndAlwaysInTheCredits) {
    test::TempUserData user;
    platform::log::Capture log;
    test::ScreenServices services;
    for (const bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer build" : "release build");
        // The build kind is set before the screen is created and lasts for one pass, so each pass
        // gets a new tree and a new screen.
        test::DevBuild build(dev);
        platform::SceneTree tree;
        auto* start = new start_zel_phone(services.services);
        tree.change_screen(start);
        QCoreApplication::processEvents();
        auto* label = start->findChild<QLabel*>("VersionLabel");
        // The label carries the version text in both builds; only its hidden state depends on dev.
        EXPECT_EQ(label->text(), Version::VERSION);
        EXPECT_EQ(label->isHidden(), !dev);
    }
    Credits credits(services.services);
    EXPECT_EQ(credits.findChild<QLabel*>("VersionLabel")->text(), Version::VERSION);
}
