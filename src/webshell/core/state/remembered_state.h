// The shell's own small remembered state (answers to permission prompts, a
// zoom level, ...): text keys to text values, read once at start and written
// through on every change. Where the text is kept is the backend's business
// (a `StateStorage`); an unreadable or torn store reads as nothing
// remembered, never as an error.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/core/result.h"
#include "webshell/core/state/state_text.h"

namespace webshell {

class StateStorage {
  public:
    virtual ~StateStorage() = default;
    // The stored text, or null when there is none or it cannot be read.
    virtual std::optional<std::string> read() = 0;
    // Replaces the stored text as one step: afterwards a reader sees either
    // the old text or the new one, never a mix.
    virtual Result<void> replace(std::string_view text) = 0;
};

class RememberedState {
  public:
    explicit RememberedState(std::unique_ptr<StateStorage> storage);

    std::optional<std::string> get(std::string_view key) const;
    // Both write the whole state through before returning. On a failed write
    // the change stays in memory for this run and the error is returned.
    Result<void> set(std::string_view key, std::string_view value);
    Result<void> erase(std::string_view key);

  private:
    Result<void> save_locked();

    mutable std::mutex mutex_;
    std::unique_ptr<StateStorage> storage_;
    state::Entries entries_;
};

// Keys for what the shell remembers, so every part spells them alike.
namespace state_key {
// The user's answer about `kind` ("microphone", "notifications", ...) for `origin`.
std::string permission(std::string_view origin, std::string_view kind);
// The zoom level the user chose for the window labelled `label`.
std::string zoom(std::string_view label);
}  // namespace state_key

}  // namespace webshell
