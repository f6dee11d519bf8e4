/*
 * Turns the text of one page call into a command name plus either JSON arguments or decoded bytes,
 * and reads single arguments from it on demand. parse_call builds one block holding the text, the
 * document parsed from it and the "args" value. The keyed readers start with lookup, most of them
 * through find, which settles bytes payloads and absent keys before the reader checks the JSON
 * type. Nothing is cached or changed by a read, so keys can be read in whatever order and more
 * than once.
 */
#include "webshell/core/command_args.h"
#include "webshell/core/text/page_errors.h"

#include <charconv>

#include "webshell/core/bytes_payload.h"
#include "webshell/core/json/compact.h"
#include "webshell/core/json/document.h"

namespace webshell {

// The members depend on each other in this order: the document views the text, and args belongs to
// the document. Destruction runs backwards, so the text goes last. The block is held by pointer,
// so moving a CommandArgs leaves the text where the views expect it.
struct CommandArgs::Parsed {
    CallText message;  // the call's text; unescaped strings are views into it
    json::Document document;
    // Empty when the call has no "args" or carries bytes.
    std::optional<json::Value> args;
};

namespace {

using json::NumberKind;
using json::Type;
using element = json::Value;

// Integers keep every digit: one too large for 64 bits is copied from its literal. A fraction is
// printed in the shortest form that reads back as the same double, so 1.0 shows as "1" and 1e2 as
// "100".
std::string number_text(const element& value) {
    switch (value.number_kind()) {
        case NumberKind::Int64: return std::to_string(value.int64());
        case NumberKind::Uint64: return std::to_string(value.uint64());
        case NumberKind::BigInteger: return std::string(value.literal());
        case NumberKind::Fraction: break;
    }
    // The longest such form of a double takes 24 characters, so 32 leave room to spare.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.number());
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// Goes by how the number is written, not by its value. Integers beyond 64 bits count too, so
// callers must still check the range.
bool is_integer(const element& value) {
    return value.is_number() && value.number_kind() != NumberKind::Fraction;
}

// What was found, in the words of the mismatch reasons.
std::string describe(const element& value) {
    switch (value.type()) {
        case Type::Null: return "null";
        case Type::Boolean: return std::string("boolean `") + (value.boolean() ? "true" : "false") + "`";
        case Type::Number:
            return (is_integer(value) ? "integer `" : "floating point `") + number_text(value) + "`";
        case Type::String: {
            std::string_view s = value.string();
            // The limit keeps long page data out of the error text. It counts bytes: a string of
            // 32 is quoted, one of 33 is not.
            if (s.size() > 32) return "a string";
            return "string \"" + std::string(s) + "\"";
        }
        case Type::Array: return "a sequence";
        case Type::Object: return "a map";
    }
    return "a value";
}

// For 5 where a string is wanted this gives "invalid type: integer `5`, expected a string";
// callers wrap it with invalid_args.
std::string mismatch(const element& found, std::string_view expected) {
    return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view cmd, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(cmd).append("`: ").append(reason);
    return text;
}

// A default-made object has no parsed block: required readers report a missing key and optional
// ones give nullopt. Declaring the moves also rules out copying.
CommandArgs::CommandArgs() = default;
CommandArgs::~CommandArgs() = default;
CommandArgs::CommandArgs(CommandArgs&&) noexcept = default;
CommandArgs& CommandArgs::operator=(CommandArgs&&) noexcept = default;

Result<CommandArgs> CommandArgs::parse_call(CallText message) {
    auto parsed = std::make_shared<Parsed>();
    // The text needs its final place before it is parsed, because moving it afterwards could leave
    // the document's views dangling.
    parsed->message = std::move(message);
    auto document = json::Document::parse(parsed->message.text);
    // The parser's own error is dropped: each way a call can be malformed gives the page the same
    // text.
    if (!document || !document.value().root().is_object()) return error(page_errors::kMalformedCall);
    parsed->document = std::move(document).value();
    const element root = parsed->document.root();

    const auto cmd = root.find("cmd");
    if (!cmd || !cmd->is_string()) return error(page_errors::kMalformedCall);

    CommandArgs args;
    // A "bytes" string wins over "args" when both are present, and one that fails to decode
    // refuses the call. A "bytes" of another type is ignored.
    if (const auto bytes_text = root.find("bytes"); bytes_text && bytes_text->is_string()) {
        auto decoded = decode_bytes_payload(bytes_text->string());
        if (!decoded) return error(page_errors::kMalformedCall);
        args.bytes_ = std::move(decoded).value();
        args.is_bytes_ = true;
    } else {
        // A missing "args" is no error here; it shows only when a reader asks for a key.
        parsed->args = root.find("args");
    }
    args.command_ = std::string(cmd->string());
    args.parsed_ = std::move(parsed);
    return args;
}

// bytes() is empty for a call with JSON args, so this flag is what tells the two kinds apart.
bool CommandArgs::is_bytes() const { return is_bytes_; }
const std::vector<std::uint8_t>& CommandArgs::bytes() const { return bytes_; }

namespace {

// Bytes is kept apart from Absent so that an optional reader fails on a bytes call instead of
// answering "not given".
enum class Lookup { Found, Absent, Bytes };

// The value of `key`, when the lookup gives Lookup::Found.
Lookup lookup(const CommandArgs::Parsed* parsed, bool is_bytes, std::string_view key, std::optional<element>& out) {
    // Must come first: a bytes call has no args either, and would pass for Absent below.
    if (is_bytes) return Lookup::Bytes;
    if (parsed == nullptr || !parsed->args) return Lookup::Absent;
    out = parsed->args->find(key);
    return out ? Lookup::Found : Lookup::Absent;
}

std::string bytes_reason(std::string_view cmd, std::string_view key) {
    std::string r = "command ";
    r.append(cmd).append(" expected a value for key ").append(key).append(" but the IPC call used a bytes payload");
    return r;
}

// For key "id" of command "close" the page reads "invalid args `id` for command `close`: command
// close missing required key id".
std::string missing_reason(std::string_view cmd, std::string_view key) {
    std::string r = "command ";
    r.append(cmd).append(" missing required key ").append(key);
    return r;
}

}  // namespace

namespace {

// Finds `key` for a keyed reader: the value, nullopt for "not given" (only
// when `optional`: absent or null), or the finished error text.
Result<std::optional<element>> find(const CommandArgs::Parsed* parsed, bool is_bytes, std::string_view cmd,
                                    std::string_view key, bool optional) {
    std::optional<element> value;
    switch (lookup(parsed, is_bytes, key, value)) {
        case Lookup::Bytes: return error(invalid_args(key, cmd, bytes_reason(cmd, key)));
        case Lookup::Absent:
            if (optional) return std::optional<element>();
            return error(invalid_args(key, cmd, missing_reason(cmd, key)));
        case Lookup::Found: break;
    }
    // For a required key null stays a value, so its reader reports "invalid type: null" rather
    // than a missing key.
    if (optional && value->is_null()) return std::optional<element>();
    // Holds a value whenever `optional` is false, which is why the required readers dereference it
    // untested.
    return value;
}

}  // namespace

Result<std::string_view> CommandArgs::required_string(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, false));
    const element value = *found;
    if (!value.is_string()) return error(invalid_args(key, cmd, mismatch(value, "a string")));
    // Not a copy: the view is good only while the parsed block lives, so a caller that keeps the
    // string longer must copy it.
    return value.string();
}

Result<std::optional<std::string_view>> CommandArgs::optional_string(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, true));
    if (!found) return std::optional<std::string_view>();
    const element value = *found;
    if (!value.is_string()) return error(invalid_args(key, cmd, mismatch(value, "a string")));
    return std::optional<std::string_view>(value.string());
}

