/*
 * Sends the outcome of one command call back to the page as JSON text. Each answer overload ends
 * in resolve_json or reject, which take the responder out and use it once, so a non-null
 * responder_ marks a call that is still open. The first answer wins, and later ones are dropped
 * silently.
 */
#include "webshell/core/invoke.h"

#include <charconv>

#include "webshell/core/json_text.h"

namespace webshell {

// answer_ takes the command name from args_, not from the moved-from parameter. This needs args_
// to stay declared before answer_ in the class, since members are initialized in declaration
// order.
Invoke::Invoke(CommandArgs args, Caller caller, std::unique_ptr<Responder> responder, AppHandlePtr app,
               StateRegistry& state)
    : args_(std::move(args)),
      caller_(std::move(caller)),
      answer_(args_.command(), std::move(responder)),
      app_(std::move(app)),
      state_(state) {}

// A moved-from CallAnswer holds a null responder_, so after answer_later() only the object that
// received the responder can send this error.
CallAnswer::~CallAnswer() {
    // A handler that took the call must answer it; a pending promise in the
    // page that never settles is worse than an error.
    if (responder_) responder_->respond(false, json::quote("command " + command_ + " gave no answer"));
}

void CallAnswer::resolve_json(std::string json) {
    if (!responder_) return;
    // Emptying the member first makes answered() true before respond runs, so a nested answer does
    // nothing.
    std::unique_ptr<Responder> responder = std::move(responder_);
    responder->respond(true, std::move(json));
}

void CallAnswer::reject(std::string_view error_text) {
    if (!responder_) return;
    std::unique_ptr<Responder> responder = std::move(responder_);
    responder->respond(false, json::quote(error_text));
}

void CallAnswer::answer(const Result<void>& result) {
    if (result) resolve_json(std::string(json::null));
    else reject(result.error());
}

void CallAnswer::answer(const Result<bool>& result) {
    if (result) resolve_json(json::boolean(result.value()));
    else reject(result.error());
}

void CallAnswer::answer(const Result<std::string>& result) {
    if (result) resolve_json(json::quote(result.value()));
    else reject(result.error());
}

void CallAnswer::answer(const Result<std::uint64_t>& result) {
    if (result) resolve_json(std::to_string(result.value()));
    else reject(result.error());
}

void CallAnswer::answer(const Result<double>& result) {
    if (!result) return reject(result.error());
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, result.value());
    resolve_json(ec == std::errc() ? std::string(buf, end) : std::string("null"));
}

void CallAnswer::answer(const Result<JsonText>& result) {
    if (result) resolve_json(result.value().text);
    else reject(result.error());
}

}  // namespace webshell
