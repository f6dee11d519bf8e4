// The loop's primitives every controller builds on: a restartable timer, and
// work kept off the loop whose answer comes back through the loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "fake_platform.h"
#include "webshell/core/loop_timer.h"
#include "webshell/core/off_loop_queue.h"
#include "webshell/core/off_loop_worker.h"

namespace webshell {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;

// Checks a restartable timer, a thread worker and a one-at-a-time queue. The timer cases step a
// manual clock, so no real time passes in them. The worker and queue cases use real threads: a job
// runs on a worker thread and returns a continuation, or null when it has no answer, and the
// worker posts that continuation to a TestLoop. Nothing posted there runs until the test calls
// drain on its own thread. The loop is declared ahead of the worker or handle that posts to it,
// because both keep a reference to it.
TEST(RestartableTimer, ARestartReplacesTheBeatAndAFireMayStartTheNext) {
    ManualClock clock;
    RestartableTimer timer(clock.starter());
    std::vector<std::string> fired;
    timer.start(100ms, [&] { fired.push_back("first"); });
    // Takes the place of the 100 ms beat, so at 200 ms nothing has fired, and "second" comes at
    // 300 ms.
    timer.start(300ms, [&] {
        fired.push_back("second");
        // Starting the timer inside its own callback must leave the new beat pending: it is due at
        // 300 + 50 = 350 ms.
        timer.start(50ms, [&] { fired.push_back("third"); });
    });
    clock.advance(200ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(100ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(timer.pending());
    clock.advance(50ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"second", "third"}));
    EXPECT_FALSE(timer.pending());
}

TEST(RestartableTimer, CancelledOrDroppedItNeverFires) {
    ManualClock clock;
    bool fired = false;
    {
        RestartableTimer timer(clock.starter());
        timer.start(10ms, [&] { fired = true; });
        timer.cancel();
        // This second start is left running when the scope ends, so cancel covers the first beat
        // and the timer's destructor has to cover this one.
        timer.start(10ms, [&] { fired = true; });
    }
    clock.advance(1s);
    EXPECT_FALSE(fired);
    EXPECT_EQ(clock.pending(), 0u);
}

// A loop of its own: a queue the test drains on its thread.
struct TestLoop {
    // Called on worker threads while the test thread may be draining, hence the lock.
    void post(LoopContinuation then) {
        std::lock_guard guard(lock);
        queued.push_back(std::move(then));
    }
    std::size_t drain() {
        std::vector<LoopContinuation> now;
        {
            std::lock_guard guard(lock);
            // The batch is taken under the lock but run after it is released. The mutex is not
            // recursive, so a continuation that posts would otherwise block itself; what it posts
            // waits for the next drain.
            now.swap(queued);
        }
        for (auto& then : now) then();
        return now.size();
    }
    std::mutex lock;
    std::vector<LoopContinuation> queued;
};

TEST(OffLoopWorker, JobsRunOffTheLoopAndTheirAnswersComeBackThroughIt) {
    TestLoop loop;
    const auto loop_thread = std::this_thread::get_id();
    std::promise<std::thread::id> ran_on;
    std::atomic<bool> answered = false;
    {
        OffLoopWorker worker([&](LoopContinuation then) { loop.post(std::move(then)); }, 2);
        worker.run([&]() -> LoopContinuation {
            ran_on.set_value(std::this_thread::get_id());
            // Stays false both when the answer runs on the wrong thread and when it never runs, so
            // one check at the end covers the two.
            return [&] { answered = std::this_thread::get_id() == loop_thread; };
        });
        EXPECT_NE(ran_on.get_future().get(), loop_thread);
        // Polls up to 500 times, 2 ms apart, about a second, until a drain has run something. This
        // happens inside the worker's scope, since answers still out when the worker ends are
        // dropped.
        for (int i = 0; i < 500 && loop.drain() == 0; ++i) std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(answered);
}

TEST(OffLoopWorker, ABlockedJobHoldsNeitherTheLoopNorTheNextJob) {
    TestLoop loop;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> second_ran;
    OffLoopWorker worker([&](LoopContinuation then) { loop.post(std::move(then)); }, 2);
    // Holds one of the two threads until release is set, so the second job can finish in time only
    // on the other one.
    worker.run([released]() -> LoopContinuation {
        released.wait();
        return nullptr;
    });
    worker.run([&]() -> LoopContinuation {
        second_ran.set_value();
        return nullptr;
    });
    EXPECT_EQ(second_ran.get_future().wait_for(5s), std::future_status::ready);
    release.set_value();
}

TEST(OffLoopWorker, JobsLeftAtTheEndAreDroppedAndNoAnswerReachesTheLoop) {
    TestLoop loop;
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> later_jobs = 0;
    {
        // With a single thread, the blocked first job keeps the three later ones waiting in line.
        OffLoopWorker worker([&](LoopContinuation then) { loop.post(std::move(then)); }, 1);
        worker.run([&, released]() -> LoopContinuation {
            started.set_value();
            released.wait();
            return [] {};
        });
        for (int i = 0; i < 3; ++i) worker.run([&]() -> LoopContinuation {
            ++later_jobs;
            return nullptr;
        });
        // Makes sure the first job is already running when the scope ends; otherwise it could be
        // dropped unstarted like the rest.
        started.get_future().wait();
        // The release has to come from another thread, because this one goes straight on into the
        // worker's destructor while the job is still blocked.
        std::thread([&] {
            std::this_thread::sleep_for(20ms);
            release.set_value();
        }).detach();
    }
    EXPECT_EQ(later_jobs, 0);
    // The first job did return a continuation, yet it finished during the teardown, so nothing may
    // have been posted.
    EXPECT_EQ(loop.drain(), 0u);
}

// A handle whose work goes to a worker of two threads and comes back
// through the test's loop.
struct WorkerHandle final : AppHandle {
    explicit WorkerHandle(TestLoop& loop) : worker([&loop](LoopContinuation then) { loop.post(std::move(then)); }, 2) {}
    bool emit(std::string_view, std::string) override { return true; }
    void exit(int) override {}
    void run_off_loop(OffLoopJob job) override { worker.run(std::move(job)); }
    OffLoopWorker worker;
};

TEST(OffLoopQueue, JobsRunOneAtATimeInOrderEachAnsweredBeforeTheNextStarts) {
    TestLoop loop;
    auto handle = std::make_shared<WorkerHandle>(loop);
    OffLoopQueue queue;
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::mutex order_lock;
    std::vector<std::string> order;
    const auto note = [&](std::string what) {
        std::lock_guard guard(order_lock);
        order.push_back(std::move(what));
    };
    for (int i = 0; i < 5; ++i) {
        queue.push(handle, [&, i]() -> LoopContinuation {
            // Two overlapping jobs would bring running to 2, and most keeps the highest value
            // seen.
            most = std::max(most.load(), ++running);
            note("run " + std::to_string(i));
            std::this_thread::sleep_for(5ms);
            --running;
            return [&, i] { note("answer " + std::to_string(i)); };
        });
    }
    // Meanwhile the worker's other thread is free for other work.
    std::promise<void> other_ran;
    handle->run_off_loop([&]() -> LoopContinuation {
        other_ran.set_value();
        return nullptr;
    });
    EXPECT_EQ(other_ran.get_future().wait_for(5s), std::future_status::ready);
    for (int i = 0; i < 2000; ++i) {
        // Drained before order_lock is taken, because an answer calls note, which takes the same
        // lock. Draining on every pass is needed, as the next job starts after the previous answer
        // has run; five runs and five answers make the 10 entries awaited.
        loop.drain();
        std::lock_guard guard(order_lock);
        if (order.size() == 10) break;
        std::this_thread::sleep_for(1ms);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        expected.push_back("run " + std::to_string(i));
        expected.push_back("answer " + std::to_string(i));
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(most, 1);
}

}  // namespace
}  // namespace webshell
