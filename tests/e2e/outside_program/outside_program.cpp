// Another program on the test's display, for what the shell receives from
// other programs: `drag FILE...` shows a small window at the screen's top
// left whose whole area starts a drag of those files (as text/uri-list, the
// way file managers offer them); `clipboard-image PNG` puts that image on
// the clipboard (as image/png and the other image types GTK offers) and
// keeps it there; `clipboard-image-html PNG` offers that file's bytes as
// image/png beside an HTML text naming an image, as a browser's "copy
// image" does; `clipboard-text TEXT` puts that text there. Prints "ready" on stdout once it serves; ends on SIGTERM.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "handles/glib_handles.h"

namespace {

std::vector<std::string> uris;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    std::vector<gchar*> list;
    for (auto& uri : uris) list.push_back(uri.data());
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
}

gboolean say_ready(gpointer) {
    std::puts("ready");
    std::fflush(stdout);
    return G_SOURCE_REMOVE;
}

int serve_drag(int count, char** files) {
    for (int i = 0; i < count; ++i) {
        webshell::GObjectPtr<GFile> file = webshell::adopt(g_file_new_for_commandline_arg(files[i]));
        webshell::GCharPtr uri(g_file_get_uri(file.get()));
        uris.emplace_back(uri.get());
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "outside-program");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, static_cast<GdkDragAction>(GDK_ACTION_COPY));
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    g_idle_add(say_ready, nullptr);
    gtk_main();
    return 0;
}

int serve_clipboard_image(const char* path) {
    GError* raw_failure = nullptr;
    webshell::GObjectPtr<GdkPixbuf> image = webshell::adopt(gdk_pixbuf_new_from_file(path, &raw_failure));
    const webshell::GErrorPtr failure(raw_failure);
    if (!image) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, failure ? failure.get()->message : "?");
        return 1;
    }
    gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), image.get());
    g_idle_add(say_ready, nullptr);
    gtk_main();
    return 0;
}

std::string png_bytes;
constexpr const char* kImageHtml = "<img src=\"https://elsewhere.example/red.png\">";

void on_clipboard_get(GtkClipboard*, GtkSelectionData* data, guint target, gpointer) {
    if (target == 0) {
        gtk_selection_data_set(data, gdk_atom_intern_static_string("image/png"), 8,
                               reinterpret_cast<const guchar*>(png_bytes.data()), static_cast<gint>(png_bytes.size()));
    } else {
        gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8,
                               reinterpret_cast<const guchar*>(kImageHtml), static_cast<gint>(std::strlen(kImageHtml)));
    }
}

int serve_clipboard_image_with_html(const char* path) {
    gchar* contents = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path, &contents, &size, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const webshell::GCharPtr owned(contents);
    png_bytes.assign(contents, size);
    GtkTargetEntry targets[] = {{const_cast<gchar*>("image/png"), 0, 0}, {const_cast<gchar*>("text/html"), 0, 1}};
    gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets, 2, on_clipboard_get, nullptr,
                                nullptr);
    g_idle_add(say_ready, nullptr);
    gtk_main();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    if (argc >= 3 && std::strcmp(argv[1], "drag") == 0) return serve_drag(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "clipboard-image") == 0) return serve_clipboard_image(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "clipboard-image-html") == 0) return serve_clipboard_image_with_html(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "clipboard-text") == 0) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), argv[2], -1);
        g_idle_add(say_ready, nullptr);
        gtk_main();
        return 0;
    }
    std::fprintf(stderr,
                 "usage: %s drag FILE... | clipboard-image PNG | clipboard-image-html PNG | clipboard-text TEXT\n",
                 argv[0]);
    return 2;
}
