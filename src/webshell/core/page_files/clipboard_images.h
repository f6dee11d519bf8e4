// The platform's part in handing a pasted image to a page: the image the
// clipboard holds, written as a PNG file of the user's own, and removed
// again once the page is done with it.
#pragma once

#include <functional>
#include <string>

#include "webshell/core/result.h"

namespace webshell {

class ClipboardImages {
  public:
    virtual ~ClipboardImages() = default;
    // Writes the image the clipboard holds now as `image.png` in a new
    // folder under `folder` (both made private: 0700, the file 0600, and
    // `folder` with its parents where missing); `done` runs on the loop
    // with the file's path, or an error when the clipboard holds no image or
    // it cannot be written.
    virtual void save_image(const std::string& folder, std::function<void(Result<std::string> path)> done) = 0;
    // Removes a file save_image made, and its folder.
    virtual void remove(const std::string& path) = 0;
    // Removes what save_image made in `folder` that is still there (a run
    // that ended without tidying up): its folders and their `image.png`,
    // nothing else, following no link.
    virtual void remove_leftovers(const std::string& folder) = 0;
};

}  // namespace webshell
