// When the desktop can show a tray icon, and what a page hears while one is
// put there. A backend whose desktop speaks the status-notifier protocol
// takes these steps: a bus connection of the icon's own, the question
// whether a host draws icons, its objects, its bus name, and a registration
// with the watcher (again with each watcher that appears later). It reports
// each step's answer as a plain fact; this decides whether it goes on and
// what the page's tray.create hears, once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "webshell/core/result.h"
#include "webshell/core/tray/tray_icon.h"

namespace webshell {

// A bus call that failed, as the backend saw it.
struct TrayBusFault {
    bool no_owner = false;  // nothing owns the name it called
    std::string message;    // the bus's own words; may be empty
};

// What the watcher said when asked whether a host is registered.
enum class TrayHostAnswer {
    no_watcher,  // nothing owns the watcher's name (a panel that has not started yet)
    host,        // a host draws icons
    no_host,     // the watcher says none does: this desktop has no tray
    unreadable,  // an answer that is not a yes or a no
};

class TrayPublication {
  public:
    explicit TrayPublication(TrayHost::Published published) : published_(std::move(published)) {}

    // The page has not heard yet.
    bool pending() const { return static_cast<bool>(published_); }

    // A step of the backend's own failed before the desktop answered (no
    // connection to the bus, objects that could not be exported); `reason`
    // comes worded from the text table.
    void failed(std::string reason);
    // The answer about a host; true when publishing goes on. Without a
    // watcher it goes on too: the icon waits for one.
    bool host_answered(TrayHostAnswer answer, const std::optional<TrayBusFault>& fault = std::nullopt);
    // The answer to the request for the icon's bus name; true when it is ours.
    bool name_answered(std::optional<bool> ours, std::string_view name, const TrayBusFault& fault = {});
    // Nothing owns the watcher's name now: the icon is made and shows once a
    // watcher comes.
    void watcher_absent();
    // A watcher's answer to the registration: before the page heard, it
    // hears this; later (a watcher that came afterwards) a refusal is only
    // logged, the icon staying for the next one.
    void registration_answered(const std::optional<TrayBusFault>& refusal);

  private:
    void finish(Result<void> outcome);

    TrayHost::Published published_;
};

// The words for a failed bus call.
std::string tray_fault_text(const TrayBusFault& fault);

}  // namespace webshell
