/*
 * Checks how AsyncLoader limits the loads that run at once, in which order it reports their ends
 * and when it polls. The first tests give it a fake backend whose loads end only when the test
 * writes a new state, so order and counts can be set step by step; the fixture tests run it on the
 * real platform loader with a temporary root of pictures. Ends arrive in polling passes, so the
 * tests wait for them with the EVENTUALLY macros before they look at signals, task fields or
 * awaited results.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "core/async_loader.h"
#include "platform/paths.h"
#include "platform/task_scope.h"
#include "support/eventually.h"
#include "support/test_support.h"

using platform::LoadStatus;

namespace {

// A platform loader whose loads end when the test says so.
struct FakePlatform {
    // What a status query answers for each path; a test writes here to end a load, or to have one
    // ended before it is asked for.
    std::map<QString, LoadStatus> states;
    QStringList requested;
    int status_queries = 0;

    // The three callbacks request a load, ask for its status and fetch its result. They capture
    // this, so the fake has to outlive the loader; the tests declare it first for that reason.
    AsyncLoader::Backend backend() {
        return {
            [this](const QString& path, QSize) {
                requested.append(path);
                // emplace leaves an existing entry alone, so a path set to Loaded before its
                // request stays Loaded.
                states.emplace(path, LoadStatus::InProgress);
            },
            [this](const QString& path, QSize) {
                ++status_queries;
                const auto it = states.find(path);
                return it == states.end() ? LoadStatus::InvalidRequest : it->second;
            },
            [this](const QString& path, QSize) {
                QImage image(1, 1, QImage::Format_RGB32);
                return states[path] == LoadStatus::Loaded ? platform::Resource::from_image(image)
                                                          : platform::Resource();
            },
        };
    }
    // Counts only paths the loader has really requested, not states a test wrote on its own.
    int in_progress() const {
        int n = 0;
        for (const auto& [path, state] : states)
            n += state == LoadStatus::InProgress && requested.contains(path);
        return n;
    }
};

QString numbered(int i) {
    return QStringLiteral("asset://assets/images/%1.jpg").arg(i);
}

TEST(AsyncLoaderTest, RunsCoresMinusTwoLoadsAtOnceAndQueuesTheRest) {
    const struct {
        int cores;
        // Two cores are left free, but one load can run however few there are: 8 gives 6, while 3,
        // 2 and 1 all give 1.
        int threads;
    } cases[] = {{8, 6}, {3, 1}, {2, 1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cores);
        FakePlatform fake;
        AsyncLoader loader(fake.backend());
        EXPECT_EQ(loader.threads(), 1) << "one at a time until the service has started";
        loader.start(c.cores);
        ASSERT_EQ(loader.threads(), c.threads);
        // One load more than may run: with 6 threads, 0 to 6 makes seven requests, so six reach
        // the backend and one is queued.
        for (int i = 0; i <= c.threads; ++i)
            loader.load_task(numbered(i));
        EXPECT_EQ(fake.requested.size(), c.threads);
        EXPECT_EQ(loader.queued(), 1);

        QTest::qWait(20);
        EXPECT_EQ(fake.requested.size(), c.threads) << "the last one waits while all run";
        // Ending one load frees one place; the queued request takes it, so the running count is
        // back at the limit.
        fake.states[numbered(0)] = LoadStatus::Loaded;
        ASSERT_EVENTUALLY_EQ(fake.requested.size(), c.threads + 1);
        EXPECT_EQ(fake.requested.last(), numbered(c.threads));
        EXPECT_EQ(loader.running(), c.threads);
    }
}

TEST(AsyncLoaderTest, CompletesInFinishingOrderAndEachFinishStartsTheOldestWaiting) {
    FakePlatform fake;
    AsyncLoader loader(fake.backend());
    loader.start(4);  // two at once
    std::vector<int> completed;
    std::vector<std::shared_ptr<LoadTask>> tasks;
    for (int i = 0; i < 10; ++i) {
        tasks.push_back(loader.load_task(numbered(i)));
        QObject::connect(tasks.back().get(), &LoadTask::completed, &loader,
                         [&completed, i] { completed.push_back(i); });
    }
    // Always finish the newer of the two that run, so the finishing order differs
    // from the request order.
    std::vector<int> expected;
    // Rounds begin with the newest request and step back over those already ended. With 0 and 1
    // running, 1 ends first; when each end lets the next request in, the order becomes 1, 2 and so
    // on to 9, and 0 comes last.
    for (int round = 0; round < 10; ++round) {
        ASSERT_LE(fake.in_progress(), 2);
        const int newest = static_cast<int>(fake.requested.size()) - 1;
        int pick = newest;
        while (fake.states[numbered(pick)] != LoadStatus::InProgress)
            --pick;
        // Requests 0, 3, 6 and 9 fail and the others load, which shows that a failure frees its
        // place just as a success does. Tasks 3 and 4 are checked below as one of each.
        fake.states[numbered(pick)] = pick % 3 == 0 ? LoadStatus::Failed : LoadStatus::Loaded;
        expected.push_back(pick);
        ASSERT_EVENTUALLY_EQ(completed.size(), expected.size());
    }
    EXPECT_EQ(completed, expected);
    QStringList in_order;
    for (int i = 0; i < 10; ++i)
        in_order.append(numbered(i));
    EXPECT_EQ(fake.requested, in_order) << "waiting requests start oldest first";
    EXPECT_EQ(tasks[3]->status, LoadStates::FAILED);
    EXPECT_EQ(tasks[4]->status, LoadStates::SUCCESS);
    ASSERT_TRUE(tasks[4]->result.has_value());
    EXPECT_TRUE(tasks[4]->result->success);
}

TEST(AsyncLoaderTest, AHeldResourceStillCompletesOnlyInAPollPassAndPollingStopsAfter) {
    FakePlatform fake;
    AsyncLoader loader(fake.backend());
    loader.start(8);
    fake.states[numbered(1)] = LoadStatus::Loaded;  // the platform already holds it
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 completed_after_ns = -1;
    auto task = loader.load_task(numbered(1));
    // Connecting after load_task is early enough only because the end is reported in a later pass,
    // even for a resource that is ready.
    QObject::connect(task.get(), &LoadTask::completed, &loader,
                     [&completed_after_ns, &elapsed] { completed_after_ns = elapsed.nsecsElapsed(); });
    EXPECT_EQ(task->status, LoadStates::LOADING) << "nothing is raised inside load_task";
    EXPECT_FALSE(task->result.has_value());
    EXPECT_TRUE(loader.polling());
    ASSERT_EVENTUALLY(completed_after_ns >= 0);
    EXPECT_GE(completed_after_ns, 900'000) << "at least one poll interval after the request";
    EXPECT_EQ(task->status, LoadStates::SUCCESS);

    EXPECT_FALSE(loader.polling());
    // Taken once polling has stopped; an unchanged count 30 ms later shows that no pass ran in
    // between.
    const int queries = fake.status_queries;
    QTest::qWait(30);
    EXPECT_EQ(fake.status_queries, queries) << "no pass runs while nothing is outstanding";
    loader.load_task(numbered(2));
    EXPECT_TRUE(loader.polling()) << "the next request starts polling again";
}

// Through the real platform loader, with an asset root of pictures.
class AsyncLoaderOnDisk : public ::testing::Test {
protected:
    // Writes one real picture and one file with the right ending but no image data. The
    // missing.png of the failure test is deliberately never written.
    AsyncLoaderOnDisk() {
        QDir(_assets.root()).mkpath(QStringLiteral("assets/images"));
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(_assets.path(QStringLiteral("assets/images/ok.png")), "PNG");
        _assets.write(QStringLiteral("assets/images/broken.png"), "no picture");
    }
    // The destructor body runs before the members are destroyed, so workers still reading files
    // are waited for while the temporary root exists.
    ~AsyncLoaderOnDisk() override { platform::ResourceLoader::instance().wait_for_workers(); }
    test::TempAssetRoot _assets;
};

TEST_F(AsyncLoaderOnDisk, FailuresRaiseFailedBeforeCompletedAndLoadGivesNone) {
    const struct {
        const char* path;
        const char* ending;
    } cases[] = {
        {"asset://assets/images/missing.png", "INVALID RESOURCE!"},
        {"asset://assets/images/broken.png", "LOAD FAILED!"},
    };
    AsyncLoader loader;
    loader.start(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        std::vector<std::string> events;
        QString error;
        auto task = loader.load_task(path);
        QObject::connect(task.get(), &LoadTask::failed, &loader, [&events, &error](const QString& text) {
            events.push_back("failed");
            error = text;
        });
        QObject::connect(task.get(), &LoadTask::success, &loader, [&events] { events.push_back("success"); });
        // The task is captured by reference and read inside the handler, to prove that its result
        // is already there when the signal arrives.
        QObject::connect(task.get(), &LoadTask::completed, &loader, [&events, &task](const LoadResult& result) {
            events.push_back(result.success ? "completed ok" : "completed failed");
            EXPECT_TRUE(task->result.has_value()) << "result is set before the events";
        });
        ASSERT_EVENTUALLY_EQ(events.size(), 2u);
        EXPECT_EQ(events, (std::vector<std::string>{"failed", "completed failed"}));
        EXPECT_EQ(error, QStringLiteral("Failed to load resource at path: ") + path + " " + c.ending);
        EXPECT_EQ(task->status, LoadStates::FAILED);
        EXPECT_FALSE(task->result->resource);
        EXPECT_EQ(task->result->error_info, error);

        QObject owner;
        // The optional tells a load that has not ended, which is empty, from one that ended
        // without a resource, which holds a null one.
        std::optional<platform::Resource> got;
        // The coroutine takes its pointers and path as parameters because the lambda is a
        // temporary: parameters are kept in the coroutine frame, while captures would be gone
        // after this statement.
        platform::spawn(&owner,
                        [](AsyncLoader* l, QString p, std::optional<platform::Resource>* out) -> platform::Task<> {
                            *out = co_await l->load(p);
                        }(&loader, path, &got));
        ASSERT_EVENTUALLY(got.has_value());
        EXPECT_TRUE(got->is_null());
    }
}

TEST_F(AsyncLoaderOnDisk, TwoLoadsOfOnePathBothGetThePicture) {
    AsyncLoader loader;
    loader.start(8);
    QObject owner;
    std::vector<QImage> got;
    // Both calls are spawned before the test waits, so the second asks for the path without
    // waiting for the first picture to arrive.
    auto load_into = [](AsyncLoader* l, std::vector<QImage>* out) -> platform::Task<> {
        out->push_back((co_await l->load(QStringLiteral("asset://assets/images/ok.png"))).image());
    };
    platform::spawn(&owner, load_into(&loader, &got));
    platform::spawn(&owner, load_into(&loader, &got));
    ASSERT_EVENTUALLY_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), QSize(64, 32));
    EXPECT_EQ(got[1].size(), QSize(64, 32));
}

TEST_F(AsyncLoaderOnDisk, AWaitingCallerThatWentAwayIsNeverResumed) {
    AsyncLoader loader;
    loader.start(8);
    bool resumed = false;
    // On the heap, so that it can be deleted while its coroutine still waits for the load.
    auto* owner = new QObject;
    platform::spawn(owner, [](AsyncLoader* l, bool* flag) -> platform::Task<> {
        (void)co_await l->load(QStringLiteral("asset://assets/images/ok.png"));
        *flag = true;
    }(&loader, &resumed));
    delete owner;
    // The load has to run to its end first: before that an unset flag would prove nothing, as
    // there would have been no moment to resume. The extra 10 ms leave time for a late resume.
    ASSERT_EVENTUALLY(!loader.polling() && loader.running() == 0);
    QTest::qWait(10);
    EXPECT_FALSE(resumed);
}

}  // namespace
