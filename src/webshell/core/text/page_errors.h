// The error texts a page reads when a call fails for a reason of the
// shell's own (not of the command's arguments), in one place so that every
// backend says the same.
#pragma once

#include <string>
#include <string_view>

namespace webshell::page_errors {

// The call did not arrive as the page API sends it.
inline constexpr char kMalformedCall[] = "malformed command call";
// The call could not reach the shell, or its reply could not be read (the
// view went while the call was on its way); the web process answers it.
inline constexpr char kNoShellAnswer[] = "the shell gave no answer";
// The window the call was about went while it was on its way.
inline constexpr char kWindowClosed[] = "the window is closed";
inline constexpr char kWindowNotShown[] = "the window is not shown, so it cannot show a menu";
inline constexpr char kNoDeveloperTools[] = "developer tools are not enabled in this web view";
// A window or view the call names (or its caller's) that is not there.
inline constexpr char kWindowNotFound[] = "window not found";
inline constexpr char kWebviewNotFound[] = "webview not found";
// Menus and tray icons where the backend draws none.
inline constexpr char kNoMenusHere[] = "menus cannot be shown here";
inline constexpr char kMenusUnavailable[] = "menus are not available";  // a window that draws none
inline constexpr char kNoMainWindowForMenu[] = "there is no main window to show the application menu";
inline constexpr char kNoTrayHere[] = "tray icons are not supported here";
// Images a page hands over.
inline constexpr char kUnsupportedImage[] = "unsupported image format: PNG or JPEG expected";
inline constexpr char kImageWithoutPixels[] = "image has no pixels";
// `format` is the format's name ("PNG"); `detail` the decoder's own words, or
// empty when it gave none.
inline std::string cannot_decode_image(std::string_view format, std::string_view detail) {
    std::string text = "cannot decode the " + std::string(format) + " image";
    if (!detail.empty()) text += ": " + std::string(detail);
    return text;
}
// Image files a page names.
inline std::string image_path_not_absolute(std::string_view path) {
    return "image path " + std::string(path) + " is not absolute";
}
inline std::string image_path_outside(std::string_view path) {
    return "image path " + std::string(path) + " is outside the application's folders";
}
inline std::string cannot_open_image_file(std::string_view path) { return "cannot open image file " + std::string(path); }
// `reason` is the reader's.
inline std::string cannot_read_image_file(std::string_view path, std::string_view reason) {
    return "cannot read image file " + std::string(path) + ": " + std::string(reason);
}
inline std::string image_file_too_large(std::string_view path) {
    return "image file " + std::string(path) + " is too large";
}
// A reader's reason for a name that holds no regular file (a folder, a FIFO).
inline constexpr char kNotRegularFile[] = "not a regular file";

}  // namespace webshell::page_errors
