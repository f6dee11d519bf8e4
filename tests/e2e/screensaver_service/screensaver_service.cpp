// A screensaver service for tests: owns org.freedesktop.ScreenSaver on the
// session bus it is started on, hands out a cookie for each Inhibit and
// records every Inhibit and UnInhibit (with the caller's unique name and
// the object path it called) as one JSON line in the file named by its
// argument. It also notes, as a "Gone" line, each caller that leaves the
// bus while it still holds cookies, which a desktop's service takes as a
// release. Prints "ready" on stdout once it owns the name; exits when the
// bus goes.
#include <gio/gio.h>

#include <cstdio>
#include <map>
#include <string>

#include "bus_service.h"
#include "handles/glib_handles.h"
#include "webshell/core/json_text.h"

namespace {

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
    <method name="GetActive"><arg type="b" direction="out"/></method>
  </interface>
</node>)";

struct Service {
    std::string record_path;
    guint32 next_cookie = 1;
    std::map<guint32, std::string> held;  // cookie → the caller holding it
};

void record(const Service& service, const std::string& line) {
    if (FILE* out = std::fopen(service.record_path.c_str(), "a")) {
        std::fputs((line + "\n").c_str(), out);
        std::fclose(out);
    }
}

void on_method(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* service = static_cast<Service*>(data);
    const std::string name(method);
    const std::string who = ",\"sender\":" + webshell::json::quote(sender) + ",\"path\":" + webshell::json::quote(path);
    if (name == "Inhibit") {
        const gchar* application = nullptr;
        const gchar* reason = nullptr;
        g_variant_get(parameters, "(&s&s)", &application, &reason);
        const guint32 cookie = service->next_cookie++;
        service->held[cookie] = sender;
        record(*service, "{\"call\":\"Inhibit\",\"cookie\":" + std::to_string(cookie) + who + ",\"application\":" +
                             webshell::json::quote(application) + ",\"reason\":" + webshell::json::quote(reason) + "}");
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    } else if (name == "UnInhibit") {
        guint32 cookie = 0;
        g_variant_get(parameters, "(u)", &cookie);
        service->held.erase(cookie);
        record(*service, "{\"call\":\"UnInhibit\",\"cookie\":" + std::to_string(cookie) + who + "}");
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "GetActive") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    }
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data) {
    auto* service = static_cast<Service*>(data);
    const gchar *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
    if (name[0] != ':' || new_owner[0] != '\0') return;  // only callers leaving the bus
    for (auto it = service->held.begin(); it != service->held.end();) {
        if (it->second == name) {
            record(*service, "{\"call\":\"Gone\",\"cookie\":" + std::to_string(it->first) +
                                 ",\"sender\":" + webshell::json::quote(name) + "}");
            it = service->held.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RECORD-FILE\n", argv[0]);
        return 2;
    }
    Service service{argv[1], 1, {}};
    const auto bus = kivro::e2e::session_bus();
    if (!bus) return 1;
    const webshell::GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
    // Desktops serve it at both paths; clients use one or the other.
    for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
        g_dbus_connection_register_object(bus.get(), path, node->interfaces[0], &vtable, &service, nullptr, nullptr);
    }
    g_dbus_connection_signal_subscribe(bus.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                       "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed,
                                       &service, nullptr);
    return kivro::e2e::serve_as(bus.get(), "org.freedesktop.ScreenSaver");
}
