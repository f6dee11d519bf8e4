// The core's file-system acts for the application's own files, on POSIX:
// every act relative to an open folder descriptor, no link followed.
#pragma once

#include "webshell/core/storage/storage_files.h"

namespace webshell::gtk {

class PosixStorageFiles final : public StorageFiles {
  public:
    Result<void> make_private_folder(const std::string& path) override;
    std::unique_ptr<OpenFolder> open_folder(const std::string& path) override;
    std::unique_ptr<StateStorage> state_file(const std::string& path) override;
};

}  // namespace webshell::gtk
