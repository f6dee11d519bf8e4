#include "webshell/gtk/extension/file_handover.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "handles/glib_handles.h"
#include "webshell/gtk/gobject/weak_ref.h"
#include "webshell/gtk/transport/transport_protocol.h"

namespace webshell::gtk::extension {
namespace {

// Each frame's watchers, in our world. An event held back waits under a
// number the view names when it answers (numbers are the process's, so
// they name one frame's event among all frames). The view's answer reaches
// the top frame's `webshellHandOver`, which looks for the waiting event in
// its own document and in the frames of its origin below it.
constexpr std::string_view kWatchScript = R"((function (report, state) {
  var takesFiles = 1, clipboardImage = 2;  // the bits of state()
  var waiting = {};
  function ofTheTopOrigin() {
    try { return window.top === window || window.top.origin === self.origin; } catch (e) { return false; }
  }
  function stringsOf(data) {
    var strings = [];
    for (var i = 0; i < data.types.length; ++i) {
      var type = data.types[i];
      if (type === 'Files') continue;
      try { strings.push([type, data.getData(type)]); } catch (e) {}
    }
    return strings;
  }
  function holdBack(kind, event, data) {
    event.stopImmediatePropagation();
    event.preventDefault();
    var init = {bubbles: event.bubbles, cancelable: event.cancelable, composed: event.composed};
    if (kind === 'drop') {
      ['screenX', 'screenY', 'clientX', 'clientY', 'ctrlKey', 'shiftKey', 'altKey', 'metaKey', 'button',
       'buttons'].forEach(function (key) { init[key] = event[key]; });
    }
    var number = report(kind);
    waiting[number] = {kind: kind, target: event.target, init: init, strings: stringsOf(data),
                       dropEffect: data.dropEffect, effectAllowed: data.effectAllowed};
  }
  // The engine shows a drop of files as addresses it will not read out, and
  // (2.50) a paste of an image alone as one of no type at all (an image with
  // text beside it shows as the text, and the view says what the clipboard
  // holds). An event the engine gave files (2.54 gives a pasted image as
  // one) goes on untouched.
  addEventListener('drop', function (event) {
    var data = event.dataTransfer;
    if (!event.isTrusted || !data || data.files.length || !(state() & takesFiles) || !ofTheTopOrigin()) return;
    if (Array.prototype.indexOf.call(data.types, 'text/uri-list') < 0 || data.getData('text/uri-list') !== '') return;
    holdBack('drop', event, data);
  }, true);
  addEventListener('paste', function (event) {
    var data = event.clipboardData;
    var now = state();
    if (!event.isTrusted || !data || data.files.length || !(now & takesFiles) || !ofTheTopOrigin()) return;
    if (data.types.length && !(now & clipboardImage)) return;
    holdBack('paste', event, data);
  }, true);
  self.webshellWaits = function (number) { return Object.prototype.hasOwnProperty.call(waiting, number); };
  // The event goes on to the page, now with `files`.
  self.webshellSendOn = function (number, files) {
    var held = waiting[number];
    if (!held) return;
    delete waiting[number];
    var data = new DataTransfer();
    held.strings.forEach(function (entry) { try { data.setData(entry[0], entry[1]); } catch (e) {} });
    files.forEach(function (file) { data.items.add(file); });
    var target = held.target && held.target.isConnected ? held.target : (document.body || document.documentElement);
    var event;
    if (held.kind === 'drop') {
      try { data.effectAllowed = held.effectAllowed; data.dropEffect = held.dropEffect; } catch (e) {}
      held.init.dataTransfer = data;
      event = new DragEvent('drop', held.init);
    } else {
      held.init.clipboardData = data;
      event = new ClipboardEvent('paste', held.init);
    }
    // A drop of files on a file input that nobody prevented fills it, as
    // the engine would with a drop it gave files to.
    if (target.dispatchEvent(event) && held.kind === 'drop' && files.length && target.localName === 'input' &&
        target.type === 'file' && !target.disabled) {
      var taken = new DataTransfer();
      (target.multiple ? files : files.slice(0, 1)).forEach(function (file) { taken.items.add(file); });
      target.files = taken.files;
      target.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
      target.dispatchEvent(new Event('change', {bubbles: true}));
    }
  };
  if (window.top !== window) return;
  // The hand-over's inputs until their choosers are answered: an input that
  // nothing holds may be collected before that, and its answer with it.
  var choosing = {};
  self.webshellHandOver = function (number, type, several) {
    function holder(frame) {
      try { if (frame.webshellWaits && frame.webshellWaits(number)) return frame; } catch (e) {}
      for (var i = 0; i < frame.frames.length; ++i) {
        var found = holder(frame.frames[i]);
        if (found) return found;
      }
      return null;
    }
    var frame = holder(window);
    if (!frame) return;
    if (type === null) { frame.webshellSendOn(number, []); return; }
    var input = document.createElement('input');
    input.type = 'file';
    input.multiple = several;
    input.accept = type;
    var done = false;
    function finish(files) {
      if (done) return;
      done = true;
      delete choosing[number];
      frame.webshellSendOn(number, files);
    }
    input.addEventListener('change', function () { finish(Array.prototype.slice.call(input.files)); });
    input.addEventListener('cancel', function () { finish([]); });
    choosing[number] = input;
    input.click();
  };
}))";

struct Binding {
    WeakRef<WebKitWebPage> page;
    explicit Binding(WebKitWebPage* p) : page(p) {}
};

std::uint64_t last_number = 0;

// What the view last said of a page, kept on the page: whether its top
// document takes files (else nothing is held back) and whether the
// clipboard holds an image.
constexpr const char* kStateKey = "webshell-handover-state";
constexpr guint kTakesFiles = 1;
constexpr guint kClipboardImage = 2;

guint read_state(gpointer binding_ptr) {
    auto page = static_cast<Binding*>(binding_ptr)->page.get();
    return page ? GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(page.get()), kStateKey)) : 0;
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::string_view(webkit_user_message_get_name(message)) != transport::kHandoverState) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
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

void hear_handover_state(WebKitWebPage* page) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

void watch_file_handover(JSCContext* ours, WebKitWebPage* page) {
    auto install = adopt(jsc_context_evaluate(ours, kWatchScript.data(), static_cast<gssize>(kWatchScript.size())));
    if (install && jsc_value_is_function(install.get())) {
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
