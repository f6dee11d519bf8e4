// Arbitrary page messages through the call parser and every keyed reader: no
// crash, and every error the page would see has the argument-error form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "webshell/core/command_args.h"

namespace {

template <class T>
void expect_form(const webshell::Result<T>& result) {
    if (!result.ok() && !result.error().starts_with("invalid args `")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    auto call = webshell::CommandArgs::parse_call(message);
    if (!call) return 0;
    const auto& args = call.value();
    for (std::string_view key : {"text", "lang", "rate", "total", "data", "filename", ""}) {
        expect_form(args.required_string(key));
        expect_form(args.optional_string(key));
        expect_form(args.optional_number(key));
        expect_form(args.optional_unsigned(key));
        expect_form(args.required_string_array(key));
        expect_form(args.raw_json(key));
    }
    return 0;
}
