// The text of one command call, as the transport received it. The owner
// keeps the bytes alive for as long as arguments read from them are in use,
// so a backend can hand over the engine's own buffer instead of copying a
// megabyte-sized call once more.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace webshell {

// The largest call text a page may send, in bytes: room for a 32 MiB update
// chunk in base64 with its command around it. A larger call is refused with
// kCallTooLarge before anything of it is parsed.
inline constexpr std::size_t kMaxCallText = 48u << 20;
inline constexpr std::string_view kCallTooLarge = "command call too large";

struct CallText {
    std::shared_ptr<const void> owner;  // whatever holds the bytes of `text`
    std::string_view text;

    static CallText copy_of(std::string_view text) {
        auto copy = std::make_shared<const std::string>(text);
        return {copy, *copy};
    }
};

}  // namespace webshell
