// The shell's web-process extension: the page API's native entry in every
// frame, the calling frame's origin read here in the web process, and the
// hop of calls, answers and events across to the UI process.
//
// Each document gets its own entry function, bound to its frame and to the
// document the frame showed when the entry was made. A call through an
// entry whose document has been replaced goes out with the opaque origin
// "null", so a function kept from an earlier document can never borrow the
// origin of what the frame shows now.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "webshell/core/call_text.h"
#include "webshell/core/page_scripts.h"
#include "webshell/core/text/page_errors.h"
#include "webshell/gtk/transport/byte_variant.h"
#include "webshell/gtk/extension/file_handover.h"
#include "webshell/gtk/extension/media_framework.h"
#include "webshell/gtk/gobject/weak_ref.h"
#include "handles/glib_handles.h"
#include "handles/posix_handles.h"
#include "webshell/gtk/transport/transport_protocol.h"

namespace webshell::gtk::extension {
namespace {

namespace protocol = transport;

constexpr const char* kDocumentKey = "webshell-document";  // on a WebKitFrame: its document's serial
constexpr const char* kDeliverKey = "webshell-deliver";    // on a WebKitWebPage: its top document's event delivery

struct Settings {
    bool page_api = false;
    std::string api_script;
    std::uint64_t call_limit = 0;
    bool apart_from_opener = false;  // the documents of a window a page opened, from its opener's
    std::array<std::string, kPageScriptCount> scripts;  // the core's, by PageScript
};
Settings settings;

std::string_view script(PageScript which) { return settings.scripts[static_cast<std::size_t>(which)]; }
std::uint64_t last_document = 0;
WebKitScriptWorld* origin_world = nullptr;  // ours alone: page scripts cannot change what it sees

// What one entry function knows about where it was made.
struct EntryBinding {
    WeakRef<WebKitFrame> frame;
    WeakRef<WebKitWebPage> page;
    std::uint64_t document;
    // The document's origin as the message carries it, read at its first
    // call: a document keeps its origin for life, and this binding never
    // outlives its document's turn. Every call's message shares it.
    GVariantPtr origin;

    EntryBinding(WebKitFrame* f, WebKitWebPage* p, std::uint64_t d) : frame(f), page(p), document(d) {}
};

std::uint64_t document_of(WebKitFrame* frame) {
    return static_cast<std::uint64_t>(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(frame), kDocumentKey)));
}

// The frame's own serialized origin, as its document has it ("null" when
// opaque, as in a sandboxed frame), read in a script world of our own.
std::string origin_of(WebKitFrame* frame) {
    auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, origin_world));
    if (!context) return "null";
    auto value = adopt(jsc_context_evaluate(context.get(), "self.origin", -1));
    std::string origin = "null";
    if (value && jsc_value_is_string(value.get())) {
        GCharPtr text(jsc_value_to_string(value.get()));
        if (text) origin = text.get();
    }
    jsc_context_clear_exception(context.get());
    return origin;
}

// A large call text in a memory file of its own, sealed so that the UI
// process can map it and rely on its bytes; empty when the system gives none.
UniqueFd sealed_file_of(std::string_view text) {
    UniqueFd fd(::memfd_create("webshell-call", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd) return fd;
    const char* data = text.data();
    gsize left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.get(), data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return UniqueFd();
        data += n;
        left -= static_cast<gsize>(n);
    }
    if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) return UniqueFd();
    return fd;
}

// A call's text as the shell API hands it over: a string, which the engine
// converts into bytes of our own, or for a large call its UTF-8 bytes
// already encoded by the page's engine, read in place (one copy less; valid
// until the next script runs).
struct CallBody {
    std::string_view text;
    GBytesPtr owned;  // the converted string; null when `text` is the page's array
};

CallBody body_of(JSCValue* text) {
    if (jsc_value_is_typed_array(text) && jsc_value_typed_array_get_type(text) == JSC_TYPED_ARRAY_UINT8) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(text, &size));
        return {{data == nullptr ? "" : data, data == nullptr ? 0 : size}, nullptr};
    }
    if (!jsc_value_is_string(text)) return {};
    GBytesPtr bytes(jsc_value_to_string_as_bytes(text));
    if (!bytes) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return {{data == nullptr ? "" : data, data == nullptr ? 0 : size}, std::move(bytes)};
}

// The opaque origin as a message part, made once.
GVariant* opaque_origin() {
    static const GVariantPtr opaque(g_variant_ref_sink(g_variant_new_string("null")));
    return opaque.get();
}

