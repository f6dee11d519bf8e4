#include "webshell/gtk/page/image_decoding.h"
#include "webshell/core/text/page_errors.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {
namespace {

const char* format_of(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) return "png";
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) return "jpeg";
    return nullptr;
}

struct SizeGuard {
    bool too_large = false;
    int width = 0;
    int height = 0;
};

void on_size_prepared(GdkPixbufLoader*, int width, int height, gpointer data) {
    auto* guard = static_cast<SizeGuard*>(data);
    guard->width = width;
    guard->height = height;
    guard->too_large = width <= 0 || height <= 0 ||
                       !check_image_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
}

Error decode_error(const char* format, const GError* gerror) {
    return error(std::string("cannot decode the ") + (std::strcmp(format, "png") == 0 ? "PNG" : "JPEG") +
                 " image" + (gerror ? std::string(": ") + gerror->message : std::string()));
}

Image to_rgba(GdkPixbuf* decoded) {
    // Every row copied without its padding, with an opaque alpha added when
    // the source has none.
    GObjectPtr<GdkPixbuf> with_alpha = adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    GdkPixbuf* source = with_alpha ? with_alpha.get() : decoded;
    const auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(source));
    const auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(source));
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(source));
    const std::uint8_t* pixels = gdk_pixbuf_read_pixels(source);
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (std::uint32_t row = 0; row < height; ++row)
        std::memcpy(rgba.data() + std::size_t(row) * width * 4, pixels + row * stride, std::size_t(width) * 4);
    return Image(std::move(rgba), width, height);
}

}  // namespace

Result<Image> decode_image(std::span<const std::uint8_t> encoded) {
    const char* format = format_of(encoded);
    if (format == nullptr) return error(page_errors::kUnsupportedImage);

    GError* raw_error = nullptr;
    GObjectPtr<GdkPixbufLoader> loader = adopt(gdk_pixbuf_loader_new_with_type(format, &raw_error));
    GErrorPtr load_error(raw_error);
    if (!loader) return decode_error(format, load_error.get());

    SizeGuard guard;
    SignalConnection sized(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &guard);
    // Fed in pieces, so a header that claims too many pixels stops the work.
    constexpr std::size_t kPiece = 64 * 1024;
    bool written = true;
    for (std::size_t offset = 0; offset < encoded.size() && written && !guard.too_large; offset += kPiece) {
        const std::size_t length = std::min(kPiece, encoded.size() - offset);
        raw_error = nullptr;
        written = gdk_pixbuf_loader_write(loader.get(), encoded.data() + offset, length, &raw_error);
        if (!written) load_error.reset(raw_error);
    }
    raw_error = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader.get(), &raw_error);
    GErrorPtr close_error(raw_error);
    sized.disconnect();

    if (guard.too_large) {
        auto fits = check_image_size(static_cast<std::uint64_t>(std::max(guard.width, 0)),
                                     static_cast<std::uint64_t>(std::max(guard.height, 0)));
        return fits ? error(page_errors::kImageWithoutPixels) : std::move(fits).take_error();
    }
    if (!written) return decode_error(format, load_error.get());
    if (!closed) return decode_error(format, close_error.get());
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (decoded == nullptr || gdk_pixbuf_get_bits_per_sample(decoded) != 8 ||
        gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB)
        return decode_error(format, nullptr);
    return to_rgba(decoded);
}

Result<std::vector<std::uint8_t>> read_file(const std::string& path, std::uint64_t limit) {
    // Not held up by a FIFO put in the file's place since it was looked at.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) return error(g_strerror(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return error(g_strerror(errno));
    if (!S_ISREG(info.st_mode)) return error("not a regular file");
    // One byte past the limit tells a larger file, however large it is.
    const std::uint64_t most = limit < UINT64_MAX ? limit + 1 : limit;
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t kPiece = 1 << 20;
    while (bytes.size() < most) {
        const std::size_t had = bytes.size();
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, most - had));
        bytes.resize(had + want);
        const ssize_t got = ::read(file.get(), bytes.data() + had, want);
        if (got < 0 && errno == EINTR) {
            bytes.resize(had);
            continue;
        }
        if (got < 0) return error(g_strerror(errno));
        bytes.resize(had + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    return bytes;
}

}  // namespace webshell::gtk
