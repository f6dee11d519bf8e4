#include "webshell/gtk/engine/page_scripts.h"

#include <span>

#include "webshell/core/browsing/child_window.h"
#include "webshell/core/call_text.h"
#include "webshell/core/page_api.h"
#include "webshell/core/page_scripts.h"

namespace webshell::gtk {
namespace {

// The bytes are the core's, embedded for the life of the program.
GVariant* bytes_of(std::span<const unsigned char> bytes) {
    return g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, bytes.data(), bytes.size(), TRUE, nullptr, nullptr);
}

}  // namespace

GVariant* extension_settings(bool page_api) {
    GVariantBuilder scripts;
    g_variant_builder_init(&scripts, G_VARIANT_TYPE("aay"));
    for (int i = 0; i < kPageScriptCount; ++i) {
        g_variant_builder_add_value(&scripts, bytes_of(page_script(static_cast<PageScript>(i))));
    }
    // Of transport::kInitType.
    return g_variant_new("(b@aytb@aay)", page_api ? TRUE : FALSE, bytes_of(shell_api_script_source()),
                         static_cast<guint64>(kMaxCallText), kChildApartFromOpener ? TRUE : FALSE,
                         g_variant_builder_end(&scripts));
}

}  // namespace webshell::gtk
