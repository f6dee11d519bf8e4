// The engine's WebCodecs encoders register their GStreamer elements before
// starting GStreamer: when an encoder is a page's first media call (nothing
// has asked about a format yet), GStreamer's start afterwards aborts the web
// process. A `canPlayType` call first starts GStreamer and avoids it.
//
// Starting GStreamer when the web process starts would cost every start a
// read of the plugin registry (about 7 ms), and on a first run, with no
// registry cache yet, a scan of every plugin (about 220 ms), before the
// first page could load. So it starts at the first use instead: in each
// window realm, the constructors and static calls of WebCodecs and
// MediaRecorder, and `Worker` (a worker's realm is out of this extension's
// reach, and WebCodecs runs there too), start GStreamer before they go on.
// They stay the engine's own objects behind a proxy: same prototype, same
// behaviour.
#include "webshell/gtk/extension/media_framework.h"

#include <gst/gst.h>

#include <string_view>

#include "handles/glib_handles.h"

namespace webshell::gtk::extension {
namespace {

constexpr std::string_view kGuard = R"js((function (prepare) {
  'use strict';
  const names = ['VideoEncoder', 'VideoDecoder', 'AudioEncoder', 'AudioDecoder', 'VideoFrame', 'AudioData',
                 'MediaRecorder', 'Worker'];
  for (const name of names) {
    const original = self[name];
    if (typeof original !== 'function') continue;
    const statics = new Map();
    const guarded = new Proxy(original, {
      construct(target, args, newTarget) {
        prepare();
        return Reflect.construct(target, args, newTarget === guarded ? target : newTarget);
      },
      get(target, key) {
        const value = Reflect.get(target, key);
        if (typeof value !== 'function' || key === 'prototype' ||
            !Object.prototype.hasOwnProperty.call(target, key)) return value;
        if (!statics.has(key)) {
          statics.set(key, {[key](...args) {
            prepare();
            return Reflect.apply(value, this === guarded ? target : this, args);
          }}[key]);
        }
        return statics.get(key);
      },
    });
    Object.defineProperty(self, name, {value: guarded, writable: true, configurable: true, enumerable: false});
  }
}))js";

bool started = false;

void start_media_framework() {
    if (started) return;
    started = true;
    GError* failure = nullptr;
    if (!gst_init_check(nullptr, nullptr, &failure)) {
        GErrorPtr failed(failure);
        g_warning("the media framework did not start: %s", failed ? failed->message : "no reason given");
    }
}

}  // namespace

void guard_first_media_use(JSCContext* context) {
    if (started) return;
    auto factory = adopt(jsc_context_evaluate_with_source_uri(context, kGuard.data(),
                                                              static_cast<gssize>(kGuard.size()),
                                                              "webshell:media-guard.js", 1));
    if (factory && jsc_value_is_function(factory.get())) {
        auto prepare = adopt(jsc_value_new_function(context, nullptr, G_CALLBACK(start_media_framework), nullptr,
                                                    nullptr, G_TYPE_NONE, 0));
        auto result = adopt(jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, prepare.get(), G_TYPE_NONE));
    }
    jsc_context_clear_exception(context);
}

}  // namespace webshell::gtk::extension
