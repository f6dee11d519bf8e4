// The application as the setup step sees it, the builder that assembles it,
// and the seam to the platform backend that runs it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "webshell/core/app_context.h"
#include "webshell/core/app_handle.h"
#include "webshell/core/command_router.h"
#include "webshell/core/result.h"
#include "webshell/core/state_registry.h"
#include "webshell/core/window_config.h"

namespace webshell {

class App {
  public:
    virtual ~App() = default;
    virtual StateRegistry& state() = 0;
    virtual AppHandlePtr handle() = 0;
    // Creates the window and its web view; the app owns both from then on.
    virtual Result<void> create_window(const WindowConfig& config) = 0;
};

using SetupStep = std::function<Result<void>(App& app)>;

class RunnableApp {
  public:
    virtual ~RunnableApp() = default;
    // Runs the event loop. At its first ready event the setup step runs once;
    // when the loop ends the process exits with the requested status.
    [[noreturn]] virtual void run() = 0;
};

// Adds the application's own commands to the router, beside the built-ins.
using CommandRegistration = std::function<void(CommandRouter& router)>;

struct AppParts {
    CommandRegistration commands;
    SetupStep setup;
};

// Builds the application's context for the backend's local origin
// (NativePlatform::local_origin), so the permission tables grant the origin
// the backend really serves.
using ContextMaker = std::function<AppContext(std::string_view local_origin)>;

// Implemented by the platform backend that is linked in: it makes the
// context with `make_context` before any toolkit code runs.
Result<std::unique_ptr<RunnableApp>> create_platform_app(const ContextMaker& make_context, AppParts parts);

class AppBuilder {
  public:
    AppBuilder& commands(CommandRegistration registration) {
        parts_.commands = std::move(registration);
        return *this;
    }
    AppBuilder& setup(SetupStep step) {
        parts_.setup = std::move(step);
        return *this;
    }
    Result<std::unique_ptr<RunnableApp>> build(const ContextMaker& make_context) {
        return create_platform_app(make_context, std::move(parts_));
    }

  private:
    AppParts parts_;
};

}  // namespace webshell
