// Every command call from every page comes through here: the message is
// parsed, the caller is held to the permission tables, and only then does a
// built-in command or the application's handler see it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "webshell/core/invoke.h"

namespace webshell {

// Decides whether `caller` may call `command`; the error is the refusal text.
using PermissionCheck = std::function<Result<void>(std::string_view command, const Caller& caller)>;

// The application's handler: answers the call and returns true, or returns
// false for a name it does not serve (then the page gets "Command NAME not
// found").
using CommandHandler = std::function<bool(Invoke& call)>;

using BuiltinCommand = std::function<void(Invoke& call)>;

class CommandRouter {
  public:
    CommandRouter(PermissionCheck permission, AppHandlePtr app, StateRegistry& state);

    void add_builtin(std::string name, BuiltinCommand command);
    void set_handler(CommandHandler handler) { handler_ = std::move(handler); }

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
    std::map<std::string, BuiltinCommand, std::less<>> builtins_;
    CommandHandler handler_;
};

}  // namespace webshell
