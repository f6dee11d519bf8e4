// Where a verified installer goes before it is started: a fresh directory of
// its own inside the update directory, which no update command reaches (they
// only name files directly in the update directory), holding the file
// read-only. The opener of a package reads it from there at its own pace;
// the page can no longer change a byte of it.
#pragma once

#include <string>

#include "update/update_slot.h"
#include "webshell/core/result.h"

namespace kivro::update {

struct HandOffPlace {
    std::string dir;   // full path of the fresh directory
    std::string path;  // the installer's full path inside it
};

// Moves `name` (open and verified as `fd`) from the update directory `dir`
// (its path `dir_path`) into a fresh directory beside it and takes away its
// write permission; `executable` keeps it runnable by its owner. Fails when
// what it moved is not the file on `fd`, and then leaves nothing behind.
webshell::Result<HandOffPlace> move_out_of_reach(int dir, const std::string& dir_path, const std::string& name,
                                                 int fd, bool executable);

// Removes a hand-off that came to nothing (the installer could not start).
void remove_hand_off(const HandOffPlace& place);

}  // namespace kivro::update
