// What a backend carries between the engine, the desktop and the core for
// the pages' own requests: permission requests and their prompts, and the
// notifications pages show (they reach the desktop through the notification
// host). Plain values and handles only; every decision about them is the core's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/notices/notification_seam.h"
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

}  // namespace webshell
