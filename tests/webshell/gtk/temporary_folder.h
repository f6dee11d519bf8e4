// A private folder under the system's temporary one for a test's files,
// removed with everything in it when the test is over.
#pragma once

#include <glib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "handles/glib_handles.h"

namespace webshell::gtk {

class TemporaryFolder {
  public:
    // `pattern` ends in XXXXXX, as g_dir_make_tmp takes it.
    explicit TemporaryFolder(const char* pattern) {
        GCharPtr made(g_dir_make_tmp(pattern, nullptr));
        if (!made) throw std::runtime_error("no temporary folder");
        path_ = made.get();
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace webshell::gtk
