/*
 * Turns encoded bytes or a file path into an Image, or into an error text for the page. The file
 * route resolves the path, compares it with the allowed folders, reads the bytes through the
 * caller's reader and passes them to the caller's decoder. The byte route takes the format from
 * the signature and runs a backend decoder behind a size gate. No state is kept between calls.
 */
#include "webshell/core/image_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "webshell/core/text/page_errors.h"

namespace webshell {
namespace {

namespace fs = std::filesystem;

// Every link followed; empty when the path does not exist.
std::string real_path(const std::string& path) {
    // With the error_code overload a failure does not throw. Any failure gives the empty string,
    // which load_image_file reports for a path and inside() rejects for a root.
    std::error_code failed;
    fs::path resolved = fs::canonical(fs::path(path), failed);
    return failed ? std::string() : resolved.string();
}

bool inside(const std::string& path, const std::string& root) {
    // A root that did not resolve arrives empty. As a prefix it would match every absolute path.
    if (root.empty()) return false;
    if (root == "/") return true;
    // The slash after the prefix keeps siblings out: with root "/a/pics", "/a/pics/x.png" passes
    // but "/a/pics2/x.png" fails on the '2'. The root itself is not inside.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

Error too_large(const std::string& path) { return error(page_errors::image_file_too_large(path)); }

// Whether the size a header names may be decoded; the error says why not. A
// side below zero names no pixels, as one of zero does.
Result<void> admitted_size(std::int64_t width, std::int64_t height) {
    // The clamp comes before the cast, since -1 cast directly would become 18446744073709551615
    // instead of zero.
    return check_image_size(static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0)),
                            static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0)));
}

}  // namespace

std::optional<ImageFormat> image_format(std::span<const std::uint8_t> encoded) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (encoded.size() >= sizeof kPng && std::memcmp(encoded.data(), kPng, sizeof kPng) == 0) return ImageFormat::png;
    if (encoded.size() >= 3 && encoded[0] == 0xff && encoded[1] == 0xd8 && encoded[2] == 0xff) return ImageFormat::jpeg;
    return std::nullopt;
}

std::string_view image_format_name(ImageFormat format) { return format == ImageFormat::png ? "PNG" : "JPEG"; }

Result<Image> decode_image(std::span<const std::uint8_t> encoded, const PixelDecoder& decode_pixels) {
    const auto format = image_format(encoded);
    if (!format) return error(page_errors::kUnsupportedImage);
    // Carries the gate's error out of the callback, because the decoder sees only a bool.
    std::optional<Error> refused;
    const ImageSizeGate admit = [&refused](std::int64_t width, std::int64_t height) {
        auto admitted = admitted_size(width, height);
        if (!admitted) refused = std::move(admitted).take_error();
        return !refused;
    };
    DecodedPixels decoded = decode_pixels(*format, encoded, admit);
    // Tested before the image, so a refusal wins over whatever the decoder returned.
    if (refused) return std::move(*refused);
    if (!decoded.image) return error(page_errors::cannot_decode_image(image_format_name(*format), decoded.detail));
    // A decoder that never asked is held to the same limits.
    WEBSHELL_TRY(admitted_size(decoded.image->width(), decoded.image->height()));
    return std::move(*decoded.image);
}

Result<Image> load_image_file(const std::string& path, const std::vector<std::string>& allowed_roots,
                              const FileReader& read, const ImageDecoder& decode) {
    if (path.empty() || path.front() != '/') return error(page_errors::image_path_not_absolute(path));
    const std::string resolved = real_path(path);
    if (resolved.empty()) return error(page_errors::cannot_open_image_file(path));
    bool allowed = false;
    // Roots are resolved too, so that a root which is itself a link compares in the same form as
    // the file.
    for (const auto& root : allowed_roots) allowed = allowed || inside(resolved, real_path(root));
    if (!allowed) return error(page_errors::image_path_outside(path));

    std::error_code failed;
    if (!fs::is_regular_file(resolved, failed)) return error(page_errors::cannot_open_image_file(path));
    const std::uintmax_t size = fs::file_size(resolved, failed);
    if (failed) return error(page_errors::cannot_open_image_file(path));
    if (size > kMaxEncodedImageBytes) return too_large(path);

    // Reads the resolved path, the one checked above; error texts keep the path as the page gave
    // it.
    auto contents = read(resolved, kMaxEncodedImageBytes);
    if (!contents) return error(page_errors::cannot_read_image_file(path, contents.error()));
    if (contents.value().size() > kMaxEncodedImageBytes) return too_large(path);
    return decode(contents.value());
}

}  // namespace webshell