// A call as a message: the text inline, or a large one as a sealed file.
// The variant is put together from its parts (a format string would be
// parsed anew at every call), the origin being the binding's own.
WebKitUserMessage* call_message(GVariant* origin, const CallBody& body) {
    if (body.text.size() >= protocol::kSharedTextFrom) {
        if (const UniqueFd fd = sealed_file_of(body.text)) {
            auto files = adopt(g_unix_fd_list_new());
            const int index = g_unix_fd_list_append(files.get(), fd.get(), nullptr);  // keeps a copy of its own
            if (index >= 0) {
                return webkit_user_message_new_with_fd_list(
                    protocol::kCall, g_variant_new("(@sh)", origin, index), files.get());
            }
        }
    }
    GBytesPtr copied;
    GBytes* bytes = body.owned.get();
    if (bytes == nullptr) {
        copied.reset(g_bytes_new(body.text.data(), body.text.size()));
        bytes = copied.get();
    }
    GVariant* parts[] = {origin, g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE)};
    return webkit_user_message_new(protocol::kCall, g_variant_new_tuple(parts, 2));
}

// The answer's JSON goes to the page's function as a plain string argument,
// which the engine turns into a script string with no wrapper object of its
// own. JSON text has no NUL byte (the writer escapes every control
// character), so the string ends where the text does.
void settle(JSCValue* answer, bool ok, std::string_view json) {
    JSCContext* context = jsc_value_get_context(answer);
    const std::string text(json);
    auto result = adopt(jsc_value_function_call(answer, G_TYPE_BOOLEAN, ok ? TRUE : FALSE, G_TYPE_STRING,
                                                text.c_str(), G_TYPE_NONE));
    jsc_context_clear_exception(context);
}

// A text of the core's tables as a JSON string: they hold no character
// that JSON escapes.
std::string json_of(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string no_answer() { return json_of(page_errors::kNoShellAnswer); }

void on_reply(GObject* page, GAsyncResult* result, gpointer answer_ptr) {
    auto answer = adopt(static_cast<JSCValue*>(answer_ptr));
    GError* failure = nullptr;
    auto reply = adopt(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &failure));
    GErrorPtr failed(failure);
    if (!reply) return settle(answer.get(), false, no_answer());
    GVariant* parameters = webkit_user_message_get_parameters(reply.get());
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
        return settle(answer.get(), false, no_answer());
    }
    const bool ok = std::string_view(webkit_user_message_get_name(reply.get())) == protocol::kResolved;
    settle(answer.get(), ok, byte_view(parameters));
}

// The native entry: post(text, answer). Every call that reaches the view is
// answered there exactly once; one that cannot be sent is answered here.
void on_post(JSCValue* text, JSCValue* answer, gpointer binding_ptr) {
    auto* binding = static_cast<EntryBinding*>(binding_ptr);
    if (!jsc_value_is_function(answer)) return;  // only the shell API calls this, always with one
    auto page = binding->page.get();
    if (!page) return settle(answer, false, no_answer());

    const CallBody body = body_of(text);
    if (body.text.size() > settings.call_limit) {
        return settle(answer, false, json_of(kCallTooLarge));
    }

    GVariant* origin = opaque_origin();
    if (auto frame = binding->frame.get()) {
        if (document_of(frame.get()) == binding->document) {
            if (!binding->origin) {
                binding->origin.reset(g_variant_ref_sink(g_variant_new_string(origin_of(frame.get()).c_str())));
            }
            origin = binding->origin.get();
        }
    }
    webkit_web_page_send_message_to_view(page.get(), call_message(origin, body), nullptr, on_reply,
                                         retain(answer).release());
}

// A document of a window that a page opened is set apart from its opener's
// (PageScript::apart_from_opener, where the initialization data says so).
// This engine calls a native function with the realm it was made in, so the
// opener's entry could not tell a child's script calling through it.
void separate_from_opener(JSCContext* ours) {
    const std::string_view text = script(PageScript::apart_from_opener);
    auto separate = adopt(jsc_context_evaluate(ours, text.data(), static_cast<gssize>(text.size())));
    if (separate && jsc_value_is_function(separate.get())) {
        auto done = adopt(jsc_value_function_call(separate.get(), G_TYPE_NONE));
    }
    jsc_context_clear_exception(ours);
}

// An arrow key the document left alone (PageScript::arrow_keys).
// Bound to its frame and page like an entry; its document is not looked at.
void on_arrow_key(unsigned modifiers, const char* key, gpointer binding_ptr) {
    auto* binding = static_cast<EntryBinding*>(binding_ptr);
    auto page = binding->page.get();
    if (!page || key == nullptr) return;
    webkit_web_page_send_message_to_view(
        page.get(),
        webkit_user_message_new(protocol::kArrowKey, g_variant_new(protocol::kArrowKeyType, modifiers, key)), nullptr,
        nullptr, nullptr);
}

