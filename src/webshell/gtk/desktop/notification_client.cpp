/*
 * Talks to the desktop's notification service over a session bus connection that is opened on
 * first need and shared by later calls. Requests go through with_connection, which queues them
 * while the connection is being made, and then through call_service, which turns the reply or
 * error into the caller's callback. Once connected, a name watch keeps the service's current owner
 * and a subscription feeds on_signal, which trusts that owner alone. Losing the connection clears
 * this state, and the next show or capabilities call connects again.
 */
#include "webshell/gtk/desktop/notification_client.h"

#include <cstdio>
#include <utility>

#include "webshell/core/text/user_texts.h"
#include "webshell/gtk/desktop/session_bus.h"

namespace webshell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// Picks the text a caller sees for a call without a reply: the fallback when there is no error at
// all, a fixed text when nobody provides the service, else the bus's own message.
std::string error_text(const GError* failure, std::string_view fallback) {
    if (failure == nullptr) return std::string(fallback);
    // A missing service is the common case; say so plainly.
    if (g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return std::string(desktop_texts::kNoNotificationService);
    }
    return failure->message;
}

// Hears the call's reply, or its error; never once the client has cancelled
// its calls, since it is gone by then.
using Answered = std::function<void(GVariantPtr reply, GErrorPtr failure)>;

// The callback travels through the C interface as a heap copy, which the completion handler takes
// back into a unique_ptr so that it is freed on each path, the cancelled one included.
void call_service(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* reply_type,
                  int bound_ms, GCancellable* cancellable, Answered answered) {
    g_dbus_connection_call(
        bus, kService, kPath, kInterface, method, parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, bound_ms,
        cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Answered> answered(static_cast<Answered*>(data));
            GError* raw_error = nullptr;
            GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
            GErrorPtr failure(raw_error);
            // Must come before the callback runs, since what it captured may point into the
            // destroyed client. A null failure matches nothing, so successful replies pass on.
            if (g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // client is gone
            (*answered)(std::move(reply), std::move(failure));
        },
        new Answered(std::move(answered)));
}

}  // namespace

NotificationClient::NotificationClient(Handlers handlers, std::string bus_address)
    : handlers_(std::move(handlers)), bus_address_(std::move(bus_address)), cancellable_(adopt(g_cancellable_new())) {}

NotificationClient::~NotificationClient() {
    // Pending calls and a connection being made finish as cancelled and
    // drop their callbacks unheard.
    g_cancellable_cancel(cancellable_.get());
    // Comes after the cancel: closing first could end pending calls with a different error, which
    // call_service would hand to their callbacks.
    disconnect();
}

// Runs `then` at once when connected, else once the attempt under way has ended, so callers must
// cope with both an immediate and a later call.
void NotificationClient::with_connection(Connected then) {
    if (connection_) {
        then(connection_.get());
        return;
    }
    waiting_.push_back(std::move(then));
    // One attempt serves all waiters: three notices shown before the bus answers make one
    // connection and three queue entries.
    if (connecting_) return;
    connecting_ = true;
    auto arrived = [this](Result<GObjectPtr<GDBusConnection>> bus) {
        connecting_ = false;
        // The queue is emptied into a local first, because a callback may call with_connection
        // again and would otherwise grow the vector being walked.
        auto waiting = std::move(waiting_);
        waiting_.clear();
        if (!bus) {
            // Each waiter hears the failure. As connecting_ is already false, the next request
            // starts a fresh attempt.
            for (auto& call : waiting) call(error(bus.error()));
            return;
        }
        connected(std::move(bus).value());
        for (auto& call : waiting) {
            // Tested anew for each waiter, since a disconnect during an earlier callback would
            // leave connection_ null.
            if (connection_) {
                call(connection_.get());
            } else {
                call(error(desktop_texts::no_session_bus(desktop_texts::kConnectionClosed)));
            }
        }
    };
    connect_to_session_bus(cancellable_.get(), std::move(arrived), bus_address_);
}

void NotificationClient::connected(GObjectPtr<GDBusConnection> owned) {
    connection_ = std::move(owned);
    GDBusConnection* bus = connection_.get();
    closed_ = SignalConnection(bus, "closed", G_CALLBACK(+[](GDBusConnection*, gboolean, GError* reason,
                                                             gpointer self_ptr) {
                                   auto* self = static_cast<NotificationClient*>(self_ptr);
                                   std::fprintf(stderr, "%s\n",
                                                desktop_texts::notification_bus_closed(
                                                    reason != nullptr ? reason->message : "")
                                                    .c_str());
                                   self->disconnect();
                               }),
                               this);
    // Signals are taken only from the unique name that owns the service
    // now, which the watch keeps up to date; before it knows one, none.
    name_watch_ = BusNameWatch(g_bus_watch_name_on_connection(
        bus, kService, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* owner, gpointer self_ptr) {
            // The owner is a unique name such as ":1.42", the form in which on_signal sees the
            // sender.
            static_cast<NotificationClient*>(self_ptr)->owner_ = owner != nullptr ? owner : "";
        },
        [](GDBusConnection*, const gchar*, gpointer self_ptr) {
            static_cast<NotificationClient*>(self_ptr)->owner_.clear();
        },
        this, nullptr));
    // No sender or signal name is given, so signals from any sender on this path and interface
    // arrive; on_signal does the sorting.
    subscription_ = hold_on<BusSubscription>(
        bus, g_dbus_connection_signal_subscribe(bus, nullptr, kInterface, nullptr, kPath, nullptr,
                                                G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr));
}

