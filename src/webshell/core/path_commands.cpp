#include "webshell/core/path_commands.h"

#include <array>
#include <utility>
#include <vector>

#include "webshell/core/json_text.h"

namespace webshell {
namespace path_text {

std::string normalize(std::string_view path) {
    const bool absolute = is_absolute(path);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);  // "/.." is "/"
            continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out.append(parts[i]);
    }
    return out.empty() ? "." : out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return normalize(joined);
}

namespace {

// `path` without the slashes at its end, keeping a lone "/".
std::string_view trim_trailing(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
}

}  // namespace

std::string basename(std::string_view path) {
    path = trim_trailing(path);
    if (path == "/") return "";
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string dirname(std::string_view path) {
    path = trim_trailing(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.ends_with('/')) parent.remove_suffix(1);
    return parent.empty() ? "/" : std::string(parent);
}

std::string extname(std::string_view path) {
    const std::string name = basename(path);
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0 || name == "..") return "";
    return name.substr(dot);
}

}  // namespace path_text

namespace {

using path_text::is_absolute;

void add(CommandRouter& router, const char* name, std::function<Result<std::string>(Invoke&)> command) {
    router.add_builtin(name, [command = std::move(command)](Invoke& call) {
        Result<std::string> result = command(call);
        call.answer(result);
    });
}

Result<std::string> path_arg(Invoke& call) {
    auto path = call.args().required_string(call.command(), "path");
    if (!path) return std::move(path).take_error();
    return std::string(path.value());
}

// The application's folders sit under the user's base folders, named by the
// application identifier.
struct AppDirectory {
    std::string_view name;
    std::string_view base;
};
constexpr std::array kAppDirectories{
    AppDirectory{"app_config", "config"},
    AppDirectory{"app_data", "data"},
    AppDirectory{"app_local_data", "data"},
    AppDirectory{"app_cache", "cache"},
    AppDirectory{"app_log", "data"},
};
constexpr std::array<std::string_view, 13> kBaseDirectories{
    "home", "temp", "cache", "config", "data", "download", "document",
    "picture", "video", "audio", "desktop", "public", "template",
};

Result<std::string> resolve_directory(const DirectoryResolver& directories, const std::string& app_identifier,
                                      std::string_view name) {
    std::string_view base = name;
    std::string suffix;
    bool known = false;
    for (const auto& app : kAppDirectories) {
        if (app.name == name) {
            base = app.base;
            suffix = app_identifier;
            if (name == "app_log") suffix += "/logs";
            known = true;
        }
    }
    for (const auto base_name : kBaseDirectories) known = known || base_name == name;
    if (!known) return error("unknown directory " + std::string(name));

    const std::optional<std::string> found = directories ? directories(base) : std::nullopt;
    // A relative answer would resolve against whatever the working folder is.
    if (!found || !is_absolute(*found)) return error("directory " + std::string(name) + " is not available");
    return path_text::join({*found, suffix});
}

}  // namespace

void register_path_commands(CommandRouter& router, DirectoryResolver directories, std::string app_identifier) {
    add(router, "plugin:path|normalize", [](Invoke& call) -> Result<std::string> {
        auto path = path_arg(call);
        if (!path) return path;
        return path_text::normalize(path.value());
    });
    add(router, "plugin:path|join", [](Invoke& call) -> Result<std::string> {
        auto paths = call.args().required_string_array(call.command(), "paths");
        if (!paths) return std::move(paths).take_error();
        return path_text::join(paths.value());
    });
    add(router, "plugin:path|basename", [](Invoke& call) -> Result<std::string> {
        auto path = path_arg(call);
        if (!path) return path;
        auto ext = call.args().optional_string(call.command(), "ext");
        if (!ext) return std::move(ext).take_error();
        std::string name = path_text::basename(path.value());
        // Like a shell's basename: the suffix goes only when something is left.
        if (ext.value() && !ext.value()->empty() && name.size() > ext.value()->size() && name.ends_with(*ext.value()))
            name.resize(name.size() - ext.value()->size());
        return name;
    });
    add(router, "plugin:path|dirname", [](Invoke& call) -> Result<std::string> {
        auto path = path_arg(call);
        if (!path) return path;
        return path_text::dirname(path.value());
    });
    add(router, "plugin:path|extname", [](Invoke& call) -> Result<std::string> {
        auto path = path_arg(call);
        if (!path) return path;
        return path_text::extname(path.value());
    });
    router.add_builtin("plugin:path|is_absolute", [](Invoke& call) {
        auto path = call.args().required_string(call.command(), "path");
        if (!path) return call.reject(path.error());
        call.resolve_json(json::boolean(is_absolute(path.value())));
    });
    add(router, "plugin:path|resolve", [](Invoke& call) -> Result<std::string> {
        auto path = path_arg(call);
        if (!path) return path;
        if (is_absolute(path.value())) return path_text::normalize(path.value());
        auto base = call.args().optional_string(call.command(), "base");
        if (!base) return std::move(base).take_error();
        // The shell has no working folder of its own to fall back on.
        if (!base.value() || !is_absolute(*base.value()))
            return error("cannot resolve the relative path " + path.value() + " without an absolute base");
        return path_text::join({std::string(*base.value()), path.value()});
    });
    add(router, "plugin:path|resolve_directory",
        [directories = std::move(directories), app_identifier = std::move(app_identifier)](Invoke& call)
            -> Result<std::string> {
            auto name = call.args().required_string(call.command(), "directory");
            if (!name) return std::move(name).take_error();
            auto dir = resolve_directory(directories, app_identifier, name.value());
            if (!dir) return dir;
            auto path = call.args().optional_string(call.command(), "path");
            if (!path) return std::move(path).take_error();
            if (!path.value() || path.value()->empty()) return dir;
            if (is_absolute(*path.value())) return error("path " + std::string(*path.value()) + " is not relative");
            return path_text::join({dir.value(), std::string(*path.value())});
        });
}

}  // namespace webshell
