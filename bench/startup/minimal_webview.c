/*
 * The smallest WebKitGTK program: one window, one web view, the URL given as
 * the first argument. It is the floor the shell's start-up time and memory are
 * compared against, and the stand-in program the end-to-end harness tests
 * itself with. It adds nothing the engine does not need: no settings, no
 * handlers, no size or title of its own (the page's title becomes the window's).
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void on_title_changed(WebKitWebView *view, GParamSpec *pspec, gpointer window) {
    (void)pspec;
    const gchar *title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        g_printerr("usage: %s URL\n", argv[0]);
        return 2;
    }

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), window);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
