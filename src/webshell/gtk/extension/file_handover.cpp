/*
 * Links the script in a frame with the view, in both directions. The view's messages leave two
 * flags on the page, and the script asks for them through read_state when it needs them. When the
 * script holds an event back it calls on_held_back, which numbers the event, tells the view and
 * returns the number to the script. The flags are shared by the frames of one page, the counter by
 * all pages of the process.
 */
#include "webshell/gtk/extension/file_handover.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "handles/glib_handles.h"
#include "webshell/gtk/gobject/weak_ref.h"
#include "webshell/gtk/transport/transport_protocol.h"

namespace webshell::gtk::extension {
namespace {

// Weak, so a function the script still holds does not keep a closed page alive; the callbacks
// check for null instead.
struct Binding {
    WeakRef<WebKitWebPage> page;
    explicit Binding(WebKitWebPage* p) : page(p) {}
};

// Raised before use, so the first event gets 1.
std::uint64_t last_number = 0;

// What the view last said of a page, kept on the page: whether its top
// document takes files (else nothing is held back) and whether the
// clipboard holds an image.
constexpr const char* kStateKey = "webshell-handover-state";
// Single bits, so both answers fit in the one integer kept on the page: 1 | 2 = 3 when both hold.
constexpr guint kTakesFiles = 1;
constexpr guint kClipboardImage = 2;

// Gives 0, neither flag set, when the page is gone or the view has said nothing yet.
guint read_state(gpointer binding_ptr) {
    auto page = static_cast<Binding*>(binding_ptr)->page.get();
    return page ? GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(page.get()), kStateKey)) : 0;
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    // FALSE passes the message on to the signal's other handlers.
    if (std::string_view(webkit_user_message_get_name(message)) != transport::kHandoverState) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    // A message of another type is still consumed, but the earlier state stays.
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(transport::kHandoverStateType))) {
        gboolean takes_files = FALSE;
        gboolean image = FALSE;
        g_variant_get(parameters, "(bb)", &takes_files, &image);
        const guint state = (takes_files ? kTakesFiles : 0) | (image ? kClipboardImage : 0);
        g_object_set_data(G_OBJECT(page), kStateKey, GUINT_TO_POINTER(state));
    }
    return TRUE;
}

// The held-back event's number; the view hears its kind and the frame's own
// origin, read in our world where the page cannot change it.
double on_held_back(const char* kind, gpointer binding_ptr) {
    auto* binding = static_cast<Binding*>(binding_ptr);
    // Counted before the checks, so the script gets a fresh number even when nothing can be sent.
    const std::uint64_t number = ++last_number;
    auto page = binding->page.get();
    JSCContext* ours = jsc_context_get_current();
    if (!page || ours == nullptr || kind == nullptr) return static_cast<double>(number);
    std::string origin = "null";
    auto value = adopt(jsc_context_evaluate(ours, "self.origin", -1));
    if (value && jsc_value_is_string(value.get())) {
        GCharPtr text(jsc_value_to_string(value.get()));
        if (text) origin = text.get();
    }
    webkit_web_page_send_message_to_view(
        page.get(),
        webkit_user_message_new(transport::kHeldBack, g_variant_new(transport::kHeldBackType, kind,
                                                                    static_cast<guint64>(number), origin.c_str())),
        nullptr, nullptr, nullptr);
    return static_cast<double>(number);
}

}  // namespace

// Connected before the page reports itself ready to the view.
void hear_handover_state(WebKitWebPage* page) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

void watch_file_handover(JSCContext* ours, WebKitWebPage* page, std::string_view script) {
    auto install = adopt(jsc_context_evaluate(ours, script.data(), static_cast<gssize>(script.size())));
    if (install && jsc_value_is_function(install.get())) {
        // Each function needs a Binding of its own, because each deletes its Binding when it is
        // destroyed.
        auto report = adopt(jsc_value_new_function(
            ours, nullptr, G_CALLBACK(on_held_back), new Binding(page),
            [](gpointer binding) { delete static_cast<Binding*>(binding); }, G_TYPE_DOUBLE, 1, G_TYPE_STRING));
        auto state = adopt(jsc_value_new_function(
            ours, nullptr, G_CALLBACK(read_state), new Binding(page),
            [](gpointer binding) { delete static_cast<Binding*>(binding); }, G_TYPE_UINT, 0));
        auto done = adopt(jsc_value_function_call(install.get(), JSC_TYPE_VALUE, report.get(), JSC_TYPE_VALUE,
                                                  state.get(), G_TYPE_NONE));
    }
    jsc_context_clear_exception(ours);
}

}  // namespace webshell::gtk::extension
