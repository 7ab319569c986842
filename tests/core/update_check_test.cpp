#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "core/http_getter.h"
#include "core/store/kv_store.h"
#include "core/update_check.h"
#include "core/update_check_settings.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/module_loader.h"
#include "support/http_test_server.h"
#include "support/test_support.h"

using platform::log::Level;
using platform::log::Stream;
using test::HttpTestServer;
using Kind = HttpTestServer::Kind;

namespace {

constexpr double NOW = 1'800'000'000;
constexpr int WAIT_MS = 10000;
const QString OWN_VERSION = QStringLiteral("0.29.5 [abc1234]");
const QString STOREFRONT = QStringLiteral("/api/1/x/wharf/latest");
const QString OVERRIDE = QStringLiteral("/v1.json");

HttpTestServer::Answer json(const QByteArray& body, Kind kind = Kind::Reply, int status = 200) {
    HttpTestServer::Answer answer;
    answer.body = body;
    answer.kind = kind;
    answer.status = status;
    return answer;
}

// One update check against a local server, in a save of its own, at a fixed time.
struct CheckRun {
    explicit CheckRun(const QString& channel = QStringLiteral("windows"), double timeout = 10) {
        platform::clock::set_fixed(NOW);
        const QString settings = QStringLiteral(R"({"storefront_api_host": "%1", "override_host": "%1",
            "target": "diveravezera/zuvezezo", "download_page": "https://zelphone.example/download",
            "transfer_timeout_seconds": %2})")
                                     .arg(server.origin())
                                     .arg(timeout);
        check = std::make_unique<UpdateCheck>(core::update_check_settings::parse(settings.toUtf8(), {}, channel),
                                              OWN_VERSION);
        finished = std::make_unique<QSignalSpy>(check.get(), &UpdateCheck::update_check_finished);
        failed = std::make_unique<QSignalSpy>(check.get(), &UpdateCheck::update_check_failed);
    }
    ~CheckRun() { platform::clock::use_system(); }

    void store(double time, const QString& semver = {}) const {
        KVStore save_info(UpdateCheck::SAVE_INFO);
        save_info.write(UpdateCheck::LAST_CHECK_TIME, time);
        if (!semver.isEmpty())
            save_info.write(UpdateCheck::LAST_CHECK_SEMVER, semver);
    }
    QJsonObject save_info() const { return KVStore(UpdateCheck::SAVE_INFO).get_data(); }
    bool wait_for(const std::function<bool()>& condition) const { return QTest::qWaitFor(condition, WAIT_MS); }
    bool wait_for_log(const QString& line) const {
        return wait_for([&] { return log.texts(Stream::Out).contains(line); });
    }
    bool idle() const { return !check->storefront_in_flight() && !check->override_in_flight(); }
    // Both requests failed as with no network: logged, and nothing raised, stored or shown.
    void expect_both_requests_failed() const {
        const QStringList out = log.texts(Stream::Out);
        EXPECT_TRUE(out.contains("ERROR: Config itch update check request failed"));
        EXPECT_TRUE(out.contains("ERROR: Config page check request failed"));
        EXPECT_EQ(finished->count() + failed->count(), 0);
        EXPECT_FALSE(check->banner_visible());
        EXPECT_TRUE(save_info().isEmpty());
    }

    test::TempUserData user;
    HttpTestServer server;
    platform::log::Capture log;
    std::unique_ptr<UpdateCheck> check;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> failed;
};

const QString NO_OVERRIDE_LINE = QStringLiteral("INFO: config page does not overwrite update check");

// Puts `factory` in the network module's place for one test.
struct GetterSwap {
    explicit GetterSwap(core::http_getter::Factory factory) { core::http_getter::set_factory(std::move(factory)); }
    ~GetterSwap() { core::http_getter::set_factory({}); }
};

// Keeps what it is asked for and answers nothing.
class RecordingGetter : public core::HttpGetter {
public:
    explicit RecordingGetter(QList<core::HttpGet>* asked) : _asked(asked) {}
    std::unique_ptr<core::HttpRequest> get(const core::HttpGet& request, Handler handler) override {
        (void)handler;
        *_asked << request;
        return std::make_unique<core::HttpRequest>();
    }

private:
    QList<core::HttpGet>* _asked;
};

}  // namespace

