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

class Invoke {
  public:
    Invoke(CommandArgs args, Caller caller, std::unique_ptr<Responder> responder, AppHandlePtr app,
           StateRegistry& state);
    ~Invoke();
    Invoke(const Invoke&) = delete;
    Invoke& operator=(const Invoke&) = delete;

    const std::string& command() const { return args_.command(); }
    const CommandArgs& args() const { return args_; }
    const Caller& caller() const { return caller_; }
    const AppHandlePtr& app() const { return app_; }
    StateRegistry& state() const { return state_; }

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
    CommandArgs args_;
    Caller caller_;
    std::unique_ptr<Responder> responder_;
    AppHandlePtr app_;
    StateRegistry& state_;
};

}  // namespace webshell