// Takes integers and fractions alike. A double holds each integer exactly only up to 2^53, so a
// key that needs all its digits belongs to the unsigned readers.
Result<std::optional<double>> CommandArgs::optional_number(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, true));
    if (!found) return std::optional<double>();
    const element value = *found;
    if (!value.is_number()) return error(invalid_args(key, cmd, mismatch(value, "a number")));
    return std::optional<double>(value.number());
}

Result<double> CommandArgs::required_number(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, false));
    const element value = *found;
    if (!value.is_number()) return error(invalid_args(key, cmd, mismatch(value, "a number")));
    return value.number();
}

namespace {

constexpr std::string_view kUnsigned = "a non-negative integer";

// Tells a wrong type from a wrong value: 1.5 gives "invalid type: floating point `1.5`", while -3
// gives "invalid value: integer `-3`".
Result<std::uint64_t> read_unsigned(const element& value, std::string_view cmd, std::string_view key) {
    // The parser keeps integer literals apart from fractions and exponents
    // ("1.0", "1e2" are doubles), which is exactly the line drawn here.
    if (!is_integer(value)) return error(invalid_args(key, cmd, mismatch(value, kUnsigned)));
    switch (value.number_kind()) {
        case NumberKind::Uint64: return value.uint64();
        case NumberKind::Int64:
            // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
            if (value.int64() >= 0) return static_cast<std::uint64_t>(value.int64());
            break;
        default: break;  // beyond 64 bits either way
    }
    return error(invalid_args(key, cmd, "invalid value: integer `" + number_text(value) + "`, expected " +
                                            std::string(kUnsigned)));
}

}  // namespace