TEST(UpdateCheckVersions, ComparedPartByPartAsNumbers) {
    struct Case {
        const char* check;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"0.30.0", "0.29.0", true},
        {"0.29.10", "0.29.9", true},
        {"0.29.0", "0.29.0", false},
        {"0.28.99", "0.29.0", false},
        {"1.0.0", "0.99.99", true},
        {"1.0.0.9", "1.0.0", false},  // parts after the third are ignored
        {"1.0.1.0", "1.0.0", true},
        {"999999999.0.0", "0.29.0", true},
        // not three numbers of 1 to 9 digits: never newer, never an overflow
        {"9999999999.0.0", "0.29.0", false},
        {"99999999999999999999.0.0", "0.29.0", false},
        {"1.0", "0.29.0", false},
        {"1.x.0", "0.29.0", false},
        {"-1.0.0", "0.29.0", false},
        {"+1.0.0", "0.29.0", false},
        {" 1.0.0", "0.29.0", false},
        {"1..0", "0.29.0", false},
        {"\xef\xbc\x91.0.0", "0.29.0", false},  // a full-width digit
        {"1.0.0", "garbage", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.check) + " vs " + c.current);
        EXPECT_EQ(UpdateCheck::is_version_newer(QString::fromUtf8(c.check), QString::fromUtf8(c.current)), c.newer);
    }
    EXPECT_EQ(UpdateCheck::parse_version("0.29.123"), (std::array<int, 3>{0, 29, 123}));
    EXPECT_EQ(UpdateCheck::parse_version("999999999.999999999.999999999"),
              (std::array<int, 3>{999999999, 999999999, 999999999}));
    for (const char* bad : {"1.2.3.4", "1.2", "1.2.", "", "1.2.3 ", "1.2.1234567890", "a.b.c"})
        EXPECT_FALSE(UpdateCheck::parse_version(bad).has_value()) << bad;
}

