// One running shell per user session. The first start owns the
// application's identifier as a name on the session bus and serves a small
// object there whose one method raises its windows; a later start finds
// the name taken, asks the owner to raise its windows and goes, before it
// has done anything else. Without a session bus each start runs alone.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <thread>

#include "handles/glib_handles.h"

namespace webshell::gtk {

class SingleInstance {
  public:
    // `raise` runs on the loop whenever a later start asks.
    explicit SingleInstance(std::function<void()> raise) : raise_(std::move(raise)) {}
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Claims the name on a thread of its own, so that the bus's round trips
    // overlap the toolkit's start. `claimed()` waits for the answer. True:
    // this start is the one that runs (it owns the name now, or there is no
    // bus to share). False: another start owns it and was asked to raise
    // its windows.
    void begin_claim(std::string identifier);
    bool claimed();

  private:
    bool claim(const std::string& identifier);
    static void on_method(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                          const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                          gpointer self);

    std::function<void()> raise_;
    GObjectPtr<GDBusConnection> bus_;
    guint registration_ = 0;
    std::thread claiming_;
    bool claimed_ = true;
};

}  // namespace webshell::gtk
