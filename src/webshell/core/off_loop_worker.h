// Blocking work (hashing a file, waiting for a child program) kept off the
// loop: it runs on a thread of the worker's own, and what it returns runs
// back on the loop, so a page's calls keep being answered meanwhile.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace webshell {

// What the worker hands back to the loop once a job is done.
using LoopContinuation = std::function<void()>;
using OffLoopJob = std::function<LoopContinuation()>;
using RunOnLoop = std::function<void(LoopContinuation)>;

class OffLoopWorker {
  public:
    // `run_on_loop` must be safe from any thread.
    OffLoopWorker(RunOnLoop run_on_loop, unsigned threads);
    // Jobs not yet started are dropped; running ones finish first, and their
    // continuations are not run.
    ~OffLoopWorker();
    OffLoopWorker(const OffLoopWorker&) = delete;
    OffLoopWorker& operator=(const OffLoopWorker&) = delete;

    // Runs `job` on a worker thread; the continuation it returns (if any)
    // then runs on the loop. Jobs start in the order given.
    void run(OffLoopJob job);

  private:
    void serve();

    RunOnLoop run_on_loop_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<OffLoopJob> jobs_;
    bool stopping_ = false;
    unsigned wanted_ = 1;
    unsigned busy_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace webshell
