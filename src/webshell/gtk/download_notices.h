// The desktop notification of a finished download, through the session's
// notification service: a click on it or on its action runs what the core
// gave for it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "webshell/core/downloads/download_seam.h"
#include "webshell/gtk/notification_client.h"

namespace webshell::gtk {

class DownloadNotices {
  public:
    DownloadNotices(std::string app_name, std::string app_id);

    void post(const DownloadNotice& notice, std::function<void()> open);

  private:
    std::string app_name_;  // names the sender
    std::string app_id_;    // the icon and desktop entry
    NotificationClient client_;
    std::map<std::uint32_t, std::function<void()>> opens_;  // notification id → what it opens
};

}  // namespace webshell::gtk
