// Shared by the fuzz targets: the input as an open file, and the setting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "update/signature/publisher.h"

namespace kivro::signature::fuzz {

// A memory file holding `data`, or -1; the caller closes it.
int memory_file(const std::uint8_t* data, std::size_t size);

// Drops GLib log messages of the libraries for the fuzz run.
void quiet_library_logs();

// A configured setting with a real (throw-away) root, so that inputs can
// reach the chain check.
const PublisherSetting& fuzz_publisher();

}  // namespace kivro::signature::fuzz
