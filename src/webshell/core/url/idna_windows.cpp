// UTS #46 ToASCII on Windows, through the ICU that Windows 10 (version 1903
// and later) ships as the system library icu.dll. Its C functions carry no
// version suffix. mingw-w64 has neither the header nor an import library for
// it, so the three functions and the one structure used here are declared
// below from ICU's stable C API, and the build makes the import library from
// icu.def. The options and the ignored errors are those of idna_icu.cpp.
#include <cstdint>
#include <memory>

#include "webshell/core/url/idna.h"

extern "C" {

struct UIDNA;
using UErrorCode = int;  // an int-sized enumeration in ICU

struct UIDNAInfo {
    std::int16_t size;
    std::int8_t is_transitional_different;
    std::int8_t reserved_b3;
    std::uint32_t errors;
    std::int32_t reserved_i2;
    std::int32_t reserved_i3;
};

UIDNA* uidna_openUTS46(std::uint32_t options, UErrorCode* status);
void uidna_close(UIDNA* idna);
std::int32_t uidna_nameToASCII_UTF8(const UIDNA* idna, const char* name, std::int32_t length, char* dest,
                                    std::int32_t capacity, UIDNAInfo* info, UErrorCode* status);

}  // extern "C"

namespace webshell::url::idna {

namespace {

// Values of ICU's C API (unicode/utypes.h, unicode/uidna.h).
constexpr UErrorCode kZeroError = 0;
constexpr UErrorCode kBufferOverflowError = 15;
constexpr bool failed(UErrorCode status) { return status > kZeroError; }

constexpr std::uint32_t kUseStd3Rules = 0x2;
constexpr std::uint32_t kCheckBidi = 0x4;
constexpr std::uint32_t kCheckContextJ = 0x8;
constexpr std::uint32_t kNontransitionalToAscii = 0x10;

constexpr std::uint32_t kErrorEmptyLabel = 0x1;
constexpr std::uint32_t kErrorLabelTooLong = 0x2;
constexpr std::uint32_t kErrorDomainNameTooLong = 0x4;
constexpr std::uint32_t kErrorLeadingHyphen = 0x8;
constexpr std::uint32_t kErrorTrailingHyphen = 0x10;
constexpr std::uint32_t kErrorHyphen34 = 0x20;

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaPtr = std::unique_ptr<UIDNA, IdnaCloser>;

IdnaPtr open_idna(bool be_strict) {
    std::uint32_t options = kCheckBidi | kCheckContextJ | kNontransitionalToAscii;
    if (be_strict) options |= kUseStd3Rules;
    UErrorCode status = kZeroError;
    IdnaPtr idna(uidna_openUTS46(options, &status));
    if (failed(status)) return nullptr;
    return idna;
}

// ICU always checks hyphens; CheckHyphens=false means ignoring those errors.
// Without VerifyDnsLength, empty and over-long labels are fine too.
std::uint32_t ignored_errors(bool be_strict) {
    std::uint32_t ignored = kErrorLeadingHyphen | kErrorTrailingHyphen | kErrorHyphen34;
    if (!be_strict) ignored |= kErrorEmptyLabel | kErrorLabelTooLong | kErrorDomainNameTooLong;
    return ignored;
}

}  // namespace

Result<std::string> to_ascii(std::string_view domain, bool be_strict) {
    // Opened once; a UIDNA object is safe to share between threads.
    static const IdnaPtr lenient = open_idna(false);
    static const IdnaPtr strict = open_idna(true);
    const UIDNA* idna = be_strict ? strict.get() : lenient.get();
    if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        return error("invalid international domain name");
    }

    std::string out(domain.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info{static_cast<std::int16_t>(sizeof(UIDNAInfo)), 0, 0, 0, 0, 0};
        UErrorCode status = kZeroError;
        const std::int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data(),
                                   static_cast<std::int32_t>(out.size()), &info, &status);
        if (status == kBufferOverflowError && attempt == 0) {
            out.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        if (failed(status) || (info.errors & ~ignored_errors(be_strict)) != 0) {
            return error("invalid international domain name");
        }
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return error("invalid international domain name");
}

}  // namespace webshell::url::idna
