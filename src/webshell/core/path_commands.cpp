/*
 * Answers the path commands by working on slash-separated text. The functions in path_text do the
 * arithmetic, and register_path_commands wraps them in handlers. join ends in normalize, so a
 * joined path comes out in normal form, while basename, dirname and extname take the text as given
 * and leave "." and ".." parts unresolved. path.resolve_directory alone needs more than its
 * arguments: it maps a name through two constant tables to a BaseDirectory, asks the resolver
 * where that is, and joins the caller's relative path to the answer.
 */
#include "webshell/core/path_commands.h"

#include <array>
#include <utility>
#include <vector>


namespace webshell {
namespace path_text {

// Splits at each slash and keeps a stack of parts, where ".." takes back the part before it.
// "/a//b/../c/" leaves a and c and gives "/a/c"; an empty path leaves nothing and gives ".".
// Symbolic links are not considered, since only the text is read.
std::string normalize(std::string_view path) {
    const bool absolute = is_absolute(path);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The bound includes path.size(), so an empty path or one ending in a slash takes one more
    // turn with an empty part, which is skipped. After the last part, start is size + 1 and the
    // loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." already on the stack must stay, as there is no named part for the next one to
            // cancel: "../../a" keeps both, while "a/../../b" becomes "../b".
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

// Empty parts are skipped so that they cannot add a leading slash: {"", "a"} gives "a", not "/a".
// An absolute part further on does not start the path over: {"a", "/b"} gives "a/b". With nothing
// to join the result is ".".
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

// Slashes at the end do not count, so "/a/b/" gives "b". The root has no last part and gives an
// empty string, as does an empty path.
std::string basename(std::string_view path) {
    path = trim_trailing(path);
    if (path == "/") return "";
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "a/b/" gives "a", a single name gives ".", and both "/a" and "/" give "/".
std::string dirname(std::string_view path) {
    path = trim_trailing(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    // The cut can leave more slashes at the end, as "a//b" leaves "a/", so they are trimmed again.
    // An empty parent means that the only slash was the leading one.
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.ends_with('/')) parent.remove_suffix(1);
    return parent.empty() ? "/" : std::string(parent);
}

// The extension runs from the last dot and includes it: "a.tar.gz" gives ".gz" and "a." gives ".".
// The name ".." needs its own test because its last dot is at index 1, past the check for a
// leading dot.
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

// The application's folders sit under the user's base folders, named by the
// application identifier.
struct AppDirectory {
    std::string_view name;
    std::string_view base;
};
// Bases are given by their page names and looked up again in kBaseDirectories, so each one here
// must match a name there.
constexpr std::array kAppDirectories{
    AppDirectory{"app_config", "config"},
    AppDirectory{"app_data", "data"},
    AppDirectory{"app_local_data", "data"},
    AppDirectory{"app_cache", "cache"},
    AppDirectory{"app_log", "data"},
};
struct BaseName {
    BaseDirectory which;
    std::string_view name;
};
// Read in both directions, so each name and each enumerator may appear only once. Some names
// differ from their enumerator, such as "public" for public_share.
constexpr std::array kBaseDirectories{
    BaseName{BaseDirectory::home, "home"},         BaseName{BaseDirectory::temp, "temp"},
    BaseName{BaseDirectory::cache, "cache"},       BaseName{BaseDirectory::config, "config"},
    BaseName{BaseDirectory::data, "data"},         BaseName{BaseDirectory::download, "download"},
    BaseName{BaseDirectory::document, "document"}, BaseName{BaseDirectory::picture, "picture"},
    BaseName{BaseDirectory::video, "video"},       BaseName{BaseDirectory::audio, "audio"},
    BaseName{BaseDirectory::desktop, "desktop"},   BaseName{BaseDirectory::public_share, "public"},
    BaseName{BaseDirectory::templates, "template"},
};

// A name from kAppDirectories becomes its base plus the identifier, and any other name must itself
// be a base directory. With the data folder at "/u/data" and the identifier "app", "app_log" gives
// "/u/data/app/logs" and "data" gives "/u/data".
Result<std::string> resolve_directory(const DirectoryResolver& directories, const std::string& app_identifier,
                                      std::string_view name) {
    std::string_view base = name;
    std::string suffix;
    for (const auto& app : kAppDirectories) {
        if (app.name == name) {
            base = app.base;
            suffix = app_identifier;
            if (name == "app_log") suffix += "/logs";
        }
    }
    const auto which = base_directory_named(base);
    if (!which) return error("unknown directory " + std::string(name));

    // An empty std::function throws when called, so a missing resolver is treated like a directory
    // the system does not have.
    const std::optional<std::string> found = directories ? directories(*which) : std::nullopt;
    // A relative answer would resolve against whatever the working folder is.
    if (!found || !is_absolute(*found)) return error("directory " + std::string(name) + " is not available");
    // For a plain base directory the suffix is empty and join skips it.
    return path_text::join({*found, suffix});
}

}  // namespace

std::string_view base_directory_name(BaseDirectory which) {
    for (const auto& base : kBaseDirectories)
        if (base.which == which) return base.name;
    return {};
}

std::optional<BaseDirectory> base_directory_named(std::string_view name) {
    for (const auto& base : kBaseDirectories)
        if (base.name == name) return base.which;
    return std::nullopt;
}

// The resolver and the identifier are moved into the path.resolve_directory handler, which keeps
// them for as long as it exists.
void register_path_commands(CommandRouter& router, DirectoryResolver directories, std::string app_identifier) {
    const auto path = arg::string("path");
    router.add(
        "path.normalize",
        [](const Invoke&, std::string_view p) -> Result<std::string> { return path_text::normalize(p); }, path);
    router.add(
        "path.join",
        [](const Invoke&, std::vector<std::string> parts) -> Result<std::string> { return path_text::join(parts); },
        arg::strings("paths"));
    router.add(
        "path.basename",
        [](const Invoke&, std::string_view p, std::optional<std::string_view> ext) -> Result<std::string> {
            // The suffix is compared as plain text and needs no dot: "a.txt" with "txt" gives
            // "a.", with ".txt" it gives "a".
            std::string name = path_text::basename(p);
            // Like a shell's basename: the suffix goes only when something is left.
            if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext))
                name.resize(name.size() - ext->size());
            return name;
        },
        path, arg::optional_string("ext"));
    router.add(
        "path.dirname",
        [](const Invoke&, std::string_view p) -> Result<std::string> { return path_text::dirname(p); }, path);
    router.add(
        "path.extname",
        [](const Invoke&, std::string_view p) -> Result<std::string> { return path_text::extname(p); }, path);
    router.add(
        "path.is_absolute", [](const Invoke&, std::string_view p) -> Result<bool> { return is_absolute(p); },
        path);
    router.add(
        "path.resolve",
        [](const Invoke& call, std::string_view p) -> Result<std::string> {
            // An absolute path ignores any base given with it.
            if (is_absolute(p)) return path_text::normalize(p);
            // The base is read only for a relative path.
            WEBSHELL_TRY_LET(base, call.args().optional_string("base"));
            // The shell has no working folder of its own to fall back on.
            if (!base || !is_absolute(*base))
                return error("cannot resolve the relative path " + std::string(p) + " without an absolute base");
            // The base "/a/b" with the path "../c" gives "/a/c".
            return path_text::join({std::string(*base), std::string(p)});
        },
        path);
    router.add(
        "path.resolve_directory",
        [directories = std::move(directories), app_identifier = std::move(app_identifier)](
            const Invoke& call, std::string_view name) -> Result<std::string> {
            WEBSHELL_TRY_LET(dir, resolve_directory(directories, app_identifier, name));
            // The path is read only once the directory is known.
            WEBSHELL_TRY_LET(relative, call.args().optional_string("path"));
            if (!relative || relative->empty()) return dir;
            // join would otherwise drop the leading slash and quietly place an absolute path under
            // the directory.
            if (is_absolute(*relative)) return error("path " + std::string(*relative) + " is not relative");
            return path_text::join({dir, std::string(*relative)});
        },
        arg::string("directory"));
}

}  // namespace webshell