// Within ten minutes of a good answer nothing is requested; the stored version
// is used, also on a system without a channel and with the clock set back.
TEST(UpdateCheckThrottle, StoredAnswerIsUsedWithoutRequests) {
    struct Case {
        const char* name;
        const char* channel;
        double stored_time;
        const char* stored_semver;
        bool banner;
    };
    const Case cases[] = {
        {"newer stored", "windows", NOW - 10, "0.30.0", true},
        {"equal stored", "windows", NOW - 599, "0.29.5", false},
        {"no channel, newer stored", "", NOW - 10, "0.29.6", true},
        {"clock set back", "windows", NOW + 5000, "1.0.0", true},
        {"stored text is not a version", "windows", NOW - 10, "9.9.9<b>x</b>", false},
        {"nothing stored", "windows", NOW - 10, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRun run(QString::fromUtf8(c.channel));
        run.store(c.stored_time, QString::fromUtf8(c.stored_semver));
        run.check->update_check();

        EXPECT_TRUE(run.idle());
        EXPECT_EQ(run.finished->count(), 1);
        EXPECT_EQ(run.check->banner_visible(), c.banner);
        const QStringList out = run.log.texts(Stream::Out);
        ASSERT_FALSE(out.isEmpty());
        EXPECT_EQ(out[0], "INFO: Skipping live update check (last checked less than 10 minutes ago).");
        if (*c.stored_semver == '\0') {
            EXPECT_EQ(out.value(1), "INFO: no previously saved semver found to do update check, SKIPPING!");
        } else {
            EXPECT_EQ(out.value(1), "INFO: using previously saved semver to do update check");
        }
        if (c.banner) {
            EXPECT_EQ(run.check->banner_version(), c.stored_semver);
            EXPECT_EQ(out.value(2), QStringLiteral("INFO: latest available version is greater than current version! "
                                                   "(%1 > 0.29.5)")
                                        .arg(c.stored_semver));
            EXPECT_EQ(out.value(3), "      showing update notice");
        }
        EXPECT_TRUE(run.log.texts(Stream::Err).isEmpty());
    }
}

TEST(UpdateCheckThrottle, TenMinutesAfterTheLastAnswerTheCheckGoesLive) {
    CheckRun run;
    run.server.set_answer(STOREFRONT, json(R"({"latest": "0.29.5"})"));
    run.server.set_answer(OVERRIDE, json(R"({"overwrite": false})"));
    run.store(NOW - 600, "0.30.0");
    run.check->update_check();
    ASSERT_TRUE(run.wait_for([&] { return run.idle(); }));
    EXPECT_EQ(run.server.request_count(STOREFRONT), 1);
    EXPECT_EQ(run.server.request_count(OVERRIDE), 1);
    EXPECT_EQ(run.save_info().value(UpdateCheck::LAST_CHECK_SEMVER), "0.29.5");
    EXPECT_EQ(run.save_info().value(UpdateCheck::LAST_CHECK_TIME).toDouble(), NOW);

    // The same run asks again: now throttled by the answer just stored.
    run.log.clear();
    run.check->update_check();
    EXPECT_TRUE(run.idle());
    EXPECT_EQ(run.server.request_count(STOREFRONT), 1);
    EXPECT_EQ(run.finished->count(), 2);
}

TEST(UpdateCheckThrottle, WithoutAChannelNothingIsRequestedAndNothingRaised) {
    CheckRun run(QString{});
    run.check->update_check();
    EXPECT_TRUE(run.idle());
    EXPECT_EQ(run.finished->count() + run.failed->count(), 0);
    EXPECT_TRUE(run.log.texts().isEmpty());
}

TEST(UpdateCheckStorefront, GoodAnswersAreStoredAndCompared) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        bool banner;
    };
    QByteArray at_limit = R"({"latest": "0.30.1"})";
    at_limit += QByteArray(64 * 1024 - at_limit.size(), ' ');
    const Case cases[] = {
        {"newer", R"({"latest": "0.30.0"})", 200, true},
        {"equal", R"({"latest": "0.29.5"})", 200, false},
        {"older", R"({"latest": "0.29.4", "extra": [1, 2]})", 200, false},
        {"exactly 64 KiB", at_limit, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRun run;
        run.server.set_answer(STOREFRONT, json(c.body, Kind::Reply, c.status));
        run.server.set_answer(OVERRIDE, json(R"({"overwrite": false, "download-url": "https://x.example/"})"));
        run.check->update_check();
        ASSERT_TRUE(run.wait_for([&] { return run.finished->count() == 1 && run.idle(); }));

        const QString latest = QJsonDocument::fromJson(c.body).object().value("latest").toString();
        EXPECT_EQ(run.save_info().value(UpdateCheck::LAST_CHECK_SEMVER), latest);
        EXPECT_EQ(run.save_info().value(UpdateCheck::LAST_CHECK_TIME).toDouble(), NOW);
        EXPECT_EQ(run.check->banner_visible(), c.banner);
        if (c.banner) {
            EXPECT_EQ(run.check->banner_version(), latest);
            EXPECT_EQ(run.check->banner_link(), "https://zelphone.example/download");
        }
        EXPECT_EQ(run.failed->count(), 0);
        EXPECT_TRUE(run.log.texts(Stream::Out).contains(NO_OVERRIDE_LINE));
        EXPECT_TRUE(run.log.texts(Stream::Err).isEmpty());
    }
}

TEST(UpdateCheckStorefront, UnusableAnswersAreReportedAndNothingIsStored) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
    };
    QByteArray oversized = R"({"latest": "0.30.1"})";
    oversized += QByteArray(64 * 1024 + 1 - oversized.size(), ' ');
    const Case cases[] = {
        {"error member", R"({"error": "invalid target", "latest": "0.30.0"})", 200},
        {"server error", R"({"error": "oops"})", 500},
        {"not JSON", "<html>busy</html>", 200},
        {"not an object", R"(["0.30.0"])", 200},
        {"no latest", R"({"version": "0.30.0"})", 200},
        {"latest is a number", R"({"latest": 0.3})", 200},
        {"two parts", R"({"latest": "0.30"})", 200},
        {"four parts", R"({"latest": "0.30.0.1"})", 200},
        {"overflowing part", R"({"latest": "0.4294967296.0"})", 200},
        {"ten digits", R"({"latest": "1234567890.0.0"})", 200},
        {"letters", R"({"latest": "0.30.0-beta"})", 200},
        {"one byte over 64 KiB", oversized, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRun run;
        run.server.set_answer(STOREFRONT, json(c.body, Kind::Reply, c.status));
        run.server.set_answer(OVERRIDE, json(R"({"overwrite": false})"));
        run.check->update_check();
        ASSERT_TRUE(run.wait_for([&] { return run.failed->count() == 1 && run.idle(); }));

        EXPECT_EQ(run.finished->count(), 0);
        EXPECT_FALSE(run.check->banner_visible());
        EXPECT_TRUE(run.save_info().isEmpty());
        const QStringList out = run.log.texts(Stream::Out);
        const qsizetype at = out.indexOf("WARNING: Error in update check!");
        ASSERT_GE(at, 0);
        ASSERT_GT(out.size(), at + 3);
        EXPECT_TRUE(out[at + 1].startsWith("         result: ")) << out[at + 1].toStdString();
        EXPECT_TRUE(out[at + 1].endsWith(QStringLiteral(" ; response code: %1").arg(c.status)));
        EXPECT_TRUE(out[at + 2].startsWith("         headers: ") && out[at + 2].contains("Content-Type"));
        EXPECT_TRUE(out[at + 3].startsWith("         body: "));
        if (c.body.size() < 1000) {
            EXPECT_EQ(out[at + 3], "         body: " + QString::fromUtf8(c.body));
        } else {
            EXPECT_LT(out[at + 3].size(), 200);
        }
    }
}

TEST(UpdateCheckStorefront, BodyIsLoggedOnOneLineWithoutControlCodes) {
    CheckRun run;
    run.server.set_answer(STOREFRONT, json("{\"error\":\n\"\x1b[31mINFO: forged\"}"));
    run.server.set_answer(OVERRIDE, json(R"({"overwrite": false})"));
    run.check->update_check();
    ASSERT_TRUE(run.wait_for([&] { return run.failed->count() == 1; }));
    EXPECT_TRUE(run.log.texts(Stream::Out).contains("         body: {\"error\":\\x0a\"\\x1b[31mINFO: forged\"}"));
    EXPECT_FALSE(run.log.texts(Stream::Out).contains("\"\x1b[31mINFO: forged\"}"));
}

// An answer that does not arrive whole and in time is a failed request: one
// ERROR line each, no event, nothing stored.
TEST(UpdateCheckRequests, AnswersThatDoNotCompleteRaiseNothing) {
    struct Case {
        const char* name;
        Kind kind;
        double timeout;
    };
    const Case cases[] = {
        {"stalled past the time-out", Kind::Stall, 0.3},
        {"closed before answering", Kind::CloseEarly, 10},
        {"closed mid-body", Kind::CloseMidBody, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRun run(QStringLiteral("windows"), c.timeout);
        run.server.set_answer(STOREFRONT, json(R"({"latest": "0.30.0"})", c.kind));
        run.server.set_answer(OVERRIDE, json(R"({"overwrite": true, "download-url": "https://x.example/"})", c.kind));
        run.check->update_check();
        ASSERT_TRUE(run.wait_for([&] { return run.idle(); }));

        run.expect_both_requests_failed();
    }
}

TEST(UpdateCheckRequests, QueryCarriesTargetAndChannelAsPlainValues) {
    const QString channel = QStringLiteral("beta&target=evil/x+y%41#z");
    CheckRun run(channel);
    run.server.set_answer(STOREFRONT, json(R"({"latest": "0.29.5"})"));
    run.server.set_answer(OVERRIDE, json(R"({"overwrite": false})"));
    run.check->update_check();
    ASSERT_TRUE(run.wait_for([&] { return run.idle(); }));
    ASSERT_EQ(run.server.request_count(STOREFRONT), 1);
    QString request;
    for (const QString& r : run.server.requests())
        if (r.startsWith(STOREFRONT))
            request = r;
    const QUrlQuery query(QUrl(request).query(QUrl::FullyEncoded));
    EXPECT_EQ(query.allQueryItemValues("target", QUrl::FullyDecoded), QStringList{"diveravezera/zuvezezo"});
    EXPECT_EQ(query.queryItemValue("channel_name", QUrl::FullyDecoded), channel);
}

TEST(UpdateCheckRequests, RedirectToPlainHttpIsNotFollowed) {
    CheckRun run;
    HttpTestServer::Answer redirect = json("", Kind::Reply, 302);
    redirect.headers = {{"Location", "http://192.0.2.1/api/1/x/wharf/latest"}};
    run.server.set_answer(STOREFRONT, redirect);
    run.server.set_answer(OVERRIDE, json(R"({"overwrite": false})"));
    run.check->update_check();
    ASSERT_TRUE(run.wait_for([&] { return run.idle(); }));
    EXPECT_TRUE(run.log.texts(Stream::Out).contains("ERROR: Config itch update check request failed"));
    EXPECT_EQ(run.finished->count() + run.failed->count(), 0);
}

// Every request carries the limits of the settings and the rule for redirects.
TEST(UpdateCheckRequests, EachRequestCarriesTheSizeLimitTimeOutAndRedirectRule) {
    QList<core::HttpGet> asked;
    GetterSwap swap([&] { return std::make_unique<RecordingGetter>(&asked); });
    CheckRun run(QStringLiteral("windows"), 2.5);
    run.check->update_check();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].url.path(), STOREFRONT);
    EXPECT_EQ(asked[1].url.path(), OVERRIDE);
    for (const core::HttpGet& request : asked) {
        EXPECT_EQ(request.max_body_bytes, 64 * 1024);
        EXPECT_EQ(request.timeout_seconds, 2.5);
        EXPECT_EQ(request.max_redirects, 5);
        ASSERT_TRUE(request.may_follow);
    }
    const std::pair<const char*, bool> targets[] = {
        {"https://mirror.example/latest", true}, {"http://127.0.0.1:9/latest", true},
        {"http://[::1]:9/latest", true},         {"http://mirror.example/latest", false},
        {"http://localhost/latest", false},      {"https://user:pw@mirror.example/", false},
        {"file:///etc/passwd", false},
    };
    const QString refused =
        QStringLiteral("WARNING: update check answer redirects to an address that is not https, not followed");
    for (const auto& [target, followed] : targets) {
        SCOPED_TRACE(target);
        run.log.clear();
        EXPECT_EQ(asked[0].may_follow(QUrl(QString::fromUtf8(target))), followed);
        EXPECT_EQ(run.log.texts(Stream::Out), followed ? QStringList{} : QStringList{refused});
    }
    EXPECT_TRUE(run.check->storefront_in_flight() && run.check->override_in_flight());
}

// A game without its network module checks as one without a network: both
// requests fail, nothing is raised, stored or shown.
TEST(UpdateCheckRequests, WithoutTheNetworkModuleBothRequestsFail) {
    GetterSwap swap([] { return core::http_getter::unreachable(); });
    CheckRun run;
    run.check->update_check();
    EXPECT_TRUE(run.check->storefront_in_flight() && run.check->override_in_flight());
    ASSERT_TRUE(run.wait_for([&] { return run.idle(); }));
    run.expect_both_requests_failed();

    // Cancelled before the answer came: the answer reaches no one.
    run.log.clear();
    run.check->update_check();
    run.check.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(run.log.texts().isEmpty());
}

// The modules are looked for beside the test program as beside the game; one
// that is missing, or lacks its entry, is one ERROR and no entry, however
// often it is asked for.
TEST(NetworkModule, AMissingOrIncompleteModuleIsOneErrorAndNoEntry) {
    QString folder;
    {
        platform::log::Capture log;
        platform::ModuleLoader network("network", "libzel-net.so", platform::net_api::ENTRY, "");
        EXPECT_FALSE(network.loaded());
        EXPECT_NE(network.entry(), nullptr);
        EXPECT_TRUE(network.loaded());
        folder = QFileInfo(network.location()).path();
        EXPECT_TRUE(folder.endsWith("/zel-phone")) << folder.toStdString();
        EXPECT_EQ(log.texts(Stream::Out), QStringList{"INFO: network module at " + folder + "/libzel-net.so"});
        EXPECT_TRUE(log.texts(Stream::Err).isEmpty());
    }
    {
        platform::log::Capture log;
        platform::ModuleLoader missing("test", "libzel-none.so", "zel_none", "nothing happens");
        EXPECT_EQ(missing.entry(), nullptr);
        EXPECT_EQ(missing.entry(), nullptr);
        EXPECT_TRUE(missing.location().isEmpty());
        EXPECT_FALSE(missing.loaded());
        EXPECT_EQ(log.texts(Stream::Err),
                  QStringList{"ERROR: the test module " + folder + "/libzel-none.so is missing; nothing happens"});
        EXPECT_TRUE(log.texts(Stream::Out).isEmpty());
    }
    {
        platform::log::Capture log;
        platform::ModuleLoader lacking("network", "libzel-net.so", "zel_net_no_such", "the update check will not run");
        EXPECT_EQ(lacking.entry(), nullptr);
        EXPECT_EQ(lacking.entry(), nullptr);
        EXPECT_FALSE(lacking.loaded());
        const QStringList errors = log.texts(Stream::Err);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], "ERROR: could not load the network module " + folder +
                                 "/libzel-net.so (it has no zel_net_no_such); the update check will not run");
    }
}

