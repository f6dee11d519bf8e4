// Path commands: taking POSIX-style paths apart, joining, normalising and
// resolving them, as text. Only resolve_directory looks outside the text, and
// it asks the backend's resolver rather than the system.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/command_router.h"

namespace webshell {

// The user's base directories. Pages name them as `base_directory_name`
// says; a backend only finds where each one is.
enum class BaseDirectory { home, temp, cache, config, data, download, document, picture, video, audio, desktop,
                           public_share, templates };
std::string_view base_directory_name(BaseDirectory which);
std::optional<BaseDirectory> base_directory_named(std::string_view name);

// The backend's answer for a base directory of the user; nullopt when the
// system has none.
using DirectoryResolver = std::function<std::optional<std::string>(BaseDirectory which)>;

// The path arithmetic behind the commands, on text alone.
namespace path_text {
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
std::string basename(std::string_view path);
std::string dirname(std::string_view path);
std::string extname(std::string_view path);
inline bool is_absolute(std::string_view path) { return path.starts_with('/'); }
}  // namespace path_text

// `app_identifier` names the application's own folders (app_config, ...).
void register_path_commands(CommandRouter& router, DirectoryResolver directories, std::string app_identifier);

}  // namespace webshell
