// One native window with its web view. Both carry the window's label. Calls
// arrive as messages from the shell's web-process extension to this very
// view, each stamped there with its frame's origin, so every call that
// arrives here is known to come from this view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>

#include "webshell/core/app_context.h"
#include "webshell/core/native_platform.h"
#include "webshell/core/result.h"
#include "webshell/core/window_config.h"
#include "webshell/gtk/gobject_ptr.h"

namespace webshell::gtk {

class WebWindow final : public NativeWindow {
  public:
    static Result<std::unique_ptr<WebWindow>> create(WebKitWebContext* web_context, const WindowConfig& config,
                                                     const std::string& url, std::string extension_dir,
                                                     WindowEvents& events);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const override { return label_; }

    // Answered from the widgets (window_queries.cpp).
    std::string title() const override;
    Theme theme() const override;
    int scale() const override;
    Point inner_position() const override;
    Rect outer_frame() const override;
    Extent inner_size() const override;
    Rect view_area() const override;
    WindowFlags flags() const override;
    std::optional<CursorInfo> cursor() const override;
    std::optional<MonitorInfo> current_monitor() const override;
    std::optional<MonitorInfo> primary_monitor() const override;
    std::vector<MonitorInfo> monitors() const override;

    void toggle_maximize() override;
    Result<void> toggle_devtools() override;
    void deliver_event(const std::string& event, const std::string& payload_json) override;
    void close() override;

  private:
    WebWindow(std::string label, std::string extension_dir, WindowEvents& events)
        : label_(std::move(label)), extension_dir_(std::move(extension_dir)), events_(events) {}

    static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    std::string label_;
    std::string extension_dir_;  // named when the extension fails to load
    WindowEvents& events_;
    bool extension_ready_ = false;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    GtkWindow* window_ = nullptr;   // owned by GTK as a toplevel until destroyed
    WebKitWebView* view_ = nullptr; // owned by window_
};

}  // namespace webshell::gtk
