// The clipboard's image as a private PNG file (core/page_files/clipboard_images.h).
// The clipboard's bytes are received on the loop; the image is decoded,
// encoded as PNG and written off it (a large image keeps both busy for a
// good part of a second), and `done` runs on the loop.
#pragma once

#include <functional>

#include "webshell/core/off_loop_worker.h"
#include "webshell/core/page_files/clipboard_images.h"

namespace webshell::gtk {

class GtkClipboardImages final : public ClipboardImages {
  public:
    // `run_off_loop` runs a job off the loop and its continuation back on it
    // (the app handle's `run_off_loop`).
    explicit GtkClipboardImages(std::function<void(OffLoopJob)> run_off_loop) : run_off_loop_(std::move(run_off_loop)) {}

    void save_image(const std::string& folder, std::function<void(Result<std::string> path)> done) override;
    void remove(const std::string& path) override;
    void remove_leftovers(const std::string& folder) override;

  private:
    std::function<void(OffLoopJob)> run_off_loop_;
};

}  // namespace webshell::gtk
