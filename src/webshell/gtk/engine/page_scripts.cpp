#include "webshell/gtk/engine/page_scripts.h"

#include <span>
#include <string>

#include "webshell/core/browsing/child_window.h"
#include "webshell/core/call_text.h"
#include "webshell/core/page_api.h"
#include "webshell/core/page_scripts.h"

namespace webshell::gtk {
namespace {

// A script as a nul-terminated byte string. The engine carries the
// initialization data to each web process as text: there a byte string that
// ends in a nul is one quoted string, any other a list of its bytes, read
// back one value at a time, and that cost the web process's heap some
// 200 times the scripts' size (measured: 64 KiB more data, 15 MB more heap).
GVariant* nul_terminated(std::span<const unsigned char> bytes) {
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return g_variant_new_bytestring(text.c_str());
}

}  // namespace

GVariant* extension_settings(bool page_api) {
    GVariantBuilder scripts;
    g_variant_builder_init(&scripts, G_VARIANT_TYPE("aay"));
    for (int i = 0; i < kPageScriptCount; ++i) {
        g_variant_builder_add_value(&scripts, nul_terminated(page_script(static_cast<PageScript>(i))));
    }
    // Of transport::kInitType.
    return g_variant_new("(b@aytb@aay)", page_api ? TRUE : FALSE, nul_terminated(shell_api_script_source()),
                         static_cast<guint64>(kMaxCallText), kChildApartFromOpener ? TRUE : FALSE,
                         g_variant_builder_end(&scripts));
}

}  // namespace webshell::gtk
