#include "webshell/core/command_args.h"

#include <simdjson.h>

#include <charconv>

#include "webshell/core/bytes_payload.h"

namespace webshell {

struct CommandArgs::Parsed {
    simdjson::dom::parser parser;
    simdjson::dom::element args;  // points into parser
    bool has_args = false;
};

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string number_text(const element& value) {
    switch (value.type()) {
        case element_type::INT64: return std::to_string(int64_t(value));
        case element_type::UINT64: return std::to_string(uint64_t(value));
        default: {
            char buf[32];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, double(value));
            return ec == std::errc() ? std::string(buf, end) : std::string("?");
        }
    }
}

// What was found, in the words of the mismatch reasons.
std::string describe(const element& value) {
    switch (value.type()) {
        case element_type::NULL_VALUE: return "null";
        case element_type::BOOL: return std::string("boolean `") + (bool(value) ? "true" : "false") + "`";
        case element_type::INT64:
        case element_type::UINT64: return "integer `" + number_text(value) + "`";
        case element_type::DOUBLE: return "floating point `" + number_text(value) + "`";
        case element_type::STRING: {
            std::string_view s(value);
            if (s.size() > 32) return "a string";
            return "string \"" + std::string(s) + "\"";
        }
        case element_type::ARRAY: return "a sequence";
        case element_type::OBJECT: return "a map";
    }
    return "a value";
}

std::string mismatch(const element& found, std::string_view expected) {
    return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view cmd, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(cmd).append("`: ").append(reason);
    return text;
}

CommandArgs::CommandArgs() = default;
CommandArgs::~CommandArgs() = default;
CommandArgs::CommandArgs(CommandArgs&&) noexcept = default;
CommandArgs& CommandArgs::operator=(CommandArgs&&) noexcept = default;

Result<std::pair<std::string, CommandArgs>> CommandArgs::parse_call(std::string_view message) {
    auto parsed = std::make_shared<Parsed>();
    element root;
    if (parsed->parser.parse(message.data(), message.size(), true).get(root) != simdjson::SUCCESS ||
        !root.is_object()) {
        return error("malformed command call");
    }
    std::string_view cmd;
    if (root["cmd"].get(cmd) != simdjson::SUCCESS) return error("malformed command call");

    CommandArgs args;
    std::string_view bytes_text;
    if (root["bytes"].get(bytes_text) == simdjson::SUCCESS) {
        auto decoded = decode_bytes_payload(bytes_text);
        if (!decoded) return error("malformed command call");
        args.bytes_ = std::move(decoded).value();
        args.is_bytes_ = true;
    } else if (root["args"].get(parsed->args) == simdjson::SUCCESS) {
        parsed->has_args = true;
    }
    std::string name(cmd);
    args.parsed_ = std::move(parsed);
    return std::pair{std::move(name), std::move(args)};
}

bool CommandArgs::is_bytes() const { return is_bytes_; }
const std::vector<std::uint8_t>& CommandArgs::bytes() const { return bytes_; }

namespace {

enum class Lookup { Found, Absent, Bytes };

Lookup lookup(const CommandArgs::Parsed* parsed, bool is_bytes, std::string_view key, element& out) {
    if (is_bytes) return Lookup::Bytes;
    if (parsed == nullptr || !parsed->has_args || !parsed->args.is_object()) return Lookup::Absent;
    if (parsed->args.get_object().at_key(key).get(out) != simdjson::SUCCESS) return Lookup::Absent;
    return Lookup::Found;
}

std::string bytes_reason(std::string_view cmd, std::string_view key) {
    std::string r = "command ";
    r.append(cmd).append(" expected a value for key ").append(key).append(" but the IPC call used a bytes payload");
    return r;
}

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
    element value;
    switch (lookup(parsed, is_bytes, key, value)) {
        case Lookup::Bytes: return error(invalid_args(key, cmd, bytes_reason(cmd, key)));
        case Lookup::Absent:
            if (optional) return std::optional<element>();
            return error(invalid_args(key, cmd, missing_reason(cmd, key)));
        case Lookup::Found: break;
    }
    if (optional && value.is_null()) return std::optional<element>();
    return std::optional<element>(value);
}

}  // namespace

Result<std::string_view> CommandArgs::required_string(std::string_view cmd, std::string_view key) const {
    auto found = find(parsed_.get(), is_bytes_, cmd, key, false);
    if (!found) return std::move(found).take_error();
    const element value = *found.value();
    if (!value.is_string()) return error(invalid_args(key, cmd, mismatch(value, "a string")));
    return std::string_view(value);
}

