// The update directory and safe access to the files in it.
//
// It is this user's alone: "kivro-update" in the user's runtime directory
// when there is one, else "kivro-update-<uid>" in the temporary directory.
// Either spot may be reachable by others, so a directory is only used when it
// is a real directory (not a symbolic link), owned by the current user and
// not writable by group or others; a spot taken by someone else gives way to
// a fresh private directory beside it. A directory is opened once per command
// and every file in it is reached relative to that open directory, without
// following links, so swapping a path component after the check cannot
// redirect a write or an execution.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "handles/posix_handles.h"
#include "webshell/core/result.h"

namespace kivro::update {

inline constexpr std::string_view kUpdateDirName = "kivro-update";

// The current user's temporary directory: TMPDIR when it is set to an
// absolute path, else /tmp. Without a trailing "/".
std::string user_temp_dir();

// XDG_RUNTIME_DIR when it is absolute and names a directory owned by the
// current user; without a trailing "/".
std::optional<std::string> user_runtime_dir();

// The usual update directory: the runtime directory joined with
// "kivro-update", else the temporary directory joined with
// "kivro-update-<uid>".
std::string update_dir_path();

struct OpenDir {
    std::string path;
    webshell::UniqueFd fd;
};

// A directory made fresh for this shell, "kivro-update-<uid>-XXXXXX" in the
// temporary directory (mode 0700), for when the usual one is taken.
webshell::Result<OpenDir> make_fallback_dir();

// Creates `dir` (mode 0700) and any missing parents, then opens it as
// open_private_dir does.
webshell::Result<webshell::UniqueFd> create_private_dir(const std::string& dir);

// Opens an existing directory after the checks above; the error says which
// check failed, or is the system's text.
webshell::Result<webshell::UniqueFd> open_private_dir(const std::string& dir);

// `prefix` followed by random letters and digits: a name to create with
// O_EXCL or mkdir, trying again with another one should it exist.
std::string random_name(std::string_view prefix);

// The directory part and the last component of a session's path.
std::string dir_of(std::string_view path);
std::string name_of(std::string_view path);

// The system's text for an errno value ("No space left on device").
std::string system_error_text(int errnum);

}  // namespace kivro::update