// The user's act in a frame below the top one (PageScript::frame_input)
// goes to the view with the frame's origin, read here: the core then knows
// whose act it is, and what it allows that frame.
// Bound to its frame and page like an entry; its document is not looked at.
void on_frame_input(gpointer binding_ptr) {
    auto* binding = static_cast<EntryBinding*>(binding_ptr);
    auto frame = binding->frame.get();
    auto page = binding->page.get();
    if (!frame || !page) return;
    const std::string origin = origin_of(frame.get());
    webkit_web_page_send_message_to_view(
        page.get(), webkit_user_message_new(protocol::kFrameInput, g_variant_new("(s)", origin.c_str())), nullptr,
        nullptr, nullptr);
}

// Hands a reporter made by `make_report` to the function `script` makes, in
// `ours`, the frame's context of our own world, where the page's scripts
// cannot reach it.
template <class MakeReport>
void install_reporter(JSCContext* ours, std::string_view script, MakeReport make_report) {
    auto install = adopt(jsc_context_evaluate(ours, script.data(), static_cast<gssize>(script.size())));
    if (install && jsc_value_is_function(install.get())) {
        auto report = make_report(ours);
        auto done = adopt(jsc_value_function_call(install.get(), JSC_TYPE_VALUE, report.get(), G_TYPE_NONE));
    }
    jsc_context_clear_exception(ours);
}

// A reporter bound to its frame and page like an entry; its document is not
// looked at.
GObjectPtr<JSCValue> bound_reporter(JSCContext* ours, WebKitWebPage* page, WebKitFrame* frame, GCallback callback,
                                    guint arguments, GType first = G_TYPE_NONE, GType second = G_TYPE_NONE) {
    // Only the first `arguments` of the types are read.
    return adopt(jsc_value_new_function(
        ours, nullptr, callback, new EntryBinding(frame, page, 0),
        [](gpointer binding) { delete static_cast<EntryBinding*>(binding); }, G_TYPE_NONE, arguments, first, second));
}

void watch_arrow_keys(JSCContext* ours, WebKitWebPage* page, WebKitFrame* frame) {
    install_reporter(ours, script(PageScript::arrow_keys), [page, frame](JSCContext* context) {
        return bound_reporter(context, page, frame, G_CALLBACK(on_arrow_key), 2, G_TYPE_UINT, G_TYPE_STRING);
    });
}

void report_input(JSCContext* ours, WebKitWebPage* page, WebKitFrame* frame) {
    install_reporter(ours, script(PageScript::frame_input), [page, frame](JSCContext* context) {
        return bound_reporter(context, page, frame, G_CALLBACK(on_frame_input), 0);
    });
}

// The first text field the user enters (PageScript::text_entry) is
// reported once for this process: the core starts spell checking then, once
// for all, so the documents that come later are not watched.
bool text_entered = false;

void on_text_entry(gpointer binding_ptr) {
    auto* binding = static_cast<EntryBinding*>(binding_ptr);
    auto page = binding->page.get();
    if (text_entered || !page) return;
    text_entered = true;
    webkit_web_page_send_message_to_view(page.get(), webkit_user_message_new(protocol::kTextEntry, nullptr), nullptr,
                                         nullptr, nullptr);
}

void watch_text_entry(JSCContext* ours, WebKitWebPage* page, WebKitFrame* frame) {
    if (text_entered) return;
    install_reporter(ours, script(PageScript::text_entry), [page, frame](JSCContext* context) {
        return bound_reporter(context, page, frame, G_CALLBACK(on_text_entry), 0);
    });
}

// The top document's window.print() (PageScript::answer_print, in the
// page's world before any page script) goes to the view at once.
// Bound to its frame and page like an entry; its document is not looked at.
void on_print_asked(gpointer binding_ptr) {
    auto* binding = static_cast<EntryBinding*>(binding_ptr);
    auto page = binding->page.get();
    if (!page) return;
    webkit_web_page_send_message_to_view(page.get(), webkit_user_message_new(protocol::kPrintAsked, nullptr), nullptr,
                                         nullptr, nullptr);
}

void answer_print(JSCContext* page_world, WebKitWebPage* page, WebKitFrame* frame) {
    install_reporter(page_world, script(PageScript::answer_print), [page, frame](JSCContext* context) {
        return bound_reporter(context, page, frame, G_CALLBACK(on_print_asked), 0);
    });
}

