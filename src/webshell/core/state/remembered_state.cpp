#include "webshell/core/state/remembered_state.h"
#include "webshell/core/text/user_texts.h"

#include <cstdio>

namespace webshell {

RememberedState::RememberedState(std::unique_ptr<StateStorage> storage, StateWrites writes)
    : storage_(std::move(storage)) {
    if (!storage_) return;
    if (writes == StateWrites::in_background) {
        writer_ = std::make_unique<StateWriter>(*storage_, [](const std::string& reason) {
            std::fprintf(stderr, "%s\n", log_texts::cannot_keep_state(reason).c_str());
        });
    }
    // A store that reads more than it may hold is not ours, whatever the
    // backend let through.
    if (auto text = storage_->read(); text && text->size() <= kMaxStateBytes) {
        if (auto entries = state::decode(*text)) entries_ = std::move(*entries);
    }
}

std::optional<std::string> RememberedState::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

Result<void> RememberedState::set(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second == value) return {};
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::string(value));
    } else {
        it->second = std::string(value);
    }
    return save_locked();
}

Result<void> RememberedState::erase(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    entries_.erase(it);
    return save_locked();
}

Result<void> RememberedState::save_locked() {
    if (!storage_) return error("no place to keep the state");
    // What is written must read back at the next start.
    const std::string text = state::encode(entries_);
    if (text.size() > kMaxStateBytes) return error("the remembered state would be too large to read back");
    if (!writer_) return storage_->replace(text);
    writer_->write(text);
    return {};
}

void RememberedState::finish_writes() {
    if (writer_) writer_->finish();
}

namespace state_key {
std::string permission(std::string_view origin, std::string_view kind) {
    std::string key = "permission ";
    key += kind;
    key += ' ';
    key += origin;
    return key;
}

std::string zoom(std::string_view label) {
    std::string key = "zoom ";
    key += label;
    return key;
}
}  // namespace state_key

}  // namespace webshell
