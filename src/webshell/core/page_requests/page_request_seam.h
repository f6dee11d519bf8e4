// What a backend carries between the engine, the desktop and the core for
// the pages' own requests: permission requests and their prompts, and page
// notifications with the desktop's notification service. Plain values and
// handles only; every decision about them is the core's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/page_permissions.h"
#include "webshell/core/result.h"

namespace webshell {

// ---- permission requests ---------------------------------------------------

enum class PromptAnswer : std::uint8_t { allow, deny, dismissed };

// A question on screen over a window. Dropping it takes the question down
// without an answer: its callback is then never called.
class ShownPrompt {
  public:
    virtual ~ShownPrompt() = default;
};

// The engine's own object for one request of a page: it carries only the
// native handle, and is answered at most once. Dropped unanswered, the
// request is denied.
class EnginePermissionRequest {
  public:
    virtual ~EnginePermissionRequest() = default;
    virtual void answer(bool allowed) = 0;
};

// What a request asks, as the engine names it: the top document's origin and
// the kinds (a camera-and-microphone request asks both).
struct PermissionRequestInfo {
    std::string origin;
    std::vector<PermissionKind> kinds;
};

// ---- page notifications ----------------------------------------------------

// The engine's own object for one notification a page shows.
class EngineNotification {
  public:
    virtual ~EngineNotification() = default;
    // The page hears its notification's click event.
    virtual void clicked() = 0;
    // The page hears its notification's close event.
    virtual void closed() = 0;
    // `closed` runs when the page closes its notification itself.
    virtual void on_page_close(std::function<void()> closed) = 0;
};

// A notification as the page wrote it, in the engine's UTF-8; the text is
// the engine's and lasts only for the call that hands it over (a page may
// write megabytes, and only a bounded start is kept).
struct PageNotice {
    std::string_view title;
    std::string_view body;
};

// A notification as it goes to the desktop's service.
struct DesktopNotice {
    std::string app_name;
    std::string title;
    std::string body;
    std::string desktop_entry;  // the application's desktop file name, without ".desktop"
    std::string click_label;    // the click that opens its page, where a service shows one; empty: none
};

// What the desktop's notification service says of itself.
struct NotificationServiceInfo {
    bool available = false;
    bool body_markup = false;  // it reads markup in bodies
};

// What the service reports, on the loop. Ids are the service's.
class NotificationEvents {
  public:
    virtual ~NotificationEvents() = default;
    virtual void on_notification_clicked(std::uint32_t id) = 0;
    virtual void on_notification_closed(std::uint32_t id) = 0;
};

// The desktop's notification service, as the backend reaches it. Every call
// answers later, on the loop, and never blocks it.
class NotificationHost {
  public:
    virtual ~NotificationHost() = default;
    // Hears the service's clicks and closes from now on; null stops.
    virtual void listen(NotificationEvents* events) = 0;
    // Whether a service answers now, and what it can do.
    virtual void probe(std::function<void(NotificationServiceInfo)> done) = 0;
    // Shows `notice`; `done` gets the service's id for it, or why not.
    virtual void post(const DesktopNotice& notice, std::function<void(Result<std::uint32_t>)> done) = 0;
    // Takes a notification down; errors are ignored.
    virtual void withdraw(std::uint32_t id) = 0;
};

}  // namespace webshell
