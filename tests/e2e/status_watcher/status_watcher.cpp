// The end-to-end tests' own status-notifier watcher, for the session's
// private bus. It stands in for a desktop's tray:
//
//   test_status_watcher watch RECORD [--no-host] [--delay-ms=N]
//       owns org.kde.StatusNotifierWatcher, says whether a host is there,
//       takes registrations and drops an item when its bus name goes;
//       each registration and unregistration is a JSON line in RECORD.
//       With a delay, it handles and answers each registration N ms late,
//       as a busy panel may. Prints "ready" once it owns the name.
//   test_status_watcher show SERVICE
//       prints one JSON object: the item's properties, its menu and the
//       menu's text direction.
//   test_status_watcher layouts SERVICE COUNT
//       asks for the item's whole menu COUNT times, one request after the
//       other, as hosts do at each opening; prints the size in bytes of the
//       last answer.
//   test_status_watcher activate|secondary|context SERVICE X Y
//   test_status_watcher click SERVICE ID
//       what a host sends for a click on the icon, or on a menu item.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/json_text.h"
#include "handles/glib_handles.h"

namespace {

using webshell::GErrorPtr;
using webshell::GObjectPtr;
using webshell::GVariantPtr;
using webshell::json::quote;

// Plays either side of the tray protocol, picked by the first argument. In watch mode one Watcher
// lives on the stack of watch(), and the D-Bus callbacks, name watches and delay timers hold a
// plain pointer to it; they run from the main loop that watch() blocks in, so the item map has no
// lock. A registration goes from on_call to handle, at once or through a timer, and on_vanished
// undoes it when the name goes. The other modes are one-shot clients: they make blocking requests
// through call() and turn replies into text with json_of or a byte count. Failures are reported on
// stderr, with a nonzero exit status.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kXml = R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>)xml";

struct Watcher {
    GDBusConnection* bus = nullptr;
    std::FILE* record = nullptr;
    bool host = true;
    guint delay_ms = 0;
    // The key is the name as handle() settled it, and the value is the id needed to stop watching
    // it. A name is in the map exactly while its watch is in force.
    std::map<std::string, guint> items;  // service -> name watch

    // Flushes after each line, so a test that reads the record while this process runs finds the
    // event there.
    void write(const std::string& line) {
        std::fputs((line + "\n").c_str(), record);
        std::fflush(record);
    }
};

// Runs when a registered name loses its owner, and also soon after registration if the name had no
// owner to begin with. In that case the record shows a registered line followed by an unregistered
// one.
void on_vanished(GDBusConnection* bus, const gchar* name, gpointer data) {
    auto* watcher = static_cast<Watcher*>(data);
    auto it = watcher->items.find(name);
    if (it == watcher->items.end()) return;
    // The watch ends together with the map entry. Left in place, it would report the name again if
    // it came back and went once more, and a new registration would add a second watch beside it.
    g_bus_unwatch_name(it->second);
    watcher->items.erase(it);
    watcher->write(R"({"event":"unregistered","service":)" + quote(name) + "}");
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", kWatcher, "StatusNotifierItemUnregistered",
                                  g_variant_new("(s)", name), nullptr);
}

