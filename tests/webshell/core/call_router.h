// Calls a router the way a page does and keeps the answer.
#pragma once

#include <memory>
#include <string>

#include "webshell/core/command_router.h"

namespace webshell::testing {

struct Answer {
    bool ok = false;
    std::string json;
};

class RecordingResponder final : public Responder {
  public:
    explicit RecordingResponder(Answer& answer) : answer_(answer) {}
    void respond(bool ok, std::string json) override { answer_ = {ok, std::move(json)}; }

  private:
    Answer& answer_;
};

// A router that lets every caller through, as the built-ins see it.
struct OpenRouter {
    Answer call(const std::string& cmd, const std::string& args_json, const std::string& webview = "main") {
        Answer answer;
        router.route(R"({"cmd":")" + cmd + R"(","args":)" + args_json + "}",
                     Caller{"https://panel.kivro.io", webview, webview}, std::make_unique<RecordingResponder>(answer));
        return answer;
    }

    StateRegistry state;
    CommandRouter router{[](std::string_view, const Caller&) -> Result<void> { return {}; }, nullptr, state};
};

}  // namespace webshell::testing