// Only an absent key or null gives nullopt; a negative number or a fraction is still an error.
Result<std::optional<std::uint64_t>> CommandArgs::optional_unsigned(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, true));
    if (!found) return std::optional<std::uint64_t>();
    WEBSHELL_TRY_LET(n, read_unsigned(*found, cmd, key));
    return std::optional<std::uint64_t>(n);
}

Result<std::uint64_t> CommandArgs::required_unsigned(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, false));
    const element value = *found;
    return read_unsigned(value, cmd, key);
}

Result<bool> CommandArgs::required_bool(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, false));
    const element value = *found;
    if (!value.is_boolean()) return error(invalid_args(key, cmd, mismatch(value, "a boolean")));
    return value.boolean();
}

Result<std::optional<bool>> CommandArgs::optional_bool(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, true));
    if (!found) return std::optional<bool>();
    const element value = *found;
    if (!value.is_boolean()) return error(invalid_args(key, cmd, mismatch(value, "a boolean")));
    return std::optional<bool>(value.boolean());
}

// An empty array gives an empty vector, not nullopt. One bad item, null included, fails the whole
// read, and the error names the array's key without the item's position.
Result<std::optional<std::vector<std::uint64_t>>> CommandArgs::optional_unsigned_array(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, true));
    if (!found) return std::optional<std::vector<std::uint64_t>>();
    const element value = *found;
    if (!value.is_array()) return error(invalid_args(key, cmd, mismatch(value, "a sequence of integers")));
    std::vector<std::uint64_t> out;
    out.reserve(value.size());
    for (const element item : value.elements()) {
        WEBSHELL_TRY_LET(n, read_unsigned(item, cmd, key));
        out.push_back(n);
    }
    return std::optional<std::vector<std::uint64_t>>(std::move(out));
}

Result<std::vector<std::string>> CommandArgs::required_string_array(std::string_view key) const {
    const std::string_view cmd = command_;
    WEBSHELL_TRY_LET(found, find(parsed_.get(), is_bytes_, cmd, key, false));
    const element value = *found;
    if (!value.is_array()) return error(invalid_args(key, cmd, mismatch(value, "a sequence of strings")));
    std::vector<std::string> out;
    for (const element item : value.elements()) {
        if (!item.is_string()) return error(invalid_args(key, cmd, mismatch(item, "a string")));
        // Copied, so this result does not depend on the parsed block.
        out.emplace_back(item.string());
    }
    return out;
}

// Calls lookup itself because a bytes payload is a good answer here, where find would make it an
// error.
Result<std::vector<std::uint8_t>> CommandArgs::required_byte_array(std::string_view key) const {
    const std::string_view cmd = command_;
    std::optional<element> found;
    switch (lookup(parsed_.get(), is_bytes_, key, found)) {
        // The payload has no keys, so whichever key is asked for gets a copy of all of it.
        case Lookup::Bytes: return bytes_;
        case Lookup::Absent: return error(invalid_args(key, cmd, missing_reason(cmd, key)));
        case Lookup::Found: break;
    }
    const element value = *found;
    if (!value.is_array()) return error(invalid_args(key, cmd, mismatch(value, "a sequence of bytes")));
    std::vector<std::uint8_t> out;
    for (const element item : value.elements()) {
        const bool small = is_integer(item) && item.number_kind() == NumberKind::Int64;
        // 256 stands for "not a byte", so fractions, strings and oversized integers meet the same
        // refusal as -1 or 300. Byte-sized integers must arrive as Int64 to be accepted.
        const std::int64_t n = small ? item.int64() : 256;
        if (n < 0 || n > 255) return error(invalid_args(key, cmd, mismatch(item, "a byte")));
        out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

Result<std::string> CommandArgs::raw_json(std::string_view key) const {
    const std::string_view cmd = command_;
    std::optional<element> value;
    switch (lookup(parsed_.get(), is_bytes_, key, value)) {
        case Lookup::Bytes: return error(invalid_args(key, cmd, bytes_reason(cmd, key)));
        // The command cannot tell an absent key from an explicit null.
        case Lookup::Absent: return std::string("null");
        case Lookup::Found: break;
    }
    return json::compact(*value);
}

}  // namespace webshell