// Does the work of a call and answers it. A host registration gets an empty answer and changes
// nothing, since the host property comes from the command line alone.
void handle(Watcher* watcher, GDBusConnection* bus, const gchar* sender, const gchar* method, GVariant* parameters,
            GDBusMethodInvocation* invocation) {
    const gchar* service = nullptr;
    // The string is borrowed from parameters, so it may be used only while they live. GDBus has
    // already checked the arguments against kXml, so there is exactly one string here.
    g_variant_get(parameters, "(&s)", &service);
    if (std::string_view(method) == "RegisterStatusNotifierItem") {
        // A path names an object of the sender; anything else is a bus name.
        const std::string name = service[0] == '/' ? sender : service;
        // A repeated registration is answered like the first but adds no watch, record line or
        // signal. For example, sender :1.7 passing /StatusNotifierItem is stored as :1.7, and
        // passing the path again finds that entry. If it then passes a well-known name, that is a
        // second entry.
        if (!watcher->items.contains(name)) {
            watcher->items[name] = g_bus_watch_name_on_connection(bus, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                                  nullptr, on_vanished, watcher, nullptr);
            watcher->write(R"({"event":"registered","service":)" + quote(name) + R"(,"sender":)" + quote(sender) +
                           "}");
            g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", kWatcher,
                                          "StatusNotifierItemRegistered", g_variant_new("(s)", name.c_str()), nullptr);
        }
    }
    // Reached for both methods, repeats included; without an answer the caller would wait until
    // its own timeout. Null stands for an empty reply, and the call uses up the invocation.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// A call held back for the watcher's delay.
struct Held {
    Watcher* watcher;
    GObjectPtr<GDBusConnection> bus;
    // Sender and method are copied, and the bus and parameters are held by reference, because what
    // on_call receives is only sure to last until it returns.
    std::string sender;
    std::string method;
    GVariantPtr parameters;
    GDBusMethodInvocation* invocation;  // its reference goes with the answer
};

void on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* watcher = static_cast<Watcher*>(data);
    // Without a delay the answer is sent before this callback returns. The delay covers both
    // methods, but not property reads, which go to on_get.
    if (watcher->delay_ms == 0) return handle(watcher, bus, sender, method, parameters, invocation);
    // Ownership passes through the timer as a raw pointer; the callback takes it back into a
    // unique_ptr, which frees it after the one run.
    auto* held =
        new Held{watcher, webshell::retain(bus), sender, method, GVariantPtr(g_variant_ref(parameters)), invocation};
    // Each call gets its own timer, so calls wait side by side and not in a queue. With a delay of
    // 500 ms, calls arriving at 0 and 100 ms are handled at about 500 and 600 ms.
    g_timeout_add(
        watcher->delay_ms,
        [](gpointer data) -> gboolean {
            std::unique_ptr<Held> call(static_cast<Held*>(data));
            handle(call->watcher, call->bus.get(), call->sender.c_str(), call->method.c_str(), call->parameters.get(),
                   call->invocation);
            // The timer must not fire again, because the Held it points to is freed as this
            // callback returns.
            return G_SOURCE_REMOVE;
        },
        held);
}

// GDBus lets through only the properties declared in kXml, so the name that is left after the two
// checks is the item list.
GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                 gpointer data) {
    auto* watcher = static_cast<Watcher*>(data);
    const std::string_view name(property);
    if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(watcher->host);
    if (name == "ProtocolVersion") return g_variant_new_int32(0);
    std::vector<const gchar*> names;
    for (const auto& [service, watch] : watcher->items) names.push_back(service.c_str());
    // The length is passed because the vector has no closing null. The names come out in the map's
    // sorted order, not in order of registration.
    return g_variant_new_strv(names.data(), static_cast<gssize>(names.size()));
}

// Returns null after printing the reason, so callers only need to choose their exit status.
GObjectPtr<GDBusConnection> session_bus() {
    GError* raw = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErrorPtr failure(raw);
    if (!bus) std::fprintf(stderr, "no session bus: %s\n", failure->message);
    return bus;
}

