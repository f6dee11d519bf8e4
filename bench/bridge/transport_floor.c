/*
 * The engine's bare transport: a window whose page posts script messages to a
 * handler that answers at once, with no origin stamp, no parsing and no
 * permission check. The bridge benchmark measures the shell's round trip
 * beside this one.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean on_message(WebKitUserContentManager *manager, JSCValue *value, WebKitScriptMessageReply *reply,
                           gpointer data) {
    (void)manager;
    (void)data;
    /* Read the text, as any real handler must, then answer a fixed value. */
    gchar *text = jsc_value_to_string(value);
    g_free(text);
    /* One context for every answer: a fresh one per message creates and
     * destroys a script engine each time, which crashes after some thousand
     * messages. */
    static JSCContext *context = NULL;
    if (context == NULL) context = jsc_context_new();
    JSCValue *answer = jsc_value_new_string(context, "1null");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        g_printerr("usage: %s URL\n", argv[0]);
        return 2;
    }
    WebKitUserContentManager *manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "floor", NULL);
    g_signal_connect(manager, "script-message-with-reply-received::floor", G_CALLBACK(on_message), NULL);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *view = webkit_web_view_new_with_user_content_manager(manager);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(manager);
    return 0;
}
