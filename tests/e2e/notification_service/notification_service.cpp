// A notification service for tests: owns org.freedesktop.Notifications on the
// session bus it is started on, records every call as one JSON line in the
// file named by its argument, and on request sends back what a user's click
// or dismissal would (io.kivro.test.NotificationRecorder.Invoke / Dismiss).
// A second argument names the capabilities it advertises, separated by
// commas (by default "actions,body").
// Prints "ready" on stdout once it owns the name; exits when the bus goes.
#include <gio/gio.h>

#include <cstdio>
#include <memory>
#include <string>

#include "webshell/core/json_text.h"
#include "handles/glib_handles.h"
#include "bus_service.h"

namespace {

// Plays the desktop's notification daemon and gives tests a second interface for causing user
// reactions. One object carries both interfaces declared in this XML, and on_method serves them
// together, telling calls apart by method name. Notify picks an id, records the call and returns
// the id, which a test can then pass to Invoke or Dismiss to have the matching signals sent. All
// calls share the one Service in main, and are handled once serve_as runs the main loop. GDBus
// checks calls against these signatures before on_method sees them, so the format strings there
// must match this XML.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="io.kivro.test.NotificationRecorder">
    <method name="Invoke"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
    <method name="Dismiss"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

// Used both to register the object and to send its signals, so clients hear them from the same
// object they called.
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";


struct Service {
    std::string record_path;
    // Starts at 1 because 0 in a Notify call means that no earlier notification is being replaced.
    guint32 next_id = 1;
    webshell::GStrvPtr capabilities;
};

// Opens, appends and closes for each line, so a test can read finished lines while the service is
// still running. If the file can't be opened, the line is skipped and the call is still answered.
void record(const Service& service, const std::string& line) {
    if (FILE* out = std::fopen(service.record_path.c_str(), "a")) {
        std::fputs((line + "\n").c_str(), out);
        std::fclose(out);
    }
}

// The null destination broadcasts the signal to every subscriber, not just to the program that
// sent the notification. A freshly made, floating `parameters` is consumed by the call.
void emit(GDBusConnection* bus, const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, signal, parameters, nullptr);
}

// Turns the hints into a JSON object whose values are all strings, each holding GVariant's text
// form without type annotations. A byte of 2 becomes "0x02", and a string value keeps GVariant's
// own quotes inside the JSON ones.
std::string hints_json(GVariant* hints) {
    std::string out = "{";
    GVariantIter iter;
    g_variant_iter_init(&iter, hints);
    const gchar* key = nullptr;
    GVariant* raw_value = nullptr;
    bool first = true;
    // The key is borrowed from `hints`, but each value arrives as a new reference, which the
    // wrapper in the loop releases on every round.
    while (g_variant_iter_next(&iter, "{&sv}", &key, &raw_value)) {
        const webshell::GVariantPtr value(raw_value);
        webshell::GCharPtr text(g_variant_print(value.get(), FALSE));
        if (!first) out += ",";
        first = false;
        out += webshell::json::quote(key) + ":" + webshell::json::quote(text.get());
    }
    return out + "}";
}

// Handles the methods of both interfaces. Each branch has to complete the invocation, or the
// caller would wait until its timeout. Only Notify and CloseNotification write a line to the
// record file.
void on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* service = static_cast<Service*>(data);
    const std::string name(method);
    if (name == "Notify") {
        const gchar *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
        guint32 replaces = 0;
        gint32 timeout = 0;
        GVariant* raw_actions = nullptr;
        GVariant* raw_hints = nullptr;
        // The "&s" strings point into `parameters` and stay valid only as long as it does; the "@"
        // items are new references and need the wrappers below.
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &title, &body, &raw_actions,
                      &raw_hints, &timeout);
        const webshell::GVariantPtr actions(raw_actions);
        const webshell::GVariantPtr hints(raw_hints);
        // A replacement keeps its id and leaves the counter alone: a first call with 0 gets 1, a
        // call replacing 1 gets 1 again, and the next call with 0 gets 2.
        const guint32 id = replaces != 0 ? replaces : service->next_id++;
        std::string list = "[";
        GVariantIter iter;
        g_variant_iter_init(&iter, actions.get());
        const gchar* item = nullptr;
        while (g_variant_iter_next(&iter, "&s", &item)) list += (list.size() > 1 ? "," : "") + webshell::json::quote(item);
        list += "]";
        record(*service, "{\"call\":\"Notify\",\"id\":" + std::to_string(id) + ",\"sender\":" +
                             webshell::json::quote(sender) + ",\"app\":" + webshell::json::quote(app) +
                             ",\"icon\":" + webshell::json::quote(icon) + ",\"title\":" + webshell::json::quote(title) +
                             ",\"body\":" + webshell::json::quote(body) + ",\"actions\":" + list +
                             ",\"hints\":" + hints_json(hints.get()) + ",\"timeout\":" + std::to_string(timeout) + "}");
        // Replying after the line is written means that a client holding the id can count on the
        // record step being over.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (name == "CloseNotification") {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        record(*service, "{\"call\":\"CloseNotification\",\"id\":" + std::to_string(id) + "}");
        // Reason 3 is the notification specification's code for a close requested through
        // CloseNotification.
        emit(bus, "NotificationClosed", g_variant_new("(uu)", id, 3u));
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "GetCapabilities") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", service->capabilities.get()));
    } else if (name == "GetServerInformation") {
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(ssss)", "test-notifications", "kivro", "1", "1.2"));
    } else if (name == "Invoke") {
        guint32 id = 0;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        // What a notification daemon does on a click: the action, then the close.
        emit(bus, "ActionInvoked", g_variant_new("(us)", id, action));
        // Reason 2 means dismissed by the user. The id is not checked against those handed out, so
        // a test can send these signals for any number.
        emit(bus, "NotificationClosed", g_variant_new("(uu)", id, 2u));
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "Dismiss") {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        // Without an ActionInvoked before it, this close reads as a dismissal rather than a click.
        emit(bus, "NotificationClosed", g_variant_new("(uu)", id, 2u));
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s RECORD-FILE [CAPABILITY,...]\n", argv[0]);
        return 2;
    }
    // Splits the list into a null-terminated array, the form "^as" expects: "actions,body" gives
    // two entries, and an empty second argument gives none, so no capabilities are advertised.
    Service service{argv[1], 1, webshell::GStrvPtr(g_strsplit(argc == 3 ? argv[2] : "actions,body", ",", -1))};
    const auto bus = kivro::e2e::session_bus();
    if (!bus) return 1;
    const webshell::GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
    // The interface array ends with a null pointer. Both interfaces go on the same path with the
    // same handler and a pointer to `service`, which stays alive because serve_as runs inside
    // main.
    for (GDBusInterfaceInfo** iface = node->interfaces; *iface != nullptr; ++iface) {
        g_dbus_connection_register_object(bus.get(), kPath, *iface, &vtable, &service, nullptr, nullptr);
    }
    // Claimed last, so that a client seeing the name or the "ready" line finds the object already
    // registered.
    return kivro::e2e::serve_as(bus.get(), "org.freedesktop.Notifications");
}