int watch(const char* record_path, bool host, guint delay_ms) {
    auto bus = session_bus();
    if (!bus) return 1;
    Watcher watcher;
    watcher.bus = bus.get();
    watcher.host = host;
    watcher.delay_ms = delay_ms;
    // Opened for appending, so a watcher started again on the same file adds to the earlier
    // events.
    watcher.record = std::fopen(record_path, "a");
    if (watcher.record == nullptr) return 1;
    const webshell::GDBusNodeInfoPtr info(g_dbus_node_info_new_for_xml(kXml, nullptr));
    // There is no setter because every property in kXml is read-only.
    static const GDBusInterfaceVTable vtable{on_call, on_get, nullptr, {}};
    // The object is in place before the name is requested, so a client that reacts to the name
    // appearing finds something to call.
    g_dbus_connection_register_object(bus.get(), "/StatusNotifierWatcher", info->interfaces[0], &vtable, &watcher,
                                      nullptr, nullptr);
    const webshell::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    // With DO_NOT_QUEUE, a name that already has an owner counts as lost straight away: the loop
    // quits and the process exits with 1 without printing "ready".
    g_bus_own_name_on_connection(
        bus.get(), kWatcher, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const gchar*, gpointer) { std::puts("ready"); std::fflush(stdout); },
        [](GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); },
        loop.get(), nullptr);
    g_main_loop_run(loop.get());  // until the test ends the process, or the name is lost
    return 1;
}

// ---- a host's side -----------------------------------------------------------

