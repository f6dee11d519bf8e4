// A menu of the model published on D-Bus as com.canonical.dbusmenu, the
// interface through which status-notifier hosts draw a tray icon's menu and
// send its clicks back. Item ids are the nodes' handles; 0 is the root.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>

#include "webshell/core/menu/menu_node.h"
#include "webshell/core/result.h"
#include "handles/glib_handles.h"
#include "webshell/gtk/desktop/bus_handles.h"

namespace webshell::gtk {

// Each image icon's PNG bytes, encoded at the first request that shows it
// and kept while the model holds the image, so that repeated requests for a
// menu encode nothing.
class EncodedIcons {
  public:
    // The icon-data value of `image` (a reference the caller does not own).
    GVariant* png(const std::shared_ptr<const Image>& image);
    // Forgets the bytes of images no icon holds any more.
    void drop_unused();

  private:
    struct Entry {
        std::weak_ptr<const Image> image;
        GVariantPtr png;
    };
    std::map<const Image*, Entry> entries_;
};

class DbusMenu {
  public:
    using CurrentMenu = std::function<std::shared_ptr<MenuNode>()>;

    // Exports the menu at `path` of `connection`, which must outlive this;
    // its text reads right to left where `right_to_left` says so.
    static Result<std::unique_ptr<DbusMenu>> publish(GDBusConnection* connection, const char* path,
                                                     std::shared_ptr<MenuHub> hub, bool right_to_left,
                                                     CurrentMenu menu);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    // The menu or its items changed: hosts fetch the layout again.
    void changed();

  private:
    DbusMenu(GDBusConnection* connection, const char* path, std::shared_ptr<MenuHub> hub, bool right_to_left,
             CurrentMenu menu);
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                            GError**, gpointer self);

    GDBusConnection* connection_;
    std::string path_;
    std::shared_ptr<MenuHub> hub_;
    CurrentMenu menu_;
    bool right_to_left_;
    EncodedIcons icons_;
    BusRegistration registration_;
    int watch_ = 0;
};

}  // namespace webshell::gtk
