// One native window with its web view. Both carry the window's label. Calls
// arrive as messages from the shell's web-process extension to this very
// view, each stamped there with its frame's origin, so every call that
// arrives here is known to come from this view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "webshell/core/app_context.h"
#include "webshell/core/call_text.h"
#include "webshell/core/result.h"
#include "webshell/core/window_config.h"
#include "webshell/gtk/gobject_ptr.h"

namespace webshell::gtk {

class WebWindow {
  public:
    struct Hooks {
        // A call from a frame of this view: its true origin, the call's text
        // and the message to answer it through.
        std::function<void(WebWindow&, std::string origin, CallText message, WebKitUserMessage*)> on_call;
        // A document was committed; `extension_ready` tells whether the
        // shell's web extension announced itself for this view before it.
        std::function<void(WebWindow&, bool extension_ready)> on_new_document;
        std::function<void(WebWindow&)> on_destroyed;
    };

    static Result<std::unique_ptr<WebWindow>> create(WebKitWebContext* web_context, const WindowConfig& config,
                                                     const AppContext& app_context, Hooks hooks);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return label_; }
    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }

    // Hands an event to the page's listeners in the top frame.
    void deliver_event(const std::string& event, const std::string& payload_json);

  private:
    WebWindow(std::string label, Hooks hooks) : label_(std::move(label)), hooks_(std::move(hooks)) {}

    static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    std::string label_;
    Hooks hooks_;
    bool extension_ready_ = false;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    GtkWindow* window_ = nullptr;   // owned by GTK as a toplevel until destroyed
    WebKitWebView* view_ = nullptr; // owned by window_
};

}  // namespace webshell::gtk
