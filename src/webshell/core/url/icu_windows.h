// ICU's UTS #46 C API as the system library icu.dll of Windows 10 (version
// 1903 and later) exports it, without version suffixes. mingw-w64 has neither
// the header nor an import library for it, so the one structure, the three
// functions and the values idna_icu.cpp uses are declared here from ICU's
// stable C API, under ICU's own names; the build makes the import library
// from icu.def.
#pragma once

#include <cstdint>

extern "C" {

struct UIDNA;
using UErrorCode = int;  // an int-sized enumeration in ICU

struct UIDNAInfo {
    std::int16_t size;
    std::int8_t isTransitionalDifferent;
    std::int8_t reservedB3;
    std::uint32_t errors;
    std::int32_t reservedI2;
    std::int32_t reservedI3;
};

UIDNA* uidna_openUTS46(std::uint32_t options, UErrorCode* status);
void uidna_close(UIDNA* idna);
std::int32_t uidna_nameToASCII_UTF8(const UIDNA* idna, const char* name, std::int32_t length, char* dest,
                                    std::int32_t capacity, UIDNAInfo* info, UErrorCode* status);

}  // extern "C"

// Values of unicode/utypes.h and unicode/uidna.h.
enum : UErrorCode { U_ZERO_ERROR = 0, U_BUFFER_OVERFLOW_ERROR = 15 };
constexpr bool U_FAILURE(UErrorCode status) { return status > U_ZERO_ERROR; }

enum : std::uint32_t {
    UIDNA_USE_STD3_RULES = 0x2,
    UIDNA_CHECK_BIDI = 0x4,
    UIDNA_CHECK_CONTEXTJ = 0x8,
    UIDNA_NONTRANSITIONAL_TO_ASCII = 0x10,
};

enum : std::uint32_t {
    UIDNA_ERROR_EMPTY_LABEL = 0x1,
    UIDNA_ERROR_LABEL_TOO_LONG = 0x2,
    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG = 0x4,
    UIDNA_ERROR_LEADING_HYPHEN = 0x8,
    UIDNA_ERROR_TRAILING_HYPHEN = 0x10,
    UIDNA_ERROR_HYPHEN_3_4 = 0x20,
};

#define UIDNA_INFO_INITIALIZER {static_cast<std::int16_t>(sizeof(UIDNAInfo)), 0, 0, 0, 0, 0}