Result<std::optional<std::string_view>> CommandArgs::optional_string(std::string_view cmd,
                                                                     std::string_view key) const {
    auto found = find(parsed_.get(), is_bytes_, cmd, key, true);
    if (!found) return std::move(found).take_error();
    if (!found.value()) return std::optional<std::string_view>();
    const element value = *found.value();
    if (!value.is_string()) return error(invalid_args(key, cmd, mismatch(value, "a string")));
    return std::optional<std::string_view>(std::string_view(value));
}

Result<std::optional<double>> CommandArgs::optional_number(std::string_view cmd, std::string_view key) const {
    auto found = find(parsed_.get(), is_bytes_, cmd, key, true);
    if (!found) return std::move(found).take_error();
    if (!found.value()) return std::optional<double>();
    const element value = *found.value();
    if (!value.is_number()) return error(invalid_args(key, cmd, mismatch(value, "a number")));
    return std::optional<double>(double(value));
}

Result<double> CommandArgs::required_number(std::string_view cmd, std::string_view key) const {
    auto found = find(parsed_.get(), is_bytes_, cmd, key, false);
    if (!found) return std::move(found).take_error();
    const element value = *found.value();
    if (!value.is_number()) return error(invalid_args(key, cmd, mismatch(value, "a number")));
    return double(value);
}

namespace {

constexpr std::string_view kUnsigned = "a non-negative integer";

Result<std::uint64_t> read_unsigned(const element& value, std::string_view cmd, std::string_view key) {
    // The parser keeps integer literals apart from fractions and exponents
    // ("1.0", "1e2" are doubles), which is exactly the line drawn here.
    switch (value.type()) {
        case element_type::UINT64: return uint64_t(value);
        case element_type::INT64: {
            const int64_t n = int64_t(value);
            if (n < 0) return error(invalid_args(key, cmd, "invalid value: integer `" + std::to_string(n) +
                                                               "`, expected " + std::string(kUnsigned)));
            return static_cast<std::uint64_t>(n);
        }
        default: return error(invalid_args(key, cmd, mismatch(value, kUnsigned)));
    }
}

}  // namespace

Result<std::optional<std::uint64_t>> CommandArgs::optional_unsigned(std::string_view cmd,
                                                                    std::string_view key) const {
    auto found = find(parsed_.get(), is_bytes_, cmd, key, true);
    if (!found) return std::move(found).take_error();
    if (!found.value()) return std::optional<std::uint64_t>();
    auto n = read_unsigned(*found.value(), cmd, key);
    if (!n) return std::move(n).take_error();
    return std::optional<std::uint64_t>(n.value());
}

Result<std::uint64_t> CommandArgs::required_unsigned(std::string_view cmd, std::string_view key) const {
    auto found = find(parsed_.get(), is_bytes_, cmd, key, false);
    if (!found) return std::move(found).take_error();
    const element value = *found.value();
    return read_unsigned(value, cmd, key);
}

Result<std::vector<std::string>> CommandArgs::required_string_array(std::string_view cmd,
                                                                    std::string_view key) const {
    auto found = find(parsed_.get(), is_bytes_, cmd, key, false);
    if (!found) return std::move(found).take_error();
    const element value = *found.value();
    if (!value.is_array()) return error(invalid_args(key, cmd, mismatch(value, "a sequence of strings")));
    std::vector<std::string> out;
    for (element item : value.get_array()) {
        if (!item.is_string()) return error(invalid_args(key, cmd, mismatch(item, "a string")));
        out.emplace_back(std::string_view(item));
    }
    return out;
}

Result<std::vector<std::uint8_t>> CommandArgs::required_byte_array(std::string_view cmd,
                                                                   std::string_view key) const {
    element value;
    switch (lookup(parsed_.get(), is_bytes_, key, value)) {
        case Lookup::Bytes: return bytes_;
        case Lookup::Absent: return error(invalid_args(key, cmd, missing_reason(cmd, key)));
        case Lookup::Found: break;
    }
    if (!value.is_array()) return error(invalid_args(key, cmd, mismatch(value, "a sequence of bytes")));
    std::vector<std::uint8_t> out;
    for (element item : value.get_array()) {
        if (item.type() != element_type::INT64 && item.type() != element_type::UINT64)
            return error(invalid_args(key, cmd, mismatch(item, "a byte")));
        const int64_t n = item.type() == element_type::INT64 ? int64_t(item) : int64_t(256);
        if (n < 0 || n > 255) return error(invalid_args(key, cmd, mismatch(item, "a byte")));
        out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

Result<std::string> CommandArgs::raw_json(std::string_view cmd, std::string_view key) const {
    element value;
    switch (lookup(parsed_.get(), is_bytes_, key, value)) {
        case Lookup::Bytes: return error(invalid_args(key, cmd, bytes_reason(cmd, key)));
        case Lookup::Absent: return std::string("null");
        case Lookup::Found: break;
    }
    return simdjson::minify(value);
}

}  // namespace webshell
