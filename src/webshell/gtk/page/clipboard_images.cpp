#include "webshell/gtk/page/clipboard_images.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"

namespace webshell::gtk {
namespace {

constexpr const char* kFileName = "image.png";

Result<std::string> write_png(const std::string& folder, GdkPixbuf* image) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || g_chmod(folder.c_str(), 0700) != 0) {
        return error("cannot make " + folder + ": " + g_strerror(errno));
    }
    GCharPtr place(g_build_filename(folder.c_str(), "paste-XXXXXX", nullptr));
    if (g_mkdtemp_full(place.get(), 0700) == nullptr) return error("cannot make a folder in " + folder);
    GCharPtr path(g_build_filename(place.get(), kFileName, nullptr));
    gchar* bytes = nullptr;
    gsize size = 0;
    GError* raw_error = nullptr;
    const bool encoded = gdk_pixbuf_save_to_buffer(image, &bytes, &size, "png", &raw_error, nullptr);
    GErrorPtr encode_error(raw_error);
    GCharPtr owned_bytes(bytes);
    if (!encoded) return error(std::string("cannot encode the image: ") + (encode_error ? encode_error->message : "?"));
    raw_error = nullptr;
    const bool written = g_file_set_contents_full(path.get(), owned_bytes.get(), static_cast<gssize>(size),
                                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &raw_error);
    GErrorPtr write_error(raw_error);
    if (!written) {
        g_rmdir(place.get());
        return error(std::string("cannot write the image: ") + (write_error ? write_error->message : "?"));
    }
    return std::string(path.get());
}

struct Request {
    std::string folder;
    std::function<void(Result<std::string>)> done;
    std::function<void(OffLoopJob)> run_off_loop;
};

}  // namespace

void GtkClipboardImages::save_image(const std::string& folder, std::function<void(Result<std::string> path)> done) {
    auto* request = new Request{folder, std::move(done), run_off_loop_};
    gtk_clipboard_request_image(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](GtkClipboard*, GdkPixbuf* image, gpointer data) {
            const std::unique_ptr<Request> owned(static_cast<Request*>(data));
            if (image == nullptr) {
                owned->done(error("the clipboard holds no image"));
                return;
            }
            // A pixbuf is only read once made, so a worker may encode it.
            auto held = std::make_shared<GObjectPtr<GdkPixbuf>>(retain(image));  // a job is copyable
            owned->run_off_loop([held, folder = std::move(owned->folder),
                                 done = std::move(owned->done)]() mutable -> LoopContinuation {
                auto written = write_png(folder, held->get());
                return [written = std::move(written), done = std::move(done)]() mutable { done(std::move(written)); };
            });
        },
        request);
}

void GtkClipboardImages::remove_leftovers(const std::string& folder) {
    const int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) return;
    const UniqueFd owned(top);
    DirPtr entries(::fdopendir(::dup(top)));
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with("paste-")) continue;
        // Only a folder of ours, itself no link; the file in it, no link either.
        const int place = ::openat(top, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (place < 0) continue;
        const UniqueFd owned_place(place);
        ::unlinkat(place, kFileName, 0);
        ::unlinkat(top, entry->d_name, AT_REMOVEDIR);
    }
}

void GtkClipboardImages::remove(const std::string& path) {
    std::remove(path.c_str());
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    g_rmdir(folder.get());
}

}  // namespace webshell::gtk
