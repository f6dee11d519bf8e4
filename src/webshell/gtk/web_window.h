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
#include <vector>

#include "webshell/core/app_context.h"
#include "webshell/core/call_text.h"
#include "webshell/core/result.h"
#include "webshell/core/window_config.h"
#include "webshell/gtk/gobject_ptr.h"
#include "webshell/gtk/load_recovery.h"
#include "webshell/gtk/navigation_guard.h"
#include "webshell/gtk/window_keys.h"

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
        // A covered page of this window asks for a new window: the app makes
        // a child window related to `opener` and returns its view (null
        // refuses it).
        std::function<WebKitWebView*(WebWindow&, WebKitWebView* opener)> on_child_requested;
        // The user changed the zoom level with the keys.
        std::function<void(WebWindow&, double level)> on_zoom_changed;
    };

    static Result<std::unique_ptr<WebWindow>> create(WebKitWebContext* web_context, const WindowConfig& config,
                                                     const AppContext& app_context, Hooks hooks);
    // A window a page opened (window.open, a link with a target). The engine
    // loads its first document; the window shows itself when the engine says
    // it is ready, and closes when its page calls window.close().
    static Result<std::unique_ptr<WebWindow>> create_child(WebKitWebView* opener, std::string label,
                                                           const AppContext& app_context, Hooks hooks);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return label_; }
    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }

    // Hands an event to the page's listeners in the top frame.
    void deliver_event(const std::string& event, const std::string& payload_json);

    void set_zoom(double level);
    // Raises the window above the others and gives it the focus.
    void present();

  private:
    WebWindow(std::string label, Hooks hooks) : label_(std::move(label)), hooks_(std::move(hooks)) {}

    void build(WebKitWebContext* web_context, const EngineFeatures* engine, WebKitWebView* opener,
               const std::vector<std::string>& main_frame_scripts);
    void add_behaviour(const AppContext& app_context, const WindowConfig* config);
    void print();

    static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_close(WebKitWebView*, gpointer self);
    static void on_ready_to_show(WebKitWebView*, gpointer self);

    std::string label_;
    Hooks hooks_;
    bool extension_ready_ = false;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    GtkWindow* window_ = nullptr;   // owned by GTK as a toplevel until destroyed
    WebKitWebView* view_ = nullptr; // owned by window_
    std::unique_ptr<NavigationGuard> navigation_;
    std::unique_ptr<LoadRecovery> recovery_;  // windows with a failure page only
    std::unique_ptr<WindowKeys> keys_;
};

}  // namespace webshell::gtk
