/*
 * Runs jobs as a chain in which each job's continuation, back on the loop, starts the next, so
 * `state_` is touched on the loop alone and needs no lock.
 */
#include "webshell/core/off_loop_queue.h"

#include <utility>

namespace webshell {

void OffLoopQueue::push(const AppHandlePtr& app, OffLoopJob job) {
    if (!app) {  // no loop at all: the job and its answer run at once
        if (auto then = job()) then();
        return;
    }
    state_->waiting.push_back(std::move(job));
    if (!state_->running) start_next(state_, app);
}

void OffLoopQueue::start_next(const std::shared_ptr<State>& state, const AppHandlePtr& app) {
    if (state->waiting.empty()) {
        state->running = false;
        return;
    }
    state->running = true;
    OffLoopJob job = std::move(state->waiting.front());
    state->waiting.pop_front();
    app->run_off_loop([job = std::move(job), state, app]() -> LoopContinuation {
        LoopContinuation then = job();
        // Holding `state` rather than the queue lets jobs still waiting run after the queue is
        // destroyed.
        return [then = std::move(then), state, app] {
            if (then) then();
            start_next(state, app);
        };
    });
}

}  // namespace webshell