GVariantPtr call(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                 const char* method, GVariant* parameters) {
    GError* raw = nullptr;
    // A floating parameters value is taken over by this call, so callers build it in place and
    // don't free it. The request is given up after 5 seconds.
    GVariantPtr reply(g_dbus_connection_call_sync(bus, service, path, interface, method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
    GErrorPtr failure(raw);
    if (!reply) std::fprintf(stderr, "%s: %s\n", method, failure->message);
    return reply;
}

// A GVariant as JSON, for the values these interfaces use.
std::string json_of(GVariant* value) {
    // Variants are unwrapped first, at any depth, so the JSON shows the value and no trace of its
    // wrapping.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariantPtr inner(g_variant_get_variant(value));
        return json_of(inner.get());
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return g_variant_get_boolean(value) ? "true" : "false";
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return std::to_string(g_variant_get_int32(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::to_string(g_variant_get_uint32(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH))
        return quote(g_variant_get_string(value, nullptr));
    // Has to come before the general array case, which would try to walk the bytes as elements. A
    // 22 by 22 icon with 4 bytes a pixel gives {"bytes":1936}.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)) {
        // Bytes read back as their count: tests compare sizes, not pixels.
        return "{\"bytes\":" + std::to_string(g_variant_n_children(value)) + "}";
    }
    // The pattern matches dictionaries with string keys and any value type, even empty ones. Other
    // arrays and tuples both become JSON arrays, so the reply (7, (0, {}, [])) reads
    // [7,[0,{},[]]].
    const bool dictionary = g_variant_is_of_type(value, G_VARIANT_TYPE("a{s*}"));
    std::string out = dictionary ? "{" : "[";
    for (gsize i = 0; i < g_variant_n_children(value); ++i) {
        if (i > 0) out += ',';
        GVariantPtr child(g_variant_get_child_value(value, i));
        if (dictionary) {
            GVariantPtr key(g_variant_get_child_value(child.get(), 0));
            GVariantPtr entry(g_variant_get_child_value(child.get(), 1));
            out += quote(g_variant_get_string(key.get(), nullptr)) + ":" + json_of(entry.get());
        } else {
            out += json_of(child.get());
        }
    }
    return out + (dictionary ? "}" : "]");
}

int layouts(const char* service, int count) {
    auto bus = session_bus();
    if (!bus) return 1;
    gsize size = 0;
    for (int i = 0; i < count; ++i) {
        // An empty list of property names, which in the menu protocol asks for all of them. The
        // ^as format needs the closing null to find the end.
        const gchar* names[] = {nullptr};
        // Parent 0 is the root and depth -1 sets no limit, so the reply carries the full tree. The
        // path is fixed here, while show() follows the item's Menu property.
        auto layout = call(bus.get(), service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                           g_variant_new("(ii^as)", 0, -1, names));
        if (!layout) return 1;
        // Measures the whole reply, revision included. Only the last value is kept, and a COUNT of
        // 0 prints 0 without a request.
        size = g_variant_get_size(layout.get());
    }
    std::printf("%zu\n", static_cast<std::size_t>(size));
    return 0;
}

int show(const char* service) {
    auto bus = session_bus();
    if (!bus) return 1;
    auto props = call(bus.get(), service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                      g_variant_new("(s)", "org.kde.StatusNotifierItem"));
    if (!props) return 1;
    GVariantPtr all(g_variant_get_child_value(props.get(), 0));
    // Null when the property is missing or isn't an object path; the menu and direction then stay
    // the JSON word null, and show() still succeeds.
    GVariantPtr menu_path(g_variant_lookup_value(all.get(), "Menu", G_VARIANT_TYPE_OBJECT_PATH));
    std::string menu = "null";
    std::string direction = "null";  // the menu's text direction
    if (menu_path) {
        const gchar* names[] = {nullptr};
        auto layout = call(bus.get(), service, g_variant_get_string(menu_path.get(), nullptr), "com.canonical.dbusmenu",
                           "GetLayout", g_variant_new("(ii^as)", 0, -1, names));
        if (!layout) return 1;
        menu = json_of(layout.get());
        auto read = call(bus.get(), service, g_variant_get_string(menu_path.get(), nullptr),
                         "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "com.canonical.dbusmenu", "TextDirection"));
        if (!read) return 1;
        // The reply is a tuple around a variant, which json_of unwraps to the plain string.
        GVariantPtr value(g_variant_get_child_value(read.get(), 0));
        direction = json_of(value.get());
    }
    // Printed only once every request has succeeded, so a test gets either one full object or
    // nothing on stdout.
    std::printf("{\"properties\":%s,\"layout\":%s,\"direction\":%s}\n", json_of(all.get()).c_str(), menu.c_str(),
                direction.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "watch" && argc >= 3) {
        bool host = true;
        guint delay_ms = 0;
        // Options may come in any order, and unknown ones are passed over. The 11 below is the
        // length of "--delay-ms=", so "--delay-ms=250" leaves "250".
        for (int i = 3; i < argc; ++i) {
            const std::string_view option(argv[i]);
            if (option == "--no-host")
                host = false;
            else if (option.starts_with("--delay-ms="))
                delay_ms = static_cast<guint>(std::atoi(argv[i] + 11));
        }
        return watch(argv[2], host, delay_ms);
    }
    if (mode == "show" && argc == 3) return show(argv[2]);
    if (mode == "layouts" && argc == 4) return layouts(argv[2], std::atoi(argv[3]));
    // Connects only when a service was named. Without a bus, both branches below are skipped and
    // the run ends with the usage text and status 2.
    auto bus = argc > 2 ? session_bus() : GObjectPtr<GDBusConnection>();
    if (mode == "click" && argc == 4 && bus) {
        // The arguments are the menu item's id, the event's name, its data and a timestamp; the
        // item gets a placeholder 0 for the last two.
        auto done = call(bus.get(), argv[2], "/MenuBar", "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", std::atoi(argv[3]), "clicked", g_variant_new_int32(0), 0u));
        return done ? 0 : 1;
    }
    // Maps the command's word to the item's method. All three take the same X and Y, so they share
    // one call.
    const std::map<std::string_view, const char*> methods{
        {"activate", "Activate"}, {"secondary", "SecondaryActivate"}, {"context", "ContextMenu"}};
    if (auto method = methods.find(mode); method != methods.end() && argc == 5 && bus) {
        auto done = call(bus.get(), argv[2], "/StatusNotifierItem", "org.kde.StatusNotifierItem", method->second,
                         g_variant_new("(ii)", std::atoi(argv[3]), std::atoi(argv[4])));
        return done ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: test_status_watcher watch RECORD [--no-host] [--delay-ms=N] | show SERVICE | "
                 "layouts SERVICE COUNT | activate|secondary|context SERVICE X Y | click SERVICE ID\n");
    return 2;
}
