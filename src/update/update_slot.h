// The update slot: one lock around at most one update session. A holder that
// fails while holding the lock poisons it, and from then on every attempt to
// take it yields "state poisoned" instead of a session that may be half
// changed.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "webshell/core/result.h"

namespace kivro::update {

struct UpdateSession {
    std::string path;       // update directory joined with the installer name
    uint64_t total = 0;     // size the page announced; 0: none
    uint64_t received = 0;  // decoded bytes appended since the session began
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
    std::optional<UpdateSession> session_;
};

}  // namespace kivro::update
