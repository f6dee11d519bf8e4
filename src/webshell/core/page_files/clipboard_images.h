// The platform's part in handing a pasted image to a page: the image the
// clipboard holds, written as a PNG file of the user's own, and removed
// again once the page is done with it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace webshell {

// What save_image makes under its folder: a folder whose name begins with
// the prefix (the rest is the backend's, unique), holding the one file.
inline constexpr std::string_view kPastedFolderPrefix = "paste-";
inline constexpr std::string_view kPastedFileName = "image.png";

class ClipboardImages {
  public:
    virtual ~ClipboardImages() = default;
    // Writes the image the clipboard holds now as kPastedFileName in a new
    // folder of kPastedFolderPrefix under `folder` (both made private: 0700, the file 0600, and
    // `folder` with its parents where missing); `done` runs on the loop
    // with the file's path, or an error when the clipboard holds no image or
    // it cannot be written.
    virtual void save_image(const std::string& folder, std::function<void(Result<std::string> path)> done) = 0;
    // Removes a file save_image made, and its folder.
    virtual void remove(const std::string& path) = 0;
    // Removes what save_image made in `folder` that is still there (a run
    // that ended without tidying up): its folders and their file, nothing
    // else, following no link.
    virtual void remove_leftovers(const std::string& folder) = 0;
};

}  // namespace webshell
