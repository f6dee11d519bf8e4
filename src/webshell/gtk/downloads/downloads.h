// The engine's downloads, carried to the core's download controller: every
// download the web context starts is handed over with the window its page
// is in, and its destination, cancel and progress go through one
// EngineDownload. The controller decides everything else.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/downloads/download_controller.h"
#include "webshell/gtk/gobject/signal_connection.h"

namespace webshell::gtk {

class Downloads {
  public:
    Downloads(WebKitWebContext* context, DownloadController& controller);
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

  private:
    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);

    DownloadController& controller_;
    SignalConnection started_;
};

}  // namespace webshell::gtk
