/*
 * Takes each call through size check, parsing and permission to its command, answering with a
 * quoted error at the first step that fails.
 */
#include "webshell/core/command_router.h"

#include "webshell/core/json_text.h"

namespace webshell {

CommandRouter::CommandRouter(PermissionCheck permission, AppHandlePtr app, StateRegistry& state)
    : permission_(std::move(permission)), app_(std::move(app)), state_(state) {}

void CommandRouter::add_raw(std::string name, RawCommand command) {
    commands_.insert_or_assign(std::move(name), std::move(command));
}

void CommandRouter::route(CallText message, Caller caller, std::unique_ptr<Responder> responder) {
    // Checked before parsing, so an oversized text costs no parse; exactly kMaxCallText still
    // passes.
    if (message.text.size() > kMaxCallText) {
        responder->respond(false, json::quote(kCallTooLarge));
        return;
    }
    auto args = CommandArgs::parse_call(std::move(message));
    if (!args) {
        responder->respond(false, json::quote(args.error()));
        return;
    }

    // Refused calls end here: no command code runs for them.
    if (auto allowed = permission_(args.value().command(), caller); !allowed) {
        responder->respond(false, json::quote(allowed.error()));
        return;
    }

    // The arguments, caller and responder move into the call, so from here on they are reached
    // only through it. Permission came first, so a refused caller does not learn whether the
    // command exists.
    Invoke call(std::move(args).value(), std::move(caller), std::move(responder), app_, state_);
    if (auto command = commands_.find(call.command()); command != commands_.end()) {
        command->second(call);
        return;
    }
    call.reject("Command " + call.command() + " not found");
}

}  // namespace webshell
