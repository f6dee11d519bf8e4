// The words of the prompt that asks the user about a page's request, in
// Persian or English: the question names the page's origin and what it asks
// for.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "webshell/core/page_permissions.h"

namespace webshell {

struct PermissionPromptText {
    std::string title;     // the prompt window's title
    std::string question;  // names the origin and the kinds
    std::string detail;    // what the answer means
    std::string allow;     // button labels; '_' marks the access key
    std::string deny;
    bool right_to_left = false;
};

// `language`: the user's first locale as the system gives it ("fa_IR",
// "fa", "en_US.UTF-8", "C", ...), read by the shell's one language rule.
PermissionPromptText permission_prompt_text(std::string_view language, std::string_view origin,
                                            std::span<const PermissionKind> kinds);

}  // namespace webshell
