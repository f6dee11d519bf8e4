// The Kivro desktop shell: one window on the maker's video-editing panel.
// It takes no command-line options; arguments are ignored.
#include "bridge/dispatcher.h"
#include "config/build_settings.h"
#include "config/identity.h"
#include "shell/context_thread.h"
#include "webshell/core/fatal.h"
#include "shell/setup_step.h"
#include "webshell/core/app.h"

int main() {
    using namespace kivro;

    webshell::AppBuilder builder;
    builder.commands([](webshell::CommandRouter& router) { bridge::register_commands(router); });
    builder.setup(shell::make_setup_step(std::string(build_settings::panel_url()), std::string(config::kWindowTitle)));

    // The backend's local origin is the one the permission tables grant.
    auto app = builder.build(shell::build_context_on_large_stack);
    if (!app) webshell::fatal("error while running kivro desktop shell", app.error());
    app.value()->run();
}
