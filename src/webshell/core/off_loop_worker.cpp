/*
 * Threads take jobs from one deque under `lock_`, run them unlocked and pass what they return to
 * `run_on_loop_`.
 */
#include "webshell/core/off_loop_worker.h"

#include <utility>

namespace webshell {

OffLoopWorker::OffLoopWorker(RunOnLoop run_on_loop, unsigned threads) : run_on_loop_(std::move(run_on_loop)) {
    // Threads start on the first job: most runs never need one.
    threads_.reserve(threads == 0 ? 1 : threads);
    wanted_ = threads == 0 ? 1 : threads;
}

OffLoopWorker::~OffLoopWorker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    ready_.notify_all();
    // Joined without `lock_`, which serve() needs to finish; run() adds no thread once `stopping_`
    // is set.
    for (auto& thread : threads_) thread.join();
}

void OffLoopWorker::run(OffLoopJob job) {
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
        // A thread is added only when running and queued jobs outnumber threads: with 2 threads, 1
        // busy and 1 job queued, 1 + 1 > 2 fails and the idle thread takes it.
        if (threads_.size() < wanted_ && busy_ + jobs_.size() > threads_.size()) threads_.emplace_back([this] { serve(); });
    }
    ready_.notify_one();
}

void OffLoopWorker::serve() {
    for (;;) {
        OffLoopJob job;
        {
            std::unique_lock guard(lock_);
            ready_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
        }
        LoopContinuation then = job();
        bool stopping;
        {
            std::lock_guard guard(lock_);
            --busy_;
            stopping = stopping_;
        }
        if (then && !stopping) run_on_loop_(std::move(then));
    }
}

}  // namespace webshell
