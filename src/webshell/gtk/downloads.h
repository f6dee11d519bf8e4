// The shell's downloads. Every download the engine starts for one of the
// shell's windows is first asked about in the desktop's save chooser; it
// then runs into a reserved hidden file beside the chosen one, with its row
// in the window's download bar, and takes the chosen name only once it is
// complete, so no partial file ever sits under that name. The end is
// announced: a failure with its reason in the bar, a finished download in
// the bar and as a desktop notification that opens its folder. A page gets
// only a handful of downloads without the user acting in its window.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "webshell/core/text/user_texts.h"
#include "webshell/gtk/notification_client.h"
#include "webshell/gtk/save_chooser.h"

namespace webshell::gtk {

class Downloads {
  public:
    struct Setup {
        std::string app_name;  // names the sender of notifications
        std::string app_id;    // the icon and desktop entry of notifications
    };

    Downloads(WebKitWebContext* context, Setup setup);
    // Downloads still running are cancelled and their partial files removed.
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

  private:
    struct Job;

    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide(WebKitDownload*, gchar* suggested, gpointer job);
    static void on_received(WebKitDownload*, guint64, gpointer job);
    static void on_failed(WebKitDownload*, GError* error, gpointer job);
    static void on_finished(WebKitDownload*, gpointer job);

    void chosen(std::uint64_t id, std::optional<SaveChoice> choice);
    void cancel(std::uint64_t id);
    void show_progress(Job& job);
    void complete(Job& job);
    void report_failure(Job& job, const std::string& reason);
    void announce(const std::string& name, const std::string& folder);
    void retire(Job& job);
    void sweep();
    Job* find(std::uint64_t id);

    WebKitWebContext* context_;
    Setup setup_;
    DownloadWords words_;
    NotificationClient notices_;
    std::map<std::uint32_t, std::string> notice_folders_;  // notification id → folder it opens
    std::map<std::uint64_t, std::unique_ptr<Job>> jobs_;
    std::uint64_t next_id_ = 1;
};

}  // namespace webshell::gtk
