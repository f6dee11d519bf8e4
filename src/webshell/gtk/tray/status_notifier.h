// Tray icons through the desktop's status-notifier protocol over D-Bus:
// each icon is an org.kde.StatusNotifierItem with its menu as a
// com.canonical.dbusmenu, on a bus connection of its own, registered with
// the desktop's org.kde.StatusNotifierWatcher, and again with each watcher
// that appears later (a panel that restarts or starts late). A watcher that
// says it has no host means a desktop without a tray: publishing fails.
// Without any watcher yet, the icon waits for one.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "webshell/core/tray/tray_icon.h"
#include "handles/glib_handles.h"

namespace webshell::gtk {

class StatusNotifierHost final : public TrayHost {
  public:
    std::unique_ptr<NativeTray> publish(TrayIcon& icon, Published published) override;

  private:
    unsigned published_ = 0;  // numbers the bus names
};

}  // namespace webshell::gtk
