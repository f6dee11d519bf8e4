/*
 * Decodes PNG or JPEG bytes to packed RGBA through a gdk-pixbuf loader, and reads regular files up
 * to a size limit. The loader gets its input in pieces; when the header has been parsed it reports
 * the dimensions, the caller's gate judges them, and a flag on the decoder's stack takes a refusal
 * back to the feeding loop. Once the loader is closed, its pixbuf is checked and copied out row by
 * row.
 */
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
#include <optional>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {
namespace {

struct SizeGuard {
    const ImageSizeGate* admit = nullptr;
    bool refused = false;
};

void on_size_prepared(GdkPixbufLoader*, int width, int height, gpointer data) {
    auto* guard = static_cast<SizeGuard*>(data);
    // A refusal sticks, and the gate is not asked again after one. The flag does not interrupt the
    // loader; decode_pixels sees it once the current write returns.
    guard->refused = guard->refused || !(*guard->admit)(width, height);
}

DecodedPixels failed(const GError* gerror) { return {std::nullopt, gerror != nullptr ? gerror->message : ""}; }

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

DecodedPixels decode_pixels(ImageFormat format, std::span<const std::uint8_t> encoded, const ImageSizeGate& admit) {
    GError* raw_error = nullptr;
    GObjectPtr<GdkPixbufLoader> loader =
        adopt(gdk_pixbuf_loader_new_with_type(format == ImageFormat::png ? "png" : "jpeg", &raw_error));
    GErrorPtr load_error(raw_error);
    if (!loader) return failed(load_error.get());

    SizeGuard guard{&admit};
    SignalConnection sized(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &guard);
    // Fed in pieces, so a header that claims too many pixels stops the work.
    constexpr std::size_t kPiece = 64 * 1024;
    bool written = true;
    // For example, 150000 bytes go in as 65536, 65536 and 18928. Empty input skips the loop and
    // leaves the verdict to the close below.
    for (std::size_t offset = 0; offset < encoded.size() && written && !guard.refused; offset += kPiece) {
        const std::size_t length = std::min(kPiece, encoded.size() - offset);
        raw_error = nullptr;
        written = gdk_pixbuf_loader_write(loader.get(), encoded.data() + offset, length, &raw_error);
        if (!written) load_error.reset(raw_error);
    }
    // GLib wants this null before each call that may set it. The close also follows a refusal or
    // failed write, as gdk-pixbuf expects it before the last reference goes.
    raw_error = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader.get(), &raw_error);
    GErrorPtr close_error(raw_error);
    sized.disconnect();

    // Tested first, since stopping early can make the close fail too, and that error would hide
    // the refusal. The result has neither pixels nor message.
    if (guard.refused) return {};
    if (!written) return failed(load_error.get());
    if (!closed) return failed(close_error.get());
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    // to_rgba counts on 8-bit RGB samples. Anything else fails with an empty message, as there is
    // no GError to quote.
    if (decoded == nullptr || gdk_pixbuf_get_bits_per_sample(decoded) != 8 ||
        gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB)
        return failed(nullptr);
    return {to_rgba(decoded), {}};
}

Result<std::vector<std::uint8_t>> read_file(const std::string& path, std::uint64_t limit) {
    // Not held up by a FIFO put in the file's place since it was looked at.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) return error(g_strerror(errno));
    struct stat info {};
    // Asked of the open descriptor rather than the path, so the answer is about the file that gets
    // read.
    if (::fstat(file.get(), &info) != 0) return error(g_strerror(errno));
    if (!S_ISREG(info.st_mode)) return error(page_errors::kNotRegularFile);
    // One byte past the limit tells a larger file, however large it is.
    const std::uint64_t most = limit < UINT64_MAX ? limit + 1 : limit;
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t kPiece = 1 << 20;
    // With a limit of 10, `most` is 11: a 50-byte file stops at 11 bytes, a 10-byte one at 10,
    // after a read that returns 0. UINT64_MAX is left as it is, since adding one would wrap to 0
    // and read nothing.
    while (bytes.size() < most) {
        const std::size_t had = bytes.size();
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, most - had));
        bytes.resize(had + want);
        const ssize_t got = ::read(file.get(), bytes.data() + had, want);
        if (got < 0 && errno == EINTR) {
            // Takes off the bytes the resize added, so the retry appends right after the last good
            // read.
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
