// The remembered state's writes, kept off the thread that changes it: each
// write replaces the whole store and waits for the disk, which must not hold
// the loop. One thread of the writer's own, started at the first write,
// writes the newest text it was given; a text given while a write runs waits
// for it, and a newer one takes its place, so no more than one write is ever
// behind. finish() waits until the last text given is written.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace webshell {

class StateStorage;

class StateWriter {
  public:
    // `failed` hears why a write failed, on the writer's thread.
    StateWriter(StateStorage& storage, std::function<void(const std::string& reason)> failed);
    // Finishes the last write first.
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    // Writes `text` in place of any text not yet being written.
    void write(std::string text);
    // Returns once everything given so far is written (or failed).
    void finish();

  private:
    void serve();

    StateStorage& storage_;
    std::function<void(const std::string&)> failed_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<std::string> next_;  // under lock_
    bool writing_ = false;             // under lock_
    bool stopping_ = false;            // under lock_
    std::thread thread_;
};

}  // namespace webshell
