// The shell's own small remembered state (answers to permission prompts, a
// zoom level, ...): text keys to text values, read once at start and written
// through on every change, at once or by a writer thread of its own
// (state_writer.h). Where the text is kept is the backend's business (a
// `StateStorage`); an unreadable or torn store reads as nothing remembered,
// never as an error.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/core/result.h"
#include "webshell/core/state/state_text.h"
#include "webshell/core/state/state_writer.h"

namespace webshell {

// The most the stored text may hold. The state is the user's answers, a
// line of about a hundred bytes each: a few kilobytes at most, so a store a
// thousand times larger is not ours, and reading it would only cost memory
// and time before the window.
inline constexpr std::size_t kMaxStateBytes = std::size_t{1} << 20;
// The stored text is the user's alone: read and written by the owner only.
inline constexpr unsigned kStateFileMode = 0600;

// Where the remembered state is kept; every backend holds to the same rules.
class StateStorage {
  public:
    virtual ~StateStorage() = default;
    // The stored text, or null when there is none or it cannot be read.
    // The store is opened without following a link and without waiting,
    // and read only when it is a regular file of at most kMaxStateBytes:
    // anything else (a link, a FIFO, a device, a folder, a larger file)
    // reads as nothing remembered, at once and unread, so that nothing put
    // in its place can hold the start back or fill memory.
    virtual std::optional<std::string> read() = 0;
    // Replaces the stored text as one step: afterwards a reader sees either
    // the old text or the new one, never a mix. The new file has mode
    // kStateFileMode, and whatever was in its place (a link included) is
    // replaced, never written through.
    virtual Result<void> replace(std::string_view text) = 0;
};

// How a change reaches the store.
enum class StateWrites {
    at_once,       // before set() or erase() returns, its failure returned
    in_background, // on the writer's thread, its failure logged; the running shell's
};

class RememberedState {
  public:
    explicit RememberedState(std::unique_ptr<StateStorage> storage, StateWrites writes = StateWrites::at_once);

    std::optional<std::string> get(std::string_view key) const;
    // Both write the whole state through (at once, or handed to the writer).
    // On a failed write the change stays in memory for this run; at once,
    // the error is returned.
    Result<void> set(std::string_view key, std::string_view value);
    Result<void> erase(std::string_view key);
    // Returns once every change so far is in the store (or its write failed).
    void finish_writes();

  private:
    Result<void> save_locked();

    mutable std::mutex mutex_;
    std::unique_ptr<StateStorage> storage_;
    std::unique_ptr<StateWriter> writer_;  // in the background only; goes before the storage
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
