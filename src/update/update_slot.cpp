#include "update/update_slot.h"

#include <exception>
#include <utility>

namespace kivro::update {

UpdateSlot::Guard::Guard(UpdateSlot& slot)
    : slot_(&slot), lock_(slot.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

UpdateSlot::Guard::Guard(Guard&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)),
      lock_(std::move(other.lock_)),
      exceptions_at_entry_(other.exceptions_at_entry_) {}

UpdateSlot::Guard::~Guard() {
    // More exceptions in flight than when the lock was taken: this holder is
    // being unwound and may have left the session half changed.
    if (slot_ && std::uncaught_exceptions() > exceptions_at_entry_) slot_->poisoned_ = true;
}

std::optional<UpdateSession>& UpdateSlot::Guard::session() { return slot_->session_; }
bool& UpdateSlot::Guard::installed() { return slot_->installed_; }
bool& UpdateSlot::Guard::checking() { return slot_->checking_; }
std::string& UpdateSlot::Guard::fallback_dir() { return slot_->fallback_dir_; }

webshell::Result<UpdateSlot::Guard> UpdateSlot::lock() {
    Guard guard(*this);
    if (poisoned_) return webshell::error("state poisoned");
    return guard;
}

}  // namespace kivro::update
