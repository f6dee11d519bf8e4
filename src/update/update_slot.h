// The update slot: one lock around at most one update session. A holder that
// fails while holding the lock poisons it, and from then on every attempt to
// take it yields "state poisoned" instead of a session that may be half
// changed.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "webshell/core/result.h"

namespace kivro::update {

// Which file on its volume the session wrote, so that a file put at the same
// name later is never taken for it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Work to do once, when the session that owns it ends: removing its
// unverified file. A session whose installer was handed off releases it.
class SessionEnd {
  public:
    SessionEnd() = default;
    explicit SessionEnd(std::function<void()> work) : work_(std::move(work)) {}
    SessionEnd(SessionEnd&& other) noexcept : work_(std::exchange(other.work_, nullptr)) {}
    SessionEnd& operator=(SessionEnd&& other) noexcept {
        if (this != &other) {
            run();
            work_ = std::exchange(other.work_, nullptr);
        }
        return *this;
    }
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;
    ~SessionEnd() { run(); }

    void release() { work_ = nullptr; }

  private:
    void run() {
        if (auto work = std::exchange(work_, nullptr)) work();
    }
    std::function<void()> work_;
};

struct UpdateSession {
    std::string path;       // update directory joined with the installer name
    uint64_t total = 0;     // size the page announced; 0: none
    uint64_t received = 0;  // decoded bytes appended since the session began
    FileIdentity file;      // the file begin created at `path`
    SessionEnd end;         // runs when the session is replaced or the slot goes
};

class UpdateSlot {
  public:
    // Access to the session while the lock is held. Leaving the scope by an
    // exception that was not yet in flight when the guard was taken poisons
    // the slot.
    class Guard {
      public:
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard();

        std::optional<UpdateSession>& session();
        // Set once an installer has been handed off: from then on this shell
        // takes no further update command.
        bool& installed();
        // Set while an install checks the session's file off the loop: no
        // other update command touches the session meanwhile, so the bytes
        // checked stay the bytes that run.
        bool& checking();
        // A private directory made because the usual one was taken by
        // someone else; empty while none was needed.
        std::string& fallback_dir();

      private:
        friend class UpdateSlot;
        explicit Guard(UpdateSlot& slot);

        UpdateSlot* slot_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_entry_;
    };

    UpdateSlot() = default;
    UpdateSlot(const UpdateSlot&) = delete;
    UpdateSlot& operator=(const UpdateSlot&) = delete;

    // Waits for the lock; "state poisoned" once a holder has failed.
    webshell::Result<Guard> lock();

  private:
    std::mutex mutex_;
    bool poisoned_ = false;  // written and read only under mutex_
    bool installed_ = false;
    bool checking_ = false;
    std::string fallback_dir_;
    std::optional<UpdateSession> session_;
};

}  // namespace kivro::update
