// A libgsf input that reads an open file with pread only, so that reading
// never moves the file offset of the descriptor the caller goes on to use.
#pragma once

#include <gsf/gsf-input.h>

#include "handles/glib_handles.h"

namespace kivro::signature::authenticode {

// The descriptor must stay open while the input or any input made from it
// lives. Nothing if the file's size cannot be read.
webshell::GObjectPtr<GsfInput> make_fd_input(int fd);

}  // namespace kivro::signature::authenticode
