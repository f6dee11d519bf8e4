#include "webshell/core/state/state_writer.h"

#include <utility>

#include "webshell/core/state/remembered_state.h"

namespace webshell {

StateWriter::StateWriter(StateStorage& storage, std::function<void(const std::string& reason)> failed)
    : storage_(storage), failed_(std::move(failed)) {}

StateWriter::~StateWriter() {
    finish();
    {
        std::lock_guard hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void StateWriter::write(std::string text) {
    {
        std::lock_guard hold(lock_);
        next_ = std::move(text);
        // Most runs never change the state: the thread comes with the first write.
        if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    }
    changed_.notify_all();
}

void StateWriter::finish() {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return !next_ && !writing_; });
}

void StateWriter::serve() {
    std::unique_lock hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stopping_ || next_; });
        if (!next_) return;  // stopping, and nothing left to write
        std::string text = std::move(*next_);
        next_.reset();
        writing_ = true;
        hold.unlock();
        auto written = storage_.replace(text);
        if (!written && failed_) failed_(written.error());
        hold.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace webshell
