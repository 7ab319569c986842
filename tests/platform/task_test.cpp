/*
 * Follows coroutine tasks from creation to destruction: when they run, who owns a suspended frame,
 * and what ends a wait. Small coroutines are bound to a QObject with spawn, and timers, frames,
 * signals or callbacks then resume them. The tests watch from outside, through values the
 * coroutines write via pointers and through the number of Sentinel objects alive inside their
 * frames. The fixture tests run at a hundredth of normal time, while the frame clock tests at the
 * end leave the scale alone.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frame_clock.h"
#include "platform/task.h"
#include "platform/task_scope.h"
#include "platform/waits.h"
#include "support/eventually.h"

using platform::Task;

namespace {

// Counts live instances so a test can tell that a destroyed frame freed its locals.
struct Sentinel {
    // A coroutine's locals are built when its body runs, so a lazy task that was never started
    // adds nothing here.
    static inline int alive = 0;
    Sentinel() { ++alive; }
    ~Sentinel() { --alive; }
    // A default copy would be destroyed without having been counted, and the number would drift
    // below the truth.
    Sentinel(const Sentinel&) = delete;
    Sentinel& operator=(const Sentinel&) = delete;
};

// Each test gets a fresh fixture, and its destructor restores the scale even when a failed ASSERT
// leaves the test body early.
class ShortTime : public ::testing::Test {
protected:
    ShortTime() { platform::clock::set_time_scale(0.01); }
    ~ShortTime() override { platform::clock::set_time_scale(1.0); }
};

using TaskTest = ShortTime;

// The frame holds only the pointer, so the log must outlive the task; null turns logging off.
Task<int> after(double seconds, int value, std::vector<int>* log) {
    co_await platform::wait_seconds(seconds);
    if (log)
        log->push_back(value);
    co_return value;
}

// The second wait starts after the first has ended, so the log reads 1, 2 although 0.5 is the
// longer wait.
Task<int> sum_of_two(std::vector<int>* log) {
    const int a = co_await after(0.5, 1, log);
    const int b = co_await after(0.2, 2, log);
    co_return a + b;
}

// Taking the task by value puts it in this frame, so destroying the frame destroys the inner task
// too. The target of the pointer must outlive both.
Task<> store(Task<int> task, int* out) {
    *out = co_await std::move(task);
}

TEST_F(TaskTest, LazyTaskRunsOnlyWhenAwaitedAndComposes) {
    std::vector<int> log;
    Task<int> task = sum_of_two(&log);
    // The two waits add up to 0.7 s, about 7 ms at this scale, so a task that started by itself
    // would have logged something by now.
    QTest::qWait(30);
    EXPECT_TRUE(log.empty()) << "a lazy task must not run before it is awaited";

    QObject owner;
    int result = 0;
    platform::spawn(&owner, store(std::move(task), &result));
    ASSERT_EVENTUALLY_EQ(result, 3);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(platform::scope_of(&owner).size(), 0) << "a finished task leaves its scope";
}

TEST_F(TaskTest, EagerTaskAwaitedBeforeOrAfterItFinished) {
    // With 0.0 the task is awaited while it still waits; with 2.0, about 20 ms here, it has
    // already finished and the await must pick up the stored result.
    for (const double delay_before_await : {0.0, 2.0}) {
        SCOPED_TRACE(delay_before_await);
        std::vector<int> log;
        Task<int> task = after(1.0, 7, &log);
        task.start();
        EXPECT_FALSE(task.done());
        QTest::qWait(platform::clock::timer_ms(delay_before_await));
        QObject owner;
        int result = 0;
        platform::spawn(&owner, store(std::move(task), &result));
        ASSERT_EVENTUALLY_EQ(result, 7);
        EXPECT_EQ(log.size(), 1u) << "an eager task runs once, however it is awaited";
    }
}

TEST_F(TaskTest, ScopeAdoptsAnEagerTaskAndDropsItWithTheOwner) {
    std::vector<int> log;
    // The log comes in as a parameter because parameters are copied into the coroutine frame,
    // while captures stay in the lambda object.
    auto make = [](std::vector<int>* out) -> Task<> {
        Sentinel alive;
        co_await platform::wait_seconds(1.0);
        out->push_back(1);
    };
    Task<> kept = make(&log);
    kept.start();
    Task<> dropped = make(&log);
    dropped.start();
    QObject owner;
    platform::spawn(&owner, std::move(kept));
    {
        QObject doomed;
        platform::spawn(&doomed, std::move(dropped));
    }
    // Two frames were alive; the end of doomed destroyed one at once, without waiting for its
    // timer.
    EXPECT_EQ(Sentinel::alive, 1);
    ASSERT_EVENTUALLY_EQ(log.size(), 1u);
    // Leaves time for the dropped task's timer, which would have added a second entry.
    QTest::qWait(platform::clock::timer_ms(1.0) + 20);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(Sentinel::alive, 0);
}

TEST_F(TaskTest, ShorterWaitsFinishFirst) {
    QObject owner;
    std::vector<int> log;
    int ignored = 0;
    // Spawned in the order 3, 1, 2, so a sorted log can only come from the length of the waits.
    platform::spawn(&owner, store(after(3.0, 3, &log), &ignored));
    platform::spawn(&owner, store(after(1.0, 1, &log), &ignored));
    platform::spawn(&owner, store(after(2.0, 2, &log), &ignored));
    ASSERT_EVENTUALLY_EQ(log.size(), 3u);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST_F(TaskTest, TaskFinishingAtOnceLeavesNothingBehind) {
    QObject owner;
    bool ran = false;
    platform::spawn(&owner, [](bool* flag) -> Task<> {
        *flag = true;
        co_return;
    }(&ran));
    // spawn runs the body up to its first suspension before it returns; this body has none, so it
    // is already finished.
    EXPECT_TRUE(ran);
    EXPECT_EQ(platform::scope_of(&owner).size(), 0);
}

// The heart of the matter: a suspended step of an owner that dies is destroyed,
// with the children it waits for, and nothing ever resumes it.
struct Target {
    int touched = 0;
};

// The function is held by value for a reason: a lambda coroutine reaches its captures through the
// lambda object, which must therefore live in this frame for as long as the wait does.
Task<> child_that_waits(std::shared_ptr<Target> target, std::function<Task<>()> make_wait) {
    Sentinel in_child;
    co_await make_wait();
    ++target->touched;
}

// Parent and child each raise the count after their await, so a resumption of either one shows up.
Task<> parent_that_waits(std::shared_ptr<Target> target, std::function<Task<>()> make_wait) {
    Sentinel in_parent;
    co_await child_that_waits(target, make_wait);
    ++target->touched;
}

TEST_F(TaskTest, WaitsOfADestroyedOwnerNeverResume) {
    // These two outlive each owner, so the signal and the callback can still be fired after the
    // frames are gone.
    QLineEdit sender;
    std::function<void()> late_done;
    const std::vector<std::pair<std::string, std::function<Task<>()>>> waits = {
        {"seconds", []() -> Task<> { co_await platform::wait_seconds(0.5); }},
        {"next frame", []() -> Task<> { co_await platform::next_frame(); }},
        {"end of frame", []() -> Task<> { co_await platform::end_of_frame(); }},
        {"signal", [&sender]() -> Task<> { (void)co_await platform::signal(&sender, &QLineEdit::textChanged); }},
        {"callback",
         [&late_done]() -> Task<> {
             // Stores the completion function without calling it, so that the loop can call it
             // once the owner is dead.
             co_await platform::callback<>([&late_done](std::function<void()> done) { late_done = done; });
         }},
    };
    for (const auto& [name, make_wait] : waits) {
        SCOPED_TRACE(name);
        auto target = std::make_shared<Target>();
        auto* owner = new QObject;
        platform::spawn(owner, parent_that_waits(target, make_wait));
        EXPECT_EQ(Sentinel::alive, 2) << "parent and child are suspended";
        delete owner;
        EXPECT_EQ(Sentinel::alive, 0) << "both frames are destroyed with their owner";

        // textChanged is emitted only when the text differs, and the distinct names guarantee that
        // in each round.
        sender.setText(QString::fromStdString(name));
        // Empty until the last entry has stored its function, and calling an empty std::function
        // throws.
        if (late_done)
            late_done();
        // One scaled second is twice the 0.5 s wait, so its timer has had the chance to fire.
        QTest::qWait(platform::clock::timer_ms(1.0) + 40);
        EXPECT_EQ(target->touched, 0);
        // The clock notices at its next frame, however late a loaded machine runs it.
        EXPECT_TRUE(QTest::qWaitFor([] { return !platform::FrameClock::instance().running(); }, 2000))
            << "a dead wait keeps no frames running";
    }
}

TEST_F(TaskTest, SignalWaitGivesTheArgumentOrNothingWhenTheSenderDies) {
    QObject owner;
    QLineEdit edit;
    std::optional<QString> text;
    bool resumed = false;
    platform::spawn(&owner, [](QLineEdit* e, std::optional<QString>* out, bool* flag) -> Task<> {
        *out = co_await platform::signal(e, &QLineEdit::textChanged);
        *flag = true;
    }(&edit, &text, &resumed));
    edit.setText(QStringLiteral("hello"));
    // The signal resumes the coroutine inside setText, with no pass of the event loop in between.
    ASSERT_TRUE(resumed);
    EXPECT_EQ(text, QStringLiteral("hello"));

    auto* doomed = new QLineEdit;
    // Has three states: empty while waiting, true after a signal, false when the wait ended
    // because the sender died.
    std::optional<bool> fired;
    platform::spawn(&owner, [](QLineEdit* e, std::optional<bool>* out) -> Task<> {
        *out = (co_await platform::signal(e, &QLineEdit::textChanged)).has_value();
    }(doomed, &fired));
    delete doomed;
    ASSERT_TRUE(fired.has_value()) << "a wait on a destroyed sender ends";
    EXPECT_FALSE(*fired);
}

TEST_F(TaskTest, CallbackWaitCompletesAtOnceOrLaterAndOnlyOnce) {
    QObject owner;
    std::vector<int> got;
    std::function<void(int)> keep;
    auto waiter = [](std::function<void(std::function<void(int)>)> start, std::vector<int>* out) -> Task<> {
        out->push_back(co_await platform::callback<int>(std::move(start)));
    };
    // Here the completion comes from inside the start function itself, and the value must not be
    // lost.
    platform::spawn(&owner, waiter([](auto done) { done(1); }, &got));
    EXPECT_EQ(got, (std::vector<int>{1}));
    platform::spawn(&owner, waiter([&keep](auto done) { keep = done; }, &got));
    EXPECT_EQ(got.size(), 1u);
    keep(2);
    // The wait was completed by 2, so a further call has no effect.
    keep(3);
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

TEST(FrameClockTest, FramesRunOnlyWhileSomebodyWaitsOrListens) {
    auto& clock = platform::FrameClock::instance();
    QObject owner;
    int frames_waited = 0;
    platform::spawn(&owner, [](int* n) -> Task<> {
        for (int i = 0; i < 3; ++i) {
            co_await platform::next_frame();
            ++*n;
        }
    }(&frames_waited));
    EXPECT_TRUE(clock.running());
    ASSERT_EVENTUALLY_EQ(frames_waited, 3);
    QTest::qWait(40);
    EXPECT_FALSE(clock.running()) << "no busy timer once nobody needs frames";

    int ticks = 0;
    double seen = 0;
    QElapsedTimer listened;
    {
        // The connections belong to this object, so leaving the block disconnects both and leaves
        // the clock without listeners.
        QObject listener;
        QObject::connect(&clock, &platform::FrameClock::fixed_tick, &listener, [&ticks] { ++ticks; });
        QObject::connect(&clock, &platform::FrameClock::frame, &listener, [&seen](double delta) { seen += delta; });
        listened.start();
        QTest::qWait(500);
    }
    // The fixed tick follows elapsed time, whatever the timer's jitter: never
    // ahead of it, and behind by little more than a frame unless the machine stalls.
    const double elapsed = static_cast<double>(listened.nsecsElapsed()) / 1e9;
    EXPECT_LE(ticks, elapsed / platform::FrameClock::FIXED_STEP + 1);
    EXPECT_GE(ticks, elapsed / platform::FrameClock::FIXED_STEP / 2);
    EXPECT_LE(seen, elapsed + 0.001);
    // For an elapsed time of 0.5 s the deltas must add up to more than 0.25 s and at most 0.501 s.
    EXPECT_GT(seen, elapsed / 2);
    // The frame after the listeners left is the last.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock.running(); }, 2000));
}

TEST(FrameClockTest, DeferRunsAfterTheCurrentEventAndSkipsDeadContexts) {
    auto& clock = platform::FrameClock::instance();
    std::vector<std::string> order;
    QObject alive;
    auto* doomed = new QObject;
    clock.defer(&alive, [&order] { order.push_back("deferred"); });
    // Its context is deleted before control returns to the event loop, so the entry must be
    // skipped, not called.
    clock.defer(doomed, [&order] { order.push_back("dead"); });
    // Work deferred from inside a deferred function joins the end of the order, after what was
    // already queued.
    clock.defer(&alive, [&order, &clock, &alive] {
        order.push_back("second");
        clock.defer(&alive, [&order] { order.push_back("next pass"); });
    });
    order.push_back("caller");
    delete doomed;
    ASSERT_EVENTUALLY_EQ(order.size(), 4u);
    EXPECT_EQ(order, (std::vector<std::string>{"caller", "deferred", "second", "next pass"}));
}

}  // namespace
