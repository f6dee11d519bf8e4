// The publisher directory's files as compiled into this build; empty when the
// build names no publisher directory.
#pragma once

#include <vector>

#include "update/signature/publisher_files.h"

namespace kivro::signature {

std::vector<PublisherFile> embedded_publisher_files();

}  // namespace kivro::signature
