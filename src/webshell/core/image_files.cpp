#include "webshell/core/image_files.h"

#include <filesystem>
#include <system_error>

namespace webshell {
namespace {

namespace fs = std::filesystem;

// Every link followed; empty when the path does not exist.
std::string real_path(const std::string& path) {
    std::error_code failed;
    fs::path resolved = fs::canonical(fs::path(path), failed);
    return failed ? std::string() : resolved.string();
}

bool inside(const std::string& path, const std::string& root) {
    if (root.empty()) return false;
    if (root == "/") return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

Error too_large(const std::string& path) { return error("image file " + path + " is too large"); }

}  // namespace

Result<Image> load_image_file(const std::string& path, const std::vector<std::string>& allowed_roots,
                              const FileReader& read, const ImageDecoder& decode) {
    if (path.empty() || path.front() != '/') return error("image path " + path + " is not absolute");
    const std::string resolved = real_path(path);
    if (resolved.empty()) return error("cannot open image file " + path);
    bool allowed = false;
    for (const auto& root : allowed_roots) allowed = allowed || inside(resolved, real_path(root));
    if (!allowed) return error("image path " + path + " is outside the application's folders");

    std::error_code failed;
    if (!fs::is_regular_file(resolved, failed)) return error("cannot open image file " + path);
    const std::uintmax_t size = fs::file_size(resolved, failed);
    if (failed) return error("cannot open image file " + path);
    if (size > kMaxEncodedImageBytes) return too_large(path);

    auto contents = read(resolved, kMaxEncodedImageBytes);
    if (!contents) return error("cannot read image file " + path + ": " + contents.error());
    if (contents.value().size() > kMaxEncodedImageBytes) return too_large(path);
    return decode(contents.value());
}

}  // namespace webshell
