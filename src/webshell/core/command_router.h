// Every command call from every page comes through here: the message is
// parsed, the caller is held to the permission tables, and only then does
// the command see it. One table holds every command: the shell's built-ins
// and the application's own.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "webshell/core/command_arg.h"
#include "webshell/core/invoke.h"

namespace webshell {

// Decides whether `caller` may call `command`; the error is the refusal text.
using PermissionCheck = std::function<Result<void>(std::string_view command, const Caller& caller)>;

// A command that answers the call by itself.
using RawCommand = std::function<void(Invoke& call)>;

namespace detail {

template <class Handler, class Values>
void run_command(Invoke& call, const Handler& handler, Values&& values) {
    call.answer(std::apply(
        [&](auto&&... v) { return handler(static_cast<const Invoke&>(call), std::forward<decltype(v)>(v)...); },
        std::forward<Values>(values)));
}

// Reads the arguments one by one; the first that fails is the answer.
template <class Handler, class Values, class T, class... Rest>
void run_command(Invoke& call, const Handler& handler, Values&& values, Arg<T> next, Arg<Rest>... rest) {
    auto value = read(call.args(), next);
    if (!value) return call.reject(value.error());
    run_command(call, handler, std::tuple_cat(std::forward<Values>(values), std::tuple<T>(std::move(value).value())),
                rest...);
}

}  // namespace detail

class CommandRouter {
  public:
    CommandRouter(PermissionCheck permission, AppHandlePtr app, StateRegistry& state);

    // The one way to write a command: `handler(call, values...)` returns a
    // Result, and is called only once every argument in `args` has been read.
    // A name added again replaces the earlier command.
    template <class Handler, class... T>
    void add(std::string name, Handler handler, Arg<T>... args) {
        add_raw(std::move(name), [handler = std::move(handler), args...](Invoke& call) {
            detail::run_command(call, handler, std::tuple<>(), args...);
        });
    }

    // For a command that answers by itself, at once or later through
    // `call.answer_later()`: what it leaves unanswered is answered with an
    // error.
    void add_raw(std::string name, RawCommand command);

    bool has(std::string_view name) const { return commands_.contains(name); }

    // `message` is the page's call as the transport carried it: a JSON object
    // {"cmd": NAME, "args": VALUE} or {"cmd": NAME, "bytes": BASE64}.
    void route(CallText message, Caller caller, std::unique_ptr<Responder> responder);
    void route(std::string_view message, Caller caller, std::unique_ptr<Responder> responder) {
        route(CallText::copy_of(message), std::move(caller), std::move(responder));
    }

  private:
    PermissionCheck permission_;
    AppHandlePtr app_;
    StateRegistry& state_;
    std::map<std::string, RawCommand, std::less<>> commands_;
};

}  // namespace webshell
