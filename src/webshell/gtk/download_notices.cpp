/*
 * Posts notifications for finished downloads and runs the stored function when one is clicked. The
 * function is filed in opens_ under the id the service answers with, and dropped when that
 * notification closes.
 */
#include "webshell/gtk/download_notices.h"

#include <utility>

namespace webshell::gtk {

DownloadNotices::DownloadNotices(std::string app_name, std::string app_id)
    : app_name_(std::move(app_name)),
      app_id_(std::move(app_id)),
      client_(NotificationClient::Handlers{
          [this](std::uint32_t id, const std::string&) {
              // Any of its actions, or a click on it.
              if (auto it = opens_.find(id); it != opens_.end()) {
                  // A copy, so the function outlives its entry should opens_ change while it runs.
                  auto open = it->second;
                  open();
              }
          },
          [this](std::uint32_t id, std::uint32_t) { opens_.erase(id); },
      }) {}

void DownloadNotices::post(const DownloadNotice& notice, std::function<void()> open) {
    NotificationClient::Notice shown;
    shown.app_name = app_name_;
    shown.title = notice.title;
    shown.body = notice.body;
    shown.icon = app_id_;
    shown.desktop_entry = app_id_;
    // Both the click on the notification and its button lead to the same function.
    shown.actions = {{"default", notice.action}, {"open-folder", notice.action}};
    client_.show(shown, [this, open = std::move(open)](Result<std::uint32_t> id) {
        // Without a notification service the row is the only word.
        if (id) opens_[id.value()] = open;
    });
}

}  // namespace webshell::gtk
