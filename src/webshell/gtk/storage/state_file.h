// The remembered state kept as one file: read whole, replaced whole through
// a temporary file in the same folder that is flushed to disk and renamed
// over the old one.
#pragma once

#include <optional>
#include <string>

#include "webshell/core/state/remembered_state.h"

namespace webshell::gtk {

class StateFile final : public StateStorage {
  public:
    explicit StateFile(std::string path) : path_(std::move(path)) {}

    std::optional<std::string> read() override;
    Result<void> replace(std::string_view text) override;

  private:
    std::string path_;
};

}  // namespace webshell::gtk
