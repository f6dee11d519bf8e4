/*
 * Saves the clipboard's image by asking for one type after another until bytes arrive, then
 * decoding them and writing a PNG in a job off the loop. A heap-allocated Request carries the
 * folder, the callback and the current type through the asynchronous steps, with ask_for_image and
 * on_contents handing it back and forth. Each image lands in a new subfolder with a known prefix
 * and a fixed file name, which is what lets remove_leftovers find it later.
 */
#include "webshell/gtk/page/clipboard_images.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"
#include "webshell/core/text/user_texts.h"

namespace webshell::gtk {
namespace {

Result<std::string> write_png(const std::string& folder, GdkPixbuf* image) {
    // The chmod matters when the folder already existed, since creating it then leaves its old
    // mode alone.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || g_chmod(folder.c_str(), 0700) != 0) {
        return error(desktop_texts::cannot_create_folder(folder, g_strerror(errno)));
    }
    const std::string pattern = std::string(kPastedFolderPrefix) + "XXXXXX";
    GCharPtr place(g_build_filename(folder.c_str(), pattern.c_str(), nullptr));
    // g_mkdtemp_full replaces the six X's in place, so the file's path can only be built
    // afterwards.
    if (g_mkdtemp_full(place.get(), 0700) == nullptr) return error(desktop_texts::cannot_make_folder_in(folder));
    const std::string file_name(kPastedFileName);
    GCharPtr path(g_build_filename(place.get(), file_name.c_str(), nullptr));
    gchar* bytes = nullptr;
    gsize size = 0;
    GError* raw_error = nullptr;
    const bool encoded = gdk_pixbuf_save_to_buffer(image, &bytes, &size, "png", &raw_error, nullptr);
    GErrorPtr encode_error(raw_error);
    GCharPtr owned_bytes(bytes);
    if (!encoded) return error(desktop_texts::cannot_encode_image(encode_error ? encode_error->message : "?"));
    raw_error = nullptr;
    const bool written = g_file_set_contents_full(path.get(), owned_bytes.get(), static_cast<gssize>(size),
                                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &raw_error);
    GErrorPtr write_error(raw_error);
    if (!written) {
        g_rmdir(place.get());
        return error(desktop_texts::cannot_write_image(write_error ? write_error->message : "?"));
    }
    return std::string(path.get());
}

// The image types asked for in turn, as the toolkit's own image request
// does; the bytes of the first one offered are decoded off the loop.
constexpr const char* kImageTypes[] = {"image/png", "image/jpeg", "image/gif", "image/bmp"};

// The image in `encoded`, of any type gdk-pixbuf reads (its loaders are
// safe off the loop); null when it is none.
GObjectPtr<GdkPixbuf> decode(const std::vector<guchar>& encoded) {
    GObjectPtr<GdkPixbufLoader> loader = adopt(gdk_pixbuf_loader_new());
    const bool written = gdk_pixbuf_loader_write(loader.get(), encoded.data(), encoded.size(), nullptr);
    // Closed even after a failed write, as a loader must be closed before it is released.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;  // the loader's
    // The loader owns the pixbuf and goes away on return, so the caller needs a reference of its
    // own.
    return image != nullptr ? retain(image) : GObjectPtr<GdkPixbuf>();
}

struct Request {
    std::string folder;
    std::function<void(Result<std::string>)> done;
    std::function<void(OffLoopJob)> run_off_loop;
    std::size_t type = 0;  // in kImageTypes
};

void ask_for_image(std::unique_ptr<Request> request);

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer request_ptr) {
    std::unique_ptr<Request> request(static_cast<Request*>(request_ptr));
    gint length = 0;
    const guchar* bytes = data != nullptr ? gtk_selection_data_get_data_with_length(data, &length) : nullptr;
    if (bytes == nullptr || length <= 0) {
        // Missing bytes move on to the next type: PNG at 0 up to BMP at 3, and a failure there
        // makes type 4, which ends the request. Bytes that arrive but do not decode end it too,
        // without trying the rest.
        if (++request->type < std::size(kImageTypes)) return ask_for_image(std::move(request));
        return request->done(error(std::string(desktop_texts::kClipboardHoldsNoImage)));
    }
    // Decoding and encoding a large image again take a good part of a second.
    auto encoded = std::make_shared<const std::vector<guchar>>(bytes, bytes + length);  // a job is copyable
    request->run_off_loop([encoded, folder = std::move(request->folder),
                           done = std::move(request->done)]() mutable -> LoopContinuation {
        const GObjectPtr<GdkPixbuf> image = decode(*encoded);
        Result<std::string> written = image ? write_png(folder, image.get()) : Result<std::string>(error(std::string(desktop_texts::kClipboardHoldsNoImage)));
        // The result is already final here; this part runs on the loop and only delivers it.
        return [written = std::move(written), done = std::move(done)]() mutable { done(std::move(written)); };
    });
}

void ask_for_image(std::unique_ptr<Request> request) {
    const GdkAtom type = gdk_atom_intern_static_string(kImageTypes[request->type]);
    // GTK carries the raw pointer to on_contents, which takes ownership back.
    gtk_clipboard_request_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), type, on_contents, request.release());
}

}  // namespace

void GtkClipboardImages::save_image(const std::string& folder, std::function<void(Result<std::string> path)> done) {
    // The request holds its own copy of run_off_loop_, so it does not rely on this object while it
    // waits.
    ask_for_image(std::make_unique<Request>(Request{folder, std::move(done), run_off_loop_}));
}

void GtkClipboardImages::remove_leftovers(const std::string& folder) {
    const int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) return;
    const UniqueFd owned(top);
    // Closing the directory stream closes its descriptor, so it gets a duplicate while top stays
    // usable for the calls below.
    DirPtr entries(::fdopendir(::dup(top)));
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kPastedFolderPrefix)) continue;
        // Only a folder of ours, itself no link; the file in it, no link either.
        const int place = ::openat(top, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (place < 0) continue;
        // Removing the folder works only once it is empty, so one that holds anything besides our
        // file stays.
        const UniqueFd owned_place(place);
        ::unlinkat(place, std::string(kPastedFileName).c_str(), 0);
        ::unlinkat(top, entry->d_name, AT_REMOVEDIR);
    }
}

// Errors are ignored. The folder goes only if it is empty after the file is removed.
void GtkClipboardImages::remove(const std::string& path) {
    std::remove(path.c_str());
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    g_rmdir(folder.get());
}

}  // namespace webshell::gtk
