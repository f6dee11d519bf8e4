// Typed application state: at most one value per type, registered once and
// shared by every command that asks for it.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace webshell {

class StateRegistry {
  public:
    // Registers `value` under its type unless a value of that type is already
    // there; then the old one stays and this returns false.
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    // The value registered under T, or null when there is none.
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto it = values_.find(std::type_index(typeid(T)));
        if (it == values_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

    // Lets go of every value, outside the lock, so that a value's owner can
    // tidy up (or even use the registry) as the application ends.
    void clear() {
        std::unordered_map<std::type_index, std::shared_ptr<void>> values;
        {
            std::lock_guard lock(mutex_);
            values.swap(values_);
        }
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace webshell
