// One native window with its web view. Both carry the window's label; the
// web view's content manager holds the page scripts and the relay's message
// handler, so every call that arrives here is known to come from this view.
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
        // A call from a frame of this view: its true origin, the call's text,
        // the reply to answer it through and the script context the message
        // came in (the answer's value is made there).
        std::function<void(WebWindow&, std::string origin, CallText message, WebKitScriptMessageReply*, JSCContext*)>
            on_call;
        std::function<void(WebWindow&)> on_new_document;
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

    // Puts `bar` above the web view (the box takes it over); null takes the
    // current bar away.
    void set_menu_bar(GtkWidget* bar);

    // Hands an event to the page's listeners in the top frame.
    void deliver_event(const std::string& event, const std::string& payload_json);

  private:
    WebWindow(std::string label, Hooks hooks) : label_(std::move(label)), hooks_(std::move(hooks)) {}

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    std::string label_;
    Hooks hooks_;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    GtkWindow* window_ = nullptr;   // owned by GTK as a toplevel until destroyed
    WebKitWebView* view_ = nullptr; // owned by window_
    GtkWidget* box_ = nullptr;      // owned by window_: the menu bar, then the view
    GtkWidget* menu_bar_ = nullptr; // owned by box_
};

}  // namespace webshell::gtk
