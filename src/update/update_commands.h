// The three self-update commands. The dispatcher reads the page's arguments,
// hands over the update slot and the application handle, and turns the
// results into replies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/signature/installer_kind.h"
#include "update/update_slot.h"
#include "webshell/core/app_handle.h"
#include "webshell/core/result.h"

namespace kivro::update {

inline constexpr std::string_view kProgressEvent = "kivro://update-progress";

// The refusals of a shell that has handed an installer off, and of a chunk
// that would take the file past the size the page announced.
inline constexpr char kAlreadyInstalled[] = "update already installed";
inline constexpr char kBeingChecked[] = "the installer is being checked";
inline constexpr char kPastTotal[] = "chunk exceeds total";

// Checks the installer open on `fd` before it is started; any error refuses
// it. In the shell: kivro::signature::check_installer, the built-in
// publisher's check in the installer-check module.
using InstallerVerifier = std::function<webshell::Result<void>(int fd, kivro::signature::InstallerKind)>;

// Opens a new session: derives the installer name, finds or creates the
// update directory, removes what an earlier shell left there, creates a fresh
// empty installer file and replaces any earlier session (whose file goes).
// Replies with the file's full path (invalid UTF-8 as U+FFFD).
webshell::Result<std::string> update_begin(UpdateSlot& slot, std::string_view filename,
                                           std::optional<uint64_t> total);

// Decodes one base64 piece and appends it to the session's file, then emits
// the progress event (before returning). A piece that cannot be written in
// full leaves the file as it was. Replies with the new byte count.
webshell::Result<uint64_t> update_chunk(UpdateSlot& slot, std::string_view data, webshell::AppHandle& app);

// Checks the file against the session, verifies it, moves it out of reach
// of the other commands, starts it and asks the application to exit 900 ms
// later. Replies with the installer's full path in its new place.
webshell::Result<std::string> update_install(UpdateSlot& slot, const webshell::AppHandlePtr& app,
                                             const InstallerVerifier& verify);

}  // namespace kivro::update
