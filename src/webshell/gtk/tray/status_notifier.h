// Tray icons through the desktop's status-notifier protocol over D-Bus:
// each icon is an org.kde.StatusNotifierItem with its menu as a
// com.canonical.dbusmenu, on a bus connection of its own, registered with
// the desktop's org.kde.StatusNotifierWatcher. Without a watcher that has a
// host there is no tray to show anything in, and publishing fails.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "webshell/core/tray/tray_icon.h"
#include "handles/glib_handles.h"

namespace webshell::gtk {

class StatusNotifierHost final : public TrayHost {
  public:
    Result<std::unique_ptr<NativeTray>> publish(TrayIcon& icon) override;

  private:
    unsigned published_ = 0;  // numbers the bus names
};

}  // namespace webshell::gtk
