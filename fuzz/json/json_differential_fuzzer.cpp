// Our JSON reader against simdjson on the same bytes. They must accept the
// same documents (simdjson refuses integers beyond 64 bits, which we keep as
// their own kind) and read the same tree from them: types, member order,
// strings byte for byte, integers exactly, doubles bit for bit. A leading
// byte order mark is ours alone to refuse.
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "webshell/core/json/document.h"

namespace {

using webshell::json::NumberKind;
using webshell::json::Type;
using webshell::json::Value;
using simdjson::dom::element;
using simdjson::dom::element_type;

[[noreturn]] void disagree(const char* what) {
    std::fprintf(stderr, "readers disagree: %s\n", what);
    std::abort();
}

bool has_big_integer(Value v) {
    if (v.is_number()) return v.number_kind() == NumberKind::BigInteger;
    for (const Value item : v.elements()) {
        if (has_big_integer(item)) return true;
    }
    for (const auto member : v.members()) {
        if (has_big_integer(member.value())) return true;
    }
    return false;
}

void compare(Value ours, element theirs) {
    switch (theirs.type()) {
        case element_type::NULL_VALUE:
            if (!ours.is_null()) disagree("null");
            return;
        case element_type::BOOL:
            if (!ours.is_boolean() || ours.boolean() != bool(theirs)) disagree("boolean");
            return;
        case element_type::INT64:
            if (!ours.is_number() || ours.number_kind() != NumberKind::Int64 || ours.int64() != int64_t(theirs))
                disagree("int64");
            return;
        case element_type::UINT64:
            if (!ours.is_number() || ours.number_kind() != NumberKind::Uint64 || ours.uint64() != uint64_t(theirs))
                disagree("uint64");
            return;
        case element_type::DOUBLE: {
            if (!ours.is_number() || ours.number_kind() != NumberKind::Fraction) disagree("double kind");
            const double a = ours.number();
            const double b = double(theirs);
            if (std::memcmp(&a, &b, sizeof a) != 0) disagree("double value");
            return;
        }
        case element_type::STRING:
            if (!ours.is_string() || ours.string() != std::string_view(theirs)) disagree("string");
            return;
        case element_type::ARRAY: {
            if (!ours.is_array() || ours.size() != simdjson::dom::array(theirs).size()) disagree("array");
            auto it = ours.elements().begin();
            for (element item : theirs.get_array()) {
                compare(*it, item);
                ++it;
            }
            return;
        }
        case element_type::OBJECT: {
            if (!ours.is_object() || ours.size() != simdjson::dom::object(theirs).size()) disagree("object");
            auto it = ours.members().begin();
            for (auto field : theirs.get_object()) {
                if ((*it).key() != field.key) disagree("member name");
                compare((*it).value(), field.value);
                ++it;
            }
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto ours = webshell::json::Document::parse(text);

    // A leading byte order mark: JSON text may not carry one, and a reader
    // may refuse it or skip it. We refuse it (pages never send one, so it
    // can only come from elsewhere); simdjson skips it from 3.12 on and
    // refused it before. Either way we must refuse, and the two readers are
    // compared on what follows the mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        if (ours.ok()) disagree("we accept a byte order mark");
        return LLVMFuzzerTestOneInput(data + kByteOrderMark.size(), size - kByteOrderMark.size());
    }

    static simdjson::dom::parser parser;
    element theirs;
    const auto status = parser.parse(text.data(), text.size(), true).get(theirs);

    if (status != simdjson::SUCCESS) {
        // Two differences are ours on purpose: integers beyond 64 bits, and
        // lone surrogate escapes (read as U+FFFD).
        const bool surrogate_escape = text.find("\\ud") != std::string_view::npos ||
                                      text.find("\\uD") != std::string_view::npos;
        if (ours.ok() && !has_big_integer(ours.value().root()) && !surrogate_escape) disagree("only we accept");
        return 0;
    }
    if (!ours.ok()) disagree("only simdjson accepts");
    compare(ours.value().root(), theirs);
    return 0;
}
