// Tray icons through the desktop's status-notifier protocol over D-Bus:
// each icon is an org.kde.StatusNotifierItem with its menu as a
// com.canonical.dbusmenu, on a bus connection of its own, registered with
// the desktop's org.kde.StatusNotifierWatcher, and again with each watcher
// that appears later (a panel that restarts or starts late). When that
// means the desktop can show it, and what the page hears, is the core's
// (core/tray/tray_publication.h).
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "webshell/core/tray/tray_icon.h"
#include "handles/glib_handles.h"

namespace webshell::gtk {

class StatusNotifierHost final : public TrayHost {
  public:
    std::unique_ptr<NativeTray> publish(TrayIcon& icon, std::chrono::milliseconds call_bound,
                                        Published published) override;

  private:
    unsigned published_ = 0;  // numbers the bus names
};

}  // namespace webshell::gtk
