// The error texts a page reads when a call fails for a reason of the
// shell's own (not of the command's arguments), in one place so that every
// backend says the same.
#pragma once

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
// Images a page hands over.
inline constexpr char kUnsupportedImage[] = "unsupported image format: PNG or JPEG expected";
inline constexpr char kImageWithoutPixels[] = "image has no pixels";

}  // namespace webshell::page_errors
