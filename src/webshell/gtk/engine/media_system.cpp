#include "webshell/gtk/engine/media_system.h"

#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <string_view>

#include "handles/glib_handles.h"
#include "handles/gstreamer_handles.h"
#include "webshell/core/text/user_texts.h"

namespace webshell::gtk {
namespace {

// The engine's recorder links these; the muxer is either of its containers.
constexpr const char* kRecorderElements[] = {"autovideoflip", "encodebin2"};
constexpr const char* kRecorderMuxers[] = {"mp4mux", "webmmux"};
// GStreamer's AV1 encoders, in rank form: libaom's, SVT's and rav1e's.
constexpr std::string_view kNoAv1Encoders = "av1enc:NONE,svtav1enc:NONE,rav1enc:NONE";

bool has_element(const char* name) {
    return GstObjectPtr<GstElementFactory>(gst_element_factory_find(name)) != nullptr;
}

bool recorder_elements_present() {
    // Before 1.24 the flip element does not exist: no registry read needed.
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    if (major < 1 || (major == 1 && minor < 24)) return false;
    GError* failure = nullptr;
    if (!gst_init_check(nullptr, nullptr, &failure)) {
        GErrorPtr failed(failure);
        return false;
    }
    for (const char* name : kRecorderElements) {
        if (!has_element(name)) return false;
    }
    for (const char* name : kRecorderMuxers) {
        if (has_element(name)) return true;
    }
    return false;
}

std::shared_future<bool>& recorder_answer() {
    static std::shared_future<bool> answer;
    return answer;
}

bool render_node_present() {
    GError* failure = nullptr;
    GDirPtr devices(g_dir_open("/dev/dri", 0, &failure));
    GErrorPtr failed(failure);
    if (!devices) return false;
    while (const char* name = g_dir_read_name(devices.get())) {
        if (std::string_view(name).starts_with("renderD")) return true;
    }
    return false;
}

bool set_and_not_zero(const char* variable) {
    const char* value = g_getenv(variable);
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

bool software_rendering() { return !render_node_present() || set_and_not_zero("LIBGL_ALWAYS_SOFTWARE"); }

}  // namespace

void prepare_media_environment() {
    constexpr const char* kNoGlSink = "WEBKIT_GST_DISABLE_GL_SINK";
    if (g_getenv(kNoGlSink) == nullptr && software_rendering()) g_setenv(kNoGlSink, "1", FALSE);
    // The user's own ranks come last and win.
    constexpr const char* kRanks = "GST_PLUGIN_FEATURE_RANK";
    std::string ranks(kNoAv1Encoders);
    if (const char* own = g_getenv(kRanks); own != nullptr && *own != '\0') ranks.append(",").append(own);
    g_setenv(kRanks, ranks.c_str(), TRUE);
    recorder_answer() = std::async(std::launch::async, recorder_elements_present).share();
}

bool media_framework_can_record(std::chrono::milliseconds bound) {
    auto& answer = recorder_answer();
    if (!answer.valid()) answer = std::async(std::launch::async, recorder_elements_present).share();
    // The first window is made on the loop: it waits a bounded time. Past
    // it the window's pages get no recorder (the safe side), and GStreamer
    // goes on starting on its own thread: its start is one at a time, so
    // the engine's own first use of it waits for that start to end.
    if (answer.wait_for(bound) != std::future_status::ready) {
        std::fprintf(stderr, "%s\n",
                     desktop_texts::recorder_unanswered(static_cast<long long>(bound.count())).c_str());
        return false;
    }
    return answer.get();
}

}  // namespace webshell::gtk
