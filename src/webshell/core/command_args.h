// The arguments of one command call, and the reader that turns them into
// typed values. The reader knows its call's command name, which every error
// text carries. The page sends either a JSON value (normally an object of
// named arguments) or a raw bytes payload. Every reading error is already the
// full text the page receives:
//   invalid args `KEY` for command `CMD`: REASON
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/call_text.h"
#include "webshell/core/result.h"

namespace webshell {

class CommandArgs {
  public:
    struct Parsed;  // the parsed JSON document; defined next to the parser

    // Parses `message`, a JSON object {"cmd": NAME, "args": VALUE} or
    // {"cmd": NAME, "bytes": BASE64}. Yields the args of command NAME.
    static Result<CommandArgs> parse_call(CallText message);
    static Result<CommandArgs> parse_call(std::string_view message) { return parse_call(CallText::copy_of(message)); }

    CommandArgs();
    ~CommandArgs();
    CommandArgs(CommandArgs&&) noexcept;
    CommandArgs& operator=(CommandArgs&&) noexcept;

    const std::string& command() const { return command_; }
    bool is_bytes() const;
    const std::vector<std::uint8_t>& bytes() const;

    // Keyed readers. Absent keys and JSON null count as
    // "not given" for the optional ones.
    Result<std::string_view> required_string(std::string_view key) const;
    Result<std::optional<std::string_view>> optional_string(std::string_view key) const;
    Result<std::optional<double>> optional_number(std::string_view key) const;
    // Only a JSON number written as a non-negative integer: no sign, no
    // fraction, no exponent.
    Result<std::optional<std::uint64_t>> optional_unsigned(std::string_view key) const;
    Result<std::uint64_t> required_unsigned(std::string_view key) const;
    Result<double> required_number(std::string_view key) const;
    Result<bool> required_bool(std::string_view key) const;
    Result<std::optional<bool>> optional_bool(std::string_view key) const;
    // An array of non-negative integers; absent or null gives nullopt.
    Result<std::optional<std::vector<std::uint64_t>>> optional_unsigned_array(std::string_view key) const;
    Result<std::vector<std::string>> required_string_array(std::string_view key) const;
    Result<std::vector<std::uint8_t>> required_byte_array(std::string_view key) const;
    // Any JSON value, written back as compact JSON text; absent gives "null".
    Result<std::string> raw_json(std::string_view key) const;

  private:
    std::string command_;
    std::shared_ptr<const Parsed> parsed_;
    std::vector<std::uint8_t> bytes_;
    bool is_bytes_ = false;
};

// The argument error text, for readers outside this class.
std::string invalid_args(std::string_view key, std::string_view cmd, std::string_view reason);

}  // namespace webshell
