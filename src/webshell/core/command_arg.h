// The typed arguments of a command: each names its key and the type it reads
// as, so a command declares what it takes and the router reads it, in order,
// before the command runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/command_args.h"
#include "webshell/core/result.h"

namespace webshell {

// A JSON text, passed through as it is: an argument of any JSON value, or an
// answer the command wrote itself.
struct JsonText {
    std::string text;
};

template <class T>
struct Arg {
    std::string_view key;  // a string literal
};

namespace arg {
constexpr Arg<std::string_view> string(std::string_view key) { return {key}; }
constexpr Arg<std::optional<std::string_view>> optional_string(std::string_view key) { return {key}; }
constexpr Arg<double> number(std::string_view key) { return {key}; }
constexpr Arg<std::optional<double>> optional_number(std::string_view key) { return {key}; }
constexpr Arg<std::uint64_t> unsigned_integer(std::string_view key) { return {key}; }
constexpr Arg<std::optional<std::uint64_t>> optional_unsigned(std::string_view key) { return {key}; }
constexpr Arg<bool> boolean(std::string_view key) { return {key}; }
constexpr Arg<std::optional<bool>> optional_boolean(std::string_view key) { return {key}; }
constexpr Arg<std::vector<std::string>> strings(std::string_view key) { return {key}; }
// Non-negative integers, such as resource numbers; absent or null is nullopt.
constexpr Arg<std::optional<std::vector<std::uint64_t>>> optional_unsigneds(std::string_view key) { return {key}; }
constexpr Arg<std::vector<std::uint8_t>> bytes(std::string_view key) { return {key}; }
// Any JSON value; absent reads as "null".
constexpr Arg<JsonText> json(std::string_view key) { return {key}; }
}  // namespace arg

inline Result<std::string_view> read(const CommandArgs& args, Arg<std::string_view> a) {
    return args.required_string(a.key);
}
inline Result<std::optional<std::string_view>> read(const CommandArgs& args, Arg<std::optional<std::string_view>> a) {
    return args.optional_string(a.key);
}
inline Result<double> read(const CommandArgs& args, Arg<double> a) { return args.required_number(a.key); }
inline Result<std::optional<double>> read(const CommandArgs& args, Arg<std::optional<double>> a) {
    return args.optional_number(a.key);
}
inline Result<std::uint64_t> read(const CommandArgs& args, Arg<std::uint64_t> a) {
    return args.required_unsigned(a.key);
}
inline Result<std::optional<std::uint64_t>> read(const CommandArgs& args, Arg<std::optional<std::uint64_t>> a) {
    return args.optional_unsigned(a.key);
}
inline Result<bool> read(const CommandArgs& args, Arg<bool> a) { return args.required_bool(a.key); }
inline Result<std::optional<bool>> read(const CommandArgs& args, Arg<std::optional<bool>> a) {
    return args.optional_bool(a.key);
}
inline Result<std::optional<std::vector<std::uint64_t>>> read(const CommandArgs& args,
                                                              Arg<std::optional<std::vector<std::uint64_t>>> a) {
    return args.optional_unsigned_array(a.key);
}
inline Result<std::vector<std::string>> read(const CommandArgs& args, Arg<std::vector<std::string>> a) {
    return args.required_string_array(a.key);
}
inline Result<std::vector<std::uint8_t>> read(const CommandArgs& args, Arg<std::vector<std::uint8_t>> a) {
    return args.required_byte_array(a.key);
}
inline Result<JsonText> read(const CommandArgs& args, Arg<JsonText> a) {
    WEBSHELL_TRY_LET(text, args.raw_json(a.key));
    return JsonText{std::move(text)};
}

}  // namespace webshell
