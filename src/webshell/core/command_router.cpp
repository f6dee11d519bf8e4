#include "webshell/core/command_router.h"

#include "webshell/core/json_text.h"

namespace webshell {

CommandRouter::CommandRouter(PermissionCheck permission, AppHandlePtr app, StateRegistry& state)
    : permission_(std::move(permission)), app_(std::move(app)), state_(state) {}

void CommandRouter::add_builtin(std::string name, BuiltinCommand command) {
    builtins_.insert_or_assign(std::move(name), std::move(command));
}

void CommandRouter::route(CallText message, Caller caller, std::unique_ptr<Responder> responder) {
    if (message.text.size() > kMaxCallText) {
        responder->respond(false, json::quote(kCallTooLarge));
        return;
    }
    auto parsed = CommandArgs::parse_call(std::move(message));
    if (!parsed) {
        responder->respond(false, json::quote(parsed.error()));
        return;
    }
    auto& [name, args] = parsed.value();

    // Refused calls end here: no command code runs for them.
    if (auto allowed = permission_(name, caller); !allowed) {
        responder->respond(false, json::quote(allowed.error()));
        return;
    }

    Invoke call(std::move(name), std::move(args), std::move(caller), std::move(responder), app_, state_);
    if (auto builtin = builtins_.find(call.command()); builtin != builtins_.end()) {
        builtin->second(call);
        return;
    }
    if (handler_ && handler_(call)) return;
    call.reject("Command " + call.command() + " not found");
}

}  // namespace webshell
