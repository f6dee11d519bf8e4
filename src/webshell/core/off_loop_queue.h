// Blocking jobs that must not overlap and must keep their order (the speech
// client's runs, say), kept off the loop: one at a time on the app handle's
// worker, each one's continuation on the loop before the next job starts.
// Holding one worker thread at most, a queue of slow jobs never starves the
// other work off the loop. Used from the loop's thread only.
#pragma once

#include <deque>
#include <memory>

#include "webshell/core/app_handle.h"

namespace webshell {

class OffLoopQueue {
  public:
    OffLoopQueue() : state_(std::make_shared<State>()) {}

    void push(const AppHandlePtr& app, OffLoopJob job);

  private:
    struct State {
        std::deque<OffLoopJob> waiting;
        bool running = false;
    };
    static void start_next(const std::shared_ptr<State>& state, const AppHandlePtr& app);

    std::shared_ptr<State> state_;
};

}  // namespace webshell
