// The text of one command call, as the transport received it. The owner
// keeps the bytes alive for as long as arguments read from them are in use,
// so a backend can hand over the engine's own buffer instead of copying a
// megabyte-sized call once more.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace webshell {

struct CallText {
    std::shared_ptr<const void> owner;  // whatever holds the bytes of `text`
    std::string_view text;

    static CallText copy_of(std::string_view text) {
        auto copy = std::make_shared<const std::string>(text);
        return {copy, *copy};
    }
};

}  // namespace webshell
