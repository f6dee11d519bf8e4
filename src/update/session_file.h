// The installer file of an update session on disk: made fresh by begin,
// found again by identity, and removed when the session ends unverified.
//
// While a session lives, its file is held open with an exclusive lock on it,
// so that a later begin (of this shell or another) can tell a file that is
// still being written from one a crashed shell left behind.
#pragma once

#include <memory>
#include <string>

#include "handles/posix_handles.h"
#include "update/update_slot.h"
#include "webshell/core/result.h"

namespace kivro::update {

struct CreatedFile {
    std::shared_ptr<webshell::UniqueFd> lock;  // open and locked for the session's life
    FileIdentity identity;
};

// Creates an empty file of its own under a fresh name in `dir` and renames it
// to `name`. What was at `name` before (a file, a link, a pipe, a device) is
// replaced without ever being opened; a directory there is an error.
webshell::Result<CreatedFile> create_session_file(int dir, const std::string& name);

// The identity of an open file.
FileIdentity identity_of(int fd);

// Removes `path` when it is still the file `identity` names, reached through
// its private directory; anything else at that name stays.
void remove_session_file(const std::string& path, FileIdentity identity);

// What the session's end does: removes the file and lets go of its lock.
SessionEnd remove_at_session_end(std::string path, CreatedFile file);

// Removes the files a shell that ended without tidying up left directly in
// the update directory: regular files that no live session holds locked.
// Directories (handed-off installers) and other entries stay.
void remove_leftovers(int dir);

}  // namespace kivro::update