// Serves both the destructor and the closed handler; without a connection it does nothing, so a
// second call is harmless.
void NotificationClient::disconnect() {
    if (!connection_) return;
    subscription_.reset();
    name_watch_.reset();
    // Dropped before the close below, so that closing here does not come back through the closed
    // handler.
    closed_.disconnect();
    owner_.clear();
    // A connection still open is closed; its calls in flight answer with errors.
    if (!g_dbus_connection_is_closed(connection_.get())) g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
    connection_.reset();
}

void NotificationClient::show(const Notice& notice, Shown done) {
    // The parameters are made now, while `notice` is there; the floating
    // reference is sunk here and handed to the call later.
    GVariantBuilder actions;
    // Actions go out as one flat list of alternating keys and labels: two actions become four
    // strings, key first each time.
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    for (const auto& action : notice.actions) {
        g_variant_builder_add(&actions, "s", action.key.c_str());
        g_variant_builder_add(&actions, "s", action.label.c_str());
    }
    // The hints are sent even when empty, because the call's signature requires the dictionary.
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!notice.desktop_entry.empty()) {
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(notice.desktop_entry.c_str()));
    }
    // The 0 means that no earlier notification is replaced, and -1 leaves the expiry time to the
    // service. The shared_ptr lets copies of the closure below share one variant.
    auto parameters = std::make_shared<GVariantPtr>(g_variant_ref_sink(
        g_variant_new("(susssasa{sv}i)", notice.app_name.c_str(), 0u, notice.icon.c_str(), notice.title.c_str(),
                      notice.body.c_str(), &actions, &hints, -1)));
    with_connection([this, parameters, done = std::move(done)](Result<GDBusConnection*> bus) mutable {
        if (!bus) {
            done(std::move(bus).take_error());
            return;
        }
        // The variant was sunk above, so the call takes a reference of its own and the closure's
        // stays valid. The time bound is read now, when the call is sent, not when show was
        // called.
        call_service(bus.value(), "Notify", parameters->get(), G_VARIANT_TYPE("(u)"), call_bound_ms_,
                     cancellable_.get(),
                     [done = std::move(done)](GVariantPtr reply, GErrorPtr failure) {
                         if (!reply) {
                             done(error(error_text(failure.get(), desktop_texts::kNotificationServiceSilent)));
                             return;
                         }
                         guint32 id = 0;
                         // The reply type given to the call makes any other shape arrive as an
                         // error, so unpacking needs no check here.
                         g_variant_get(reply.get(), "(u)", &id);
                         done(static_cast<std::uint32_t>(id));
                     });
    });
}

void NotificationClient::capabilities(Capabilities done) {
    with_connection([this, done = std::move(done)](Result<GDBusConnection*> bus) mutable {
        if (!bus) {
            done(std::move(bus).take_error());
            return;
        }
        call_service(bus.value(), "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"), call_bound_ms_,
                     cancellable_.get(),
                     [done = std::move(done)](GVariantPtr reply, GErrorPtr failure) {
                         if (!reply) {
                             done(error(error_text(failure.get(), desktop_texts::kNotificationServiceSilent)));
                             return;
                         }
                         std::vector<std::string> names;
                         GVariantIter* raw_iter = nullptr;
                         // This allocates an iterator that the caller must free, hence the owning
                         // pointer on the next line.
                         g_variant_get(reply.get(), "(as)", &raw_iter);
                         GVariantIterPtr iter(raw_iter);
                         // "&s" lends a pointer into the reply, so each name is copied into the
                         // vector while the reply is still held.
                         const gchar* name = nullptr;
                         while (g_variant_iter_next(iter.get(), "&s", &name)) names.emplace_back(name);
                         done(std::move(names));
                     });
    });
}

void NotificationClient::probe(std::function<void(bool)> done) {
    // Only whether the service answered matters here; the names themselves are dropped.
    capabilities([done = std::move(done)](Result<std::vector<std::string>> names) { done(names.ok()); });
}

void NotificationClient::close(std::uint32_t id) {
    // Without a connection the request is dropped: closing does not open one, and no result is
    // reported either way.
    if (!connection_) return;
    g_dbus_connection_call(connection_.get(), kService, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, call_bound_ms_,
                           cancellable_.get(), nullptr, nullptr);
}

void NotificationClient::on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                   const gchar* signal, GVariant* parameters, gpointer self_ptr) {
    auto* self = static_cast<NotificationClient*>(self_ptr);
    // Any client of the bus may send a signal on this interface; only the
    // service's own are its users' clicks and closes.
    if (self->owner_.empty() || g_strcmp0(sender, self->owner_.c_str()) != 0) return;
    // The type is checked before unpacking because g_variant_get requires a matching format. The
    // action text is borrowed from the signal's parameters, so a handler must copy it to keep it.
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
