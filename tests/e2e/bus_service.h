// What the harness's own bus services share: the session bus they serve on,
// and owning their name with "ready" on stdout once they do.
#pragma once

#include <gio/gio.h>

#include <cstdio>

#include "handles/glib_handles.h"

namespace kivro::e2e {

// The session bus; the process ends when it goes. Null, with the reason on
// stderr, without one.
inline webshell::GObjectPtr<GDBusConnection> session_bus() {
    GError* raw_error = nullptr;
    webshell::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    webshell::GErrorPtr failure(raw_error);
    if (!bus) {
        std::fprintf(stderr, "no session bus: %s\n", failure->message);
        return bus;
    }
    g_dbus_connection_set_exit_on_close(bus.get(), TRUE);
    return bus;
}

// Owns `name` on `bus`, prints "ready" once it does, and serves until the
// name is lost; returns the exit status then.
inline int serve_as(GDBusConnection* bus, const char* name) {
    struct Serving {
        const char* name;
        webshell::GMainLoopPtr loop;
    } serving{name, webshell::GMainLoopPtr(g_main_loop_new(nullptr, FALSE))};
    g_bus_own_name_on_connection(
        bus, name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const gchar*, gpointer) {
            std::puts("ready");
            std::fflush(stdout);
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
            auto* lost = static_cast<Serving*>(data);
            std::fprintf(stderr, "lost the name %s\n", lost->name);
            g_main_loop_quit(lost->loop.get());
        },
        &serving, nullptr);
    g_main_loop_run(serving.loop.get());
    return 1;
}

}  // namespace kivro::e2e
