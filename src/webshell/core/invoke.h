// One command call from a page, as the command router hands it to a handler:
// the name, the arguments, who called, and the means to answer exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "webshell/core/app_handle.h"
#include "webshell/core/command_arg.h"
#include "webshell/core/command_args.h"
#include "webshell/core/result.h"
#include "webshell/core/state_registry.h"

namespace webshell {

// The calling page, as the transport established it (never as the page
// claims it): the frame's serialized origin and the labels of its window and
// web view.
struct Caller {
    std::string origin;
    std::string window_label;
    std::string webview_label;
};

// The backend's channel back to the page's pending call.
class Responder {
  public:
    virtual ~Responder() = default;
    // `json` is the JSON text the page's promise resolves (ok) or rejects with.
    virtual void respond(bool ok, std::string json) = 0;
};

// The channel back to one call's pending promise, answered exactly once:
// by the command's handler at once, or later by whatever finishes its work.
// Dropped unanswered, it answers with an error: a promise in the page that
// never settles is worse.
class CallAnswer {
  public:
    CallAnswer(std::string command, std::unique_ptr<Responder> responder)
        : command_(std::move(command)), responder_(std::move(responder)) {}
    ~CallAnswer();
    CallAnswer(CallAnswer&&) noexcept = default;
    CallAnswer& operator=(CallAnswer&&) = delete;

    void resolve_json(std::string json);
    void reject(std::string_view error_text);  // sent as a JSON string
    bool answered() const { return responder_ == nullptr; }

    // Answers with a command's result: the value as JSON, or the error text.
    void answer(const Result<void>& result);
    void answer(const Result<bool>& result);
    void answer(const Result<std::string>& result);
    void answer(const Result<std::uint64_t>& result);
    void answer(const Result<double>& result);
    void answer(const Result<JsonText>& result);

  private:
    std::string command_;
    std::unique_ptr<Responder> responder_;
};

class Invoke {
  public:
    Invoke(CommandArgs args, Caller caller, std::unique_ptr<Responder> responder, AppHandlePtr app,
           StateRegistry& state);
    Invoke(const Invoke&) = delete;
    Invoke& operator=(const Invoke&) = delete;

    const std::string& command() const { return args_.command(); }
    const CommandArgs& args() const { return args_; }
    const Caller& caller() const { return caller_; }
    const AppHandlePtr& app() const { return app_; }
    StateRegistry& state() const { return state_; }

    void resolve_json(std::string json) { answer_.resolve_json(std::move(json)); }
    void reject(std::string_view error_text) { answer_.reject(error_text); }  // sent as a JSON string
    bool answered() const { return answer_.answered(); }

    // Answers with a command's result: the value as JSON, or the error text.
    void answer(const Result<void>& result) { answer_.answer(result); }
    void answer(const Result<bool>& result) { answer_.answer(result); }
    void answer(const Result<std::string>& result) { answer_.answer(result); }
    void answer(const Result<std::uint64_t>& result) { answer_.answer(result); }
    void answer(const Result<double>& result) { answer_.answer(result); }
    void answer(const Result<JsonText>& result) { answer_.answer(result); }

    // For a raw command that answers once its work is done: the call's
    // answer, to keep until then. The call counts as answered from here on.
    CallAnswer answer_later() { return std::move(answer_); }

  private:
    CommandArgs args_;
    Caller caller_;
    CallAnswer answer_;
    AppHandlePtr app_;
    StateRegistry& state_;
};

}  // namespace webshell
