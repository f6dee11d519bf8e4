/*
 * Talks to the notification service over D-Bus with asynchronous calls, while the connection
 * itself is made synchronously on first need and then kept. show() and probe() go through
 * connection(), which also subscribes to the service's signals; their replies come back through
 * call_service, and later clicks and closings arrive in on_signal, tied to a notification by the
 * id that show() reported. One cancellable covers the connection attempt and the calls, so
 * destroying the client silences whatever is pending.
 */
#include "webshell/gtk/notification_client.h"

namespace webshell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Long enough for a service that is started on demand, short enough that a
// hung one does not keep a page's request open for the bus's 25 s default.
constexpr int kCallTimeoutMs = 10000;

std::string error_text(const GError* failure, const char* fallback) {
    if (failure == nullptr) return fallback;
    // A missing service is the common case; say so plainly.
    if (g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return "no notification service";
    }
    return failure->message;
}

// Hears the call's reply, or its error; never once the client has cancelled
// its calls, since it is gone by then.
using Answered = std::function<void(GVariantPtr reply, GErrorPtr failure)>;

// Each call puts its callback on the heap and the completion lambda takes it back into a
// unique_ptr, so it is freed whether it runs or is dropped. GDBus checks the reply against
// reply_type, so a reply of another shape arrives as a failure and callers can unpack a non-null
// one directly.
void call_service(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* reply_type,
                  GCancellable* cancellable, Answered answered) {
    g_dbus_connection_call(
        bus, kService, kPath, kInterface, method, parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
        cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Answered> answered(static_cast<Answered*>(data));
            GError* raw_error = nullptr;
            GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
            GErrorPtr failure(raw_error);
            if (g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // client is gone
            (*answered)(std::move(reply), std::move(failure));
        },
        new Answered(std::move(answered)));
}

}  // namespace

NotificationClient::NotificationClient(Handlers handlers, std::string bus_address)
    : handlers_(std::move(handlers)), bus_address_(std::move(bus_address)), cancellable_(adopt(g_cancellable_new())) {}

NotificationClient::~NotificationClient() {
    // Pending calls finish as cancelled and drop their callbacks unheard.
    g_cancellable_cancel(cancellable_.get());
    // on_signal gets a bare pointer to this client, so the subscription must end here; the id is 0
    // when no connection was ever made.
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
}

// The first use blocks the caller until the bus answers. A failure is not remembered, so the next
// call tries again.
Result<GDBusConnection*> NotificationClient::connection() {
    if (connection_) return connection_.get();
    GError* raw_error = nullptr;
    GDBusConnection* bus = nullptr;
    if (bus_address_.empty()) {
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable_.get(), &raw_error);
    } else {
        // A connection opened by address needs both flags: one to authenticate as the client, the
        // other to register with the message bus before other calls are made.
        bus = g_dbus_connection_new_for_address_sync(
            bus_address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable_.get(), &raw_error);
    }
    GErrorPtr failure(raw_error);
    if (bus == nullptr) return error("no session bus: " + error_text(failure.get(), "cannot connect"));
    connection_ = adopt(bus);
    // Any sender: the service's owner may change while we run. Ids that are
    // not ours are left to the handlers to ignore.
    subscription_ = g_dbus_connection_signal_subscribe(connection_.get(), nullptr, kInterface, nullptr, kPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    return connection_.get();
}

// Without a bus, done runs before show() returns; otherwise it runs once from the main loop, or
// not at all if the client goes first. The 0 in the call asks for a new notification instead of
// replacing one, and -1 leaves the expiry time to the service.
void NotificationClient::show(const Notice& notice, Shown done) {
    auto bus = connection();
    if (!bus) {
        done(std::move(bus).take_error());
        return;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions go out as one flat list of alternating keys and labels, so two actions make four
    // strings.
    for (const auto& action : notice.actions) {
        g_variant_builder_add(&actions, "s", action.key.c_str());
        g_variant_builder_add(&actions, "s", action.label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!notice.desktop_entry.empty()) {
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(notice.desktop_entry.c_str()));
    }
    // Floating; the call takes it over.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", notice.app_name.c_str(), 0u, notice.icon.c_str(),
                                         notice.title.c_str(), notice.body.c_str(), &actions, &hints, -1);
    call_service(bus.value(), "Notify", parameters, G_VARIANT_TYPE("(u)"), cancellable_.get(),
                 [done = std::move(done)](GVariantPtr reply, GErrorPtr failure) {
                     if (!reply) {
                         done(error(error_text(failure.get(), "the notification service did not answer")));
                         return;
                     }
                     guint32 id = 0;
                     g_variant_get(reply.get(), "(u)", &id);
                     done(static_cast<std::uint32_t>(id));
                 });
}

// A reply of the expected type counts as available; its contents are not read. Like show(), this
// connects on first use and may answer before returning.
void NotificationClient::probe(std::function<void(bool)> done) {
    auto bus = connection();
    if (!bus) {
        done(false);
        return;
    }
    call_service(bus.value(), "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"), cancellable_.get(),
                 [done = std::move(done)](GVariantPtr reply, GErrorPtr) { done(reply != nullptr); });
}

// Does not connect just to close: with no connection, this client has shown nothing. No callback
// is passed, so the outcome goes unheard.
void NotificationClient::close(std::uint32_t id) {
    if (!connection_) return;
    g_dbus_connection_call(connection_.get(), kService, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                           cancellable_.get(), nullptr, nullptr);
}

void NotificationClient::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                   GVariant* parameters, gpointer self_ptr) {
    auto* self = static_cast<NotificationClient*>(self_ptr);
    // The type is checked first because g_variant_get requires a matching format. The &s form
    // borrows the string from parameters, and the handler's std::string argument copies it.
    if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        guint32 id = 0;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        if (self->handlers_.action_invoked) self->handlers_.action_invoked(id, action);
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        if (self->handlers_.closed) self->handlers_.closed(id, reason);
    }
}

}  // namespace webshell::gtk