// A new script global in the page's world of `frame`: a new document, or the
// first script of a frame. The shell API goes in before any page script.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    const std::uint64_t document = ++last_document;
    g_object_set_data(G_OBJECT(frame), kDocumentKey, GSIZE_TO_POINTER(static_cast<gsize>(document)));
    // Our own world's context of the frame, once for every watcher.
    if (auto ours = adopt(webkit_frame_get_js_context_for_script_world(frame, origin_world))) {
        if (settings.apart_from_opener) separate_from_opener(ours.get());
        watch_arrow_keys(ours.get(), page, frame);
        report_input(ours.get(), page, frame);
        watch_text_entry(ours.get(), page, frame);
        watch_file_handover(ours.get(), page, script(PageScript::file_handover));
    }
    auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    guard_first_media_use(context.get());
    answer_print(context.get(), page, frame);
    if (!settings.page_api) return;

    auto factory = adopt(jsc_context_evaluate_with_source_uri(context.get(), settings.api_script.data(),
                                                              static_cast<gssize>(settings.api_script.size()),
                                                              "webshell:shell-api.js", 1));
    if (!factory || !jsc_value_is_function(factory.get())) {
        jsc_context_clear_exception(context.get());
        return;
    }
    auto entry = adopt(jsc_value_new_function(
        context.get(), nullptr, G_CALLBACK(on_post), new EntryBinding(frame, page, document),
        [](gpointer binding) { delete static_cast<EntryBinding*>(binding); }, G_TYPE_NONE, 2, JSC_TYPE_VALUE,
        JSC_TYPE_VALUE));
    auto deliver = adopt(jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, entry.get(), G_TYPE_DOUBLE,
                                                 static_cast<double>(settings.call_limit), G_TYPE_NONE));
    jsc_context_clear_exception(context.get());
    if (webkit_frame_is_main_frame(frame) && deliver && jsc_value_is_function(deliver.get())) {
        g_object_set_data_full(G_OBJECT(page), kDeliverKey, deliver.release(), g_object_unref);
    }
}

// An event for the page: handed to the listeners of the top frame's document.
gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::string_view(webkit_user_message_get_name(message)) != protocol::kEvent) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::kEventType))) return TRUE;
    auto* deliver = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(page), kDeliverKey));
    if (deliver == nullptr) return TRUE;

    JSCContext* context = jsc_value_get_context(deliver);
    auto string_at = [&](gsize index) {
        GVariantPtr child(g_variant_get_child_value(parameters, index));
        const std::string_view bytes = byte_view(child.get());
        GBytesPtr copy(g_bytes_new(bytes.data(), bytes.size()));
        return adopt(jsc_value_new_string_from_bytes(context, copy.get()));
    };
    auto event = string_at(0);
    auto payload = string_at(1);
    auto result = adopt(jsc_value_function_call(deliver, JSC_TYPE_VALUE, event.get(), JSC_TYPE_VALUE, payload.get(),
                                                G_TYPE_NONE));
    jsc_context_clear_exception(context);
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
    hear_handover_state(page);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(protocol::kReady, nullptr), nullptr, nullptr,
                                         nullptr);
}

}  // namespace
}  // namespace webshell::gtk::extension

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                GVariant* data) {
    using namespace webshell::gtk::extension;
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE(webshell::gtk::transport::kInitType))) {
        g_warning("the shell's web extension was loaded without its settings");
        return;
    }
    gboolean page_api = FALSE;
    GVariant* script = nullptr;
    guint64 limit = 0;
    gboolean apart_from_opener = FALSE;
    GVariant* scripts = nullptr;
    g_variant_get(data, "(b@aytb@aay)", &page_api, &script, &limit, &apart_from_opener, &scripts);
    webshell::GVariantPtr script_owner(script);
    webshell::GVariantPtr scripts_owner(scripts);
    settings.page_api = page_api;
    settings.api_script = g_variant_get_bytestring(script);
    settings.call_limit = limit;
    settings.apart_from_opener = apart_from_opener != FALSE;
    // Both sides are built together: the UI process sends every script.
    const gsize count = std::min<gsize>(g_variant_n_children(scripts), settings.scripts.size());
    for (gsize i = 0; i < count; ++i) {
        webshell::GVariantPtr one(g_variant_get_child_value(scripts, i));
        settings.scripts[i] = g_variant_get_bytestring(one.get());
    }
    origin_world = webkit_script_world_new_with_name(webshell::gtk::transport::kOurWorld);

    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
