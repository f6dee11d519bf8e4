// Helpers for the update tests: a private temporary directory that TMPDIR
// points at, a recording application handle, and small file utilities.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "webshell/core/app_handle.h"

namespace kivro::update::testing {

// A test double of the application handle: the real one belongs to the
// window backend. It records every event and every exit request.
class RecordingApp : public webshell::AppHandle {
  public:
    struct Event {
        std::string name;
        std::string payload;
    };
    using Clock = std::chrono::steady_clock;

    bool emit(std::string_view event, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(event), std::move(payload_json)});
        return emit_result_;
    }
    void exit(int status) override {
        std::lock_guard lock(mutex_);
        exits_.push_back({status, Clock::now()});
        changed_.notify_all();
    }

    void fail_emits() { emit_result_ = false; }
    std::vector<Event> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::pair<int, Clock::time_point>> exits() {
        std::lock_guard lock(mutex_);
        return exits_;
    }
    // Waits until `count` exit requests have come in, or `limit` has passed.
    bool wait_for_exits(size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return exits_.size() >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool emit_result_ = true;
    std::vector<Event> events_;
    std::vector<std::pair<int, Clock::time_point>> exits_;
};

// A fresh directory under the system's temporary directory, removed again
// at the end; TMPDIR points into it while it lives, and XDG_RUNTIME_DIR is
// unset unless a test sets it.
class ScopedTmpdir {
  public:
    ScopedTmpdir();
    ~ScopedTmpdir();
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Sets TMPDIR to `dir` (a path inside root(), or any text).
    void point_tmpdir_at(const std::string& dir);
    void point_runtime_dir_at(const std::string& dir);
    // The usual update directory while TMPDIR points at root().
    std::filesystem::path update_dir() const;

  private:
    std::filesystem::path root_;
    std::optional<std::string> saved_;
    std::optional<std::string> saved_runtime_;
};

std::string encode_base64(std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Waits for a file that another process writes; false after `limit`.
bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit);

}  // namespace kivro::update::testing