TEST(UpdateCheckOverride, DocumentsThatDoNotSwitchTheBannerOn) {
    struct Case {
        const char* name;
        QByteArray body;
        const char* line;  // empty: no line of its own
    };
    const Case cases[] = {
        {"overwrite false with a link", R"({"overwrite": false, "download-url": "https://x.example/"})",
         "INFO: config page does not overwrite update check"},
        {"overwrite zero", R"({"overwrite": 0, "download-url": "https://x.example/"})",
         "INFO: config page does not overwrite update check"},
        {"no overwrite key", R"({"download-url": "https://x.example/"})",
         "WARNING: Config Page check JSON does not have overwrite key"},
        {"not JSON", "nope", "WARNING: Error Config Page check, JSON is empty!"},
        {"an array", "[true]", "WARNING: Error Config Page check, JSON is empty!"},
        {"overwrite true without a link", R"({"overwrite": true})", ""},
        {"http link", R"({"overwrite": true, "download-url": "http://x.example/"})",
         "WARNING: Config Page check download-url is not an https link, ignoring it"},
        {"script link", R"x({"overwrite": true, "download-url": "javascript:alert(1)"})x",
         "WARNING: Config Page check download-url is not an https link, ignoring it"},
        {"file link", R"({"overwrite": true, "download-url": "file:///etc/passwd"})",
         "WARNING: Config Page check download-url is not an https link, ignoring it"},
        {"link not text", R"({"overwrite": true, "download-url": 42})",
         "WARNING: Config Page check download-url is not an https link, ignoring it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRun run;
        run.server.set_answer(STOREFRONT, json(R"({"latest": "0.29.5"})", Kind::Hold));
        run.server.set_answer(OVERRIDE, json(c.body));
        run.check->update_check();
        ASSERT_TRUE(run.wait_for([&] { return !run.check->override_in_flight(); }));
        if (*c.line) {
            EXPECT_TRUE(run.log.texts(Stream::Out).contains(c.line));
        }
        EXPECT_FALSE(run.log.contains("overwriting update check"));
        EXPECT_TRUE(run.check->storefront_in_flight());  // not cancelled
        run.server.release(STOREFRONT);
        ASSERT_TRUE(run.wait_for([&] { return run.idle(); }));
        EXPECT_EQ(run.finished->count(), 1);
        EXPECT_FALSE(run.check->banner_visible());
        EXPECT_EQ(run.save_info().value(UpdateCheck::LAST_CHECK_SEMVER), "0.29.5");
    }
}

TEST(UpdateCheckOverride, OverrideFirstCancelsTheSlowStorefrontQuery) {
    CheckRun run;
    run.server.set_answer(STOREFRONT, json(R"({"latest": "0.30.0"})", Kind::Hold));
    run.server.set_answer(OVERRIDE, json(R"({"overwrite": "yes", "download-url": "https://get.example/zel"})"));
    run.check->update_check();
    ASSERT_TRUE(run.wait_for([&] { return run.server.abandoned(STOREFRONT) == 1; }));

    EXPECT_TRUE(run.idle());
    EXPECT_TRUE(run.log.texts(Stream::Out).contains("INFO: overwriting update check and showing banner!"));
    EXPECT_TRUE(run.check->banner_visible());
    EXPECT_EQ(run.check->banner_version(), "");
    EXPECT_EQ(run.check->banner_link(), "https://get.example/zel");
    EXPECT_EQ(run.finished->count(), 1);
    run.server.release(STOREFRONT);  // nobody listens any more
    QCoreApplication::processEvents();
    EXPECT_EQ(run.finished->count(), 1);
    EXPECT_TRUE(run.save_info().isEmpty());
    EXPECT_FALSE(run.log.has_fragment(Level::Error, "Config itch"));
}

TEST(UpdateCheckOverride, OverrideAfterANewerAnswerReplacesTextAndLink) {
    CheckRun run;
    run.server.set_answer(STOREFRONT, json(R"({"latest": "0.30.0"})"));
    run.server.set_answer(OVERRIDE,
                          json(R"({"overwrite": true, "download-url": "https://get.example/zel"})", Kind::Hold));
    run.check->update_check();
    ASSERT_TRUE(run.wait_for([&] { return run.finished->count() == 1; }));
    EXPECT_EQ(run.check->banner_version(), "0.30.0");
    EXPECT_EQ(run.check->banner_link(), "https://zelphone.example/download");

    run.server.release(OVERRIDE);
    ASSERT_TRUE(run.wait_for([&] { return run.finished->count() == 2; }));
    EXPECT_TRUE(run.idle());
    EXPECT_EQ(run.check->banner_version(), "");
    EXPECT_EQ(run.check->banner_link(), "https://get.example/zel");
    EXPECT_EQ(run.save_info().value(UpdateCheck::LAST_CHECK_SEMVER), "0.30.0");
}

// The home screen goes away mid-check: the requests end with it and their
// answers, arriving later, reach nobody.
TEST(UpdateCheckRequests, ChecksThatEndInFlightLeaveNothingBehind) {
    CheckRun run;
    run.server.set_answer(STOREFRONT, json(R"({"latest": "0.30.0"})", Kind::Hold));
    run.server.set_answer(OVERRIDE,
                          json(R"({"overwrite": true, "download-url": "https://get.example/zel"})", Kind::Hold));
    run.check->update_check();
    ASSERT_TRUE(run.wait_for([&] { return run.server.requests().size() == 2; }));
    run.finished.reset();
    run.failed.reset();
    run.check.reset();
    ASSERT_TRUE(
        run.wait_for([&] { return run.server.abandoned(STOREFRONT) == 1 && run.server.abandoned(OVERRIDE) == 1; }));
    run.server.release(STOREFRONT);
    run.server.release(OVERRIDE);
    QCoreApplication::processEvents();
    EXPECT_TRUE(run.save_info().isEmpty());
    EXPECT_FALSE(run.log.has_fragment(Level::Error, "Config"));
}

TEST(UpdateCheckOverride, OversizedDocumentIsIgnored) {
    CheckRun run;
    QByteArray body = R"({"overwrite": true, "download-url": "https://get.example/zel"})";
    body += QByteArray(70 * 1024, ' ');
    run.server.set_answer(STOREFRONT, json(R"({"latest": "0.29.5"})"));
    run.server.set_answer(OVERRIDE, json(body));
    run.check->update_check();
    ASSERT_TRUE(run.wait_for([&] { return run.idle(); }));
    EXPECT_TRUE(run.log.texts(Stream::Out)
                    .contains("WARNING: Config Page check answer is larger than 65536 bytes, ignoring it"));
    EXPECT_FALSE(run.check->banner_visible());
}

TEST(UpdateCheckSettings, HostsMustBeHttpsOrANumericLoopback) {
    struct Case {
        const char* host;
        bool usable;
    };
    const Case cases[] = {
        {"https://api.example", true},
        {"https://api.example:8443", true},
        {"https://api.example/", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.8.9.10", true},
        {"http://[::1]:8080", true},
        {"http://localhost:8080", false},
        {"http://api.example", false},
        {"http://10.0.0.1", false},
        {"ftp://api.example", false},
        {"https://user:secret@api.example", false},
        {"https://api.example/other/path", false},
        {"https://api.example?x=1", false},
        {"api.example", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        platform::log::Capture log;
        const QByteArray file = QStringLiteral(R"({"storefront_api_host": "%1", "override_host": "https://o.example"})")
                                    .arg(c.host)
                                    .toUtf8();
        EXPECT_EQ(core::update_check_settings::parse(file, {}, "windows").usable, c.usable);
        EXPECT_EQ(log.contains("the update check is off"), !c.usable);
    }
}

TEST(UpdateCheckSettings, ReplacingFileOverridesPackagedMembers) {
    platform::log::Capture log;
    const QByteArray packaged = R"({"storefront_api_host": "https://a.example", "override_host": "https://b.example",
        "target": "me/game", "download_page": "https://a.example/get", "transfer_timeout_seconds": 10})";
    const UpdateSettings settings = core::update_check_settings::parse(
        packaged, R"({"override_host": "http://127.0.0.1:9", "transfer_timeout_seconds": 2.5})", "mac");
    EXPECT_TRUE(settings.usable);
    EXPECT_EQ(settings.storefront_query().toString(),
              "https://a.example/api/1/x/wharf/latest?target=me/game&channel_name=mac");
    EXPECT_EQ(settings.override_document().toString(), "http://127.0.0.1:9/v1.json");
    EXPECT_EQ(settings.transfer_timeout, 2.5);
    EXPECT_EQ(settings.download_page, "https://a.example/get");

    for (const char* bad : {R"({"transfer_timeout_seconds": 0})", R"({"transfer_timeout_seconds": "5"})",
                            R"({"transfer_timeout_seconds": 1e9})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(core::update_check_settings::parse(packaged, bad, "mac").transfer_timeout, 10.0);
    }
    const UpdateSettings unsafe_page =
        core::update_check_settings::parse(packaged, R"({"download_page": "http://a.example/get"})", "mac");
    EXPECT_EQ(unsafe_page.download_page, "");
}

TEST(UpdateCheckSettings, OnlyWellFormedHttpsLinksAreShown) {
    for (const char* good : {"https://get.example/zel", "https://get.example:8443/a?b=c#d"})
        EXPECT_TRUE(core::update_check_settings::is_https_link(good)) << good;
    for (const char* bad :
         {"http://get.example/", "HTTPS://get.example/", "https://", "https:///path", "https://get example/",
          "https://user@get.example/", "//get.example/", "javascript:https://x", " https://get.example/", ""})
        EXPECT_FALSE(core::update_check_settings::is_https_link(bad)) << bad;
}

TEST(UpdateCheckSettings, PackagedSettingsAreSafeAndNameNoChannelHere) {
    const UpdateSettings settings = core::update_check_settings::current();
    EXPECT_TRUE(settings.usable);
    EXPECT_TRUE(settings.storefront_host.startsWith("https://"));
    EXPECT_EQ(settings.target, "diveravezera/zuvezezo");
    EXPECT_EQ(settings.transfer_timeout, 10.0);
    EXPECT_EQ(settings.max_body_bytes, 65536);
#if !defined(Q_OS_ANDROID) && !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    EXPECT_EQ(settings.channel, "");
#endif
}

TEST(UpdateCheckSettings, CommandLineFileWinsOverTheEnvironmentAndChannelOverTheSystem) {
    QTemporaryDir dir;
    const QString from_env = dir.filePath("env.json");
    const QString from_option = dir.filePath("option.json");
    platform::write_file_atomic(from_env, R"({"override_host": "http://127.0.0.1:1"})");
    platform::write_file_atomic(from_option, R"({"override_host": "http://127.0.0.1:2"})");
    qputenv(core::update_check_settings::HOSTS_ENV, from_env.toUtf8());

    core::update_check_settings::configure({}, {});
    EXPECT_EQ(core::update_check_settings::current().override_host, "http://127.0.0.1:1");
    core::update_check_settings::configure(from_option, "beta");
    const UpdateSettings settings = core::update_check_settings::current();
    EXPECT_EQ(settings.override_host, "http://127.0.0.1:2");
    EXPECT_EQ(settings.channel, "beta");
    EXPECT_TRUE(settings.storefront_host.startsWith("https://"));  // still the packaged one

    qunsetenv(core::update_check_settings::HOSTS_ENV);
    core::update_check_settings::configure({}, {});
}
