// The update directory "kivro-update" under the current user's temporary
// directory, and safe access to the files in it.
//
// The directory sits in a place other users can write to, so it is only used
// when it is a real directory (not a symbolic link), owned by the current
// user and not writable by group or others. It is opened once per command and
// every file in it is reached relative to that open directory, without
// following links, so swapping a path component after the check cannot
// redirect a write or an execution.
#pragma once

#include <string>
#include <string_view>

#include "update/unique_fd.h"
#include "webshell/core/result.h"

namespace kivro::update {

inline constexpr std::string_view kUpdateDirName = "kivro-update";

// The current user's temporary directory: TMPDIR when it is set to an
// absolute path, else /tmp. Without a trailing "/".
std::string user_temp_dir();

// user_temp_dir() joined with "kivro-update".
std::string update_dir_path();

// Creates `dir` (mode 0700) and any missing parents, then opens it as
// open_private_dir does.
webshell::Result<UniqueFd> create_private_dir(const std::string& dir);

// Opens an existing directory after the checks above; the error says which
// check failed, or is the system's text.
webshell::Result<UniqueFd> open_private_dir(const std::string& dir);

// The directory part and the last component of a session's path.
std::string dir_of(std::string_view path);
std::string name_of(std::string_view path);

// The system's text for an errno value ("No space left on device").
std::string system_error_text(int errnum);

}  // namespace kivro::update
