// The file system under the shell's downloads, on POSIX: a reserved file
// made with mkstemp, a move that refuses to replace in one step where the
// file system can, else a link and an unlink.
#pragma once

#include "webshell/core/downloads/download_seam.h"

namespace webshell::gtk {

class PosixDownloadFiles final : public DownloadFiles {
  public:
    bool is_folder(const std::string& path) override;
    FileResult<std::string> create_unique(const std::string& pattern) override;
    FileResult<bool> move_unless_taken(const std::string& from, const std::string& to) override;
    std::error_code move_over(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    std::string uri_of(const std::string& path) override;
};

}  // namespace webshell::gtk
