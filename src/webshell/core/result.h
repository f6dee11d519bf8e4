// Results as values: a command or platform call yields either its value or an
// error text. Nothing in the command path throws; callers test ok() and read
// value() or error(), or pass a failure on with WEBSHELL_TRY.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace webshell {

// An error is a short text: a lower-case phrase of our own ("bad base64") or
// the system's description of a failure, passed through unchanged.
struct Error {
    std::string message;
};

inline Error error(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error e) : state_(std::in_place_index<1>, std::move(e)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(state_); }
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }

    const std::string& error() const { assert(!ok()); return std::get<1>(state_).message; }
    Error take_error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

  private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error e) : error_(std::move(e.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { assert(failed_); return error_; }
    Error take_error() && { assert(failed_); return Error{std::move(error_)}; }

  private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace webshell

// Passes a failed result on to the caller, whose own Result may hold another
// value type:
//   WEBSHELL_TRY(check_image_size(w, h));          // Result<void> or any Result<T>
//   WEBSHELL_TRY_LET(path, args.required_string("path"));  // declares `path`, the value
#define WEBSHELL_TRY(expr)                                                   \
    do {                                                                     \
        if (auto webshell_try_result_ = (expr); !webshell_try_result_)       \
            return std::move(webshell_try_result_).take_error();             \
    } while (false)

#define WEBSHELL_TRY_LET(name, expr)                                         \
    auto webshell_try_##name##_ = (expr);                                    \
    if (!webshell_try_##name##_) return std::move(webshell_try_##name##_).take_error(); \
    auto name = std::move(webshell_try_##name##_).value()
