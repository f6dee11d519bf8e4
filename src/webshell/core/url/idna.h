// UTS #46 ToASCII, the one piece of the URL parser that needs Unicode tables.
// Each platform supplies an implementation; idna_icu.cpp uses ICU.
#pragma once

#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace webshell::url::idna {

// ToASCII of the UTF-8 `domain` with CheckHyphens=false, CheckBidi=true,
// CheckJoiners=true, Transitional_Processing=false, and UseSTD3ASCIIRules and
// VerifyDnsLength both set to `be_strict`. Error:
// "invalid international domain name".
Result<std::string> to_ascii(std::string_view domain, bool be_strict);

}  // namespace webshell::url::idna
