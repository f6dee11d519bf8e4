// Windows builds call the system's icu.dll, whose declarations we carry.
#ifdef KIVRO_WINDOWS_SYSTEM_ICU
#include "webshell/core/url/icu_windows.h"
#else
#include <unicode/uidna.h>
#endif

#include "webshell/core/owned.h"
#include "webshell/core/url/idna.h"

namespace webshell::url::idna {

namespace {

using IdnaPtr = Owned<UIDNA*, uidna_close>;

// Null when ICU cannot open an instance with these options; to_ascii turns that into its usual
// error.
IdnaPtr open_idna(bool be_strict) {
    // ICU runs the bidi and joiner checks only when asked, so both have to be named here.
    uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
    if (be_strict) options |= UIDNA_USE_STD3_RULES;
    UErrorCode status = U_ZERO_ERROR;
    IdnaPtr idna(uidna_openUTS46(options, &status));
    if (U_FAILURE(status)) return nullptr;
    return idna;
}

// ICU always checks hyphens; CheckHyphens=false means ignoring those errors.
// Without VerifyDnsLength, empty and over-long labels are fine too.
uint32_t ignored_errors(bool be_strict) {
    // These bits are masked out of ICU's result, not switched off beforehand.
    uint32_t ignored = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (!be_strict) {
        ignored |= UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
    }
    return ignored;
}

}  // namespace

Result<std::string> to_ascii(std::string_view domain, bool be_strict) {
    // Opened once; an ICU UIDNA object is safe to share between threads.
    static const IdnaPtr lenient = open_idna(false);
    // The first call opens both instances, whichever it needs. A failed open stays null, so later
    // calls in that mode fail too.
    static const IdnaPtr strict = open_idna(true);
    const UIDNA* idna = be_strict ? strict.get() : lenient.get();
    // The bound keeps the sizes below within the int32_t that ICU takes.
    if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        return error("invalid international domain name");
    }

    // Some room for growth, as Punycode can be longer than its input; a longer result costs a
    // second attempt.
    std::string out(domain.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        // Reset for each attempt, because ICU functions return at once when handed a failed
        // status.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                   static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            // On overflow ICU returns the full length needed; the extra byte leaves room for the
            // terminating NUL.
            out.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        // Faults in the name itself arrive in `info.errors` while `status` still reports success,
        // so both are tested.
        if (U_FAILURE(status) || (info.errors & ~ignored_errors(be_strict)) != 0) {
            return error("invalid international domain name");
        }
        // Cuts off the unused rest of the buffer, which would otherwise stay in the host as NUL
        // bytes.
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return error("invalid international domain name");
}

}  // namespace webshell::url::idna
