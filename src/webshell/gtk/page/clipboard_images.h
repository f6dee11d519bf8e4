// The clipboard's image as a private PNG file (core/page_files/clipboard_images.h).
#pragma once

#include "webshell/core/page_files/clipboard_images.h"

namespace webshell::gtk {

class GtkClipboardImages final : public ClipboardImages {
  public:
    void save_image(const std::string& folder, std::function<void(Result<std::string> path)> done) override;
    void remove(const std::string& path) override;
    void remove_leftovers(const std::string& folder) override;
};

}  // namespace webshell::gtk
