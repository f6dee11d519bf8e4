// Byte-string variants ("ay") that own or borrow their bytes without a copy.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace webshell::gtk {

// Takes `text` over; the variant frees it when the last reference goes.
inline GVariant* byte_variant(std::string text) {
    auto* owned = new std::string(std::move(text));
    return g_variant_new_from_data(
        G_VARIANT_TYPE_BYTESTRING, owned->data(), owned->size(), TRUE,
        [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
}

// The bytes of an "ay" variant, valid while `value` lives.
inline std::string_view byte_view(GVariant* value) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_variant_get_fixed_array(value, &size, 1));
    return {data == nullptr ? "" : data, size};
}

}  // namespace webshell::gtk
