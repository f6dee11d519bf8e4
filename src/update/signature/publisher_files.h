// The publisher directory as a list of files: read from disk by the loader and
// the build-time embedder, or compiled into the program, and parsed the same
// way in both cases.
#pragma once

#include <string>
#include <vector>

#include "update/signature/publisher.h"
#include "webshell/core/result.h"

namespace kivro::signature {

struct PublisherFile {
    std::string path;     // relative to the directory, '/'-separated
    std::string content;
};

// Every regular file below `dir`, sorted by path.
webshell::Result<std::vector<PublisherFile>> read_publisher_files(const std::string& dir);

// Checks the layout and parses every file; the result is `configured`.
webshell::Result<PublisherSetting> parse_publisher_files(const std::vector<PublisherFile>& files);

}  // namespace kivro::signature
