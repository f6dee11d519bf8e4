/*
 * Produces the start-up step that registers the shared update slot, turns the panel URL into
 * window content and creates the main window from it. The order matters: the slot must be in place
 * before create_window, whose error becomes the step's own result.
 */
#include "shell/setup_step.h"

#include <memory>

#include "bridge/desktop_bridge_script.h"
#include "config/build_settings.h"
#include "config/packaged_files.h"
#include "shell/content_choice.h"
#include "webshell/core/fatal.h"
#include "update/update_slot.h"

namespace kivro::shell {

webshell::SetupStep make_setup_step(std::string panel_url, std::string window_title) {
    // The closure owns both strings, because it runs after make_setup_step has returned.
    return [panel_url = std::move(panel_url), title = std::move(window_title)](webshell::App& app)
               -> webshell::Result<void> {
        // Before any window exists, so no page call can find it missing. A
        // slot already there stays, and that is fine.
        (void)app.state().manage(std::make_shared<update::UpdateSlot>());

        auto content = choose_content(panel_url);
        // Reached only by text that starts with "http" yet fails to parse; other text, even an
        // empty one, has already selected the packaged page.
        if (!content) webshell::fatal("invalid KIVRO_PANEL_URL", content.error());

        webshell::WindowConfig main;
        main.label = kMainWindowLabel;
        main.content = std::move(content).value();
        main.title = title;
        main.inner_size = {1280, 800};
        main.min_inner_size = webshell::LogicalSize{480, 360};
        main.maximized = true;
        main.main_frame_init_scripts.emplace_back(bridge::desktop_bridge_script());
        main.failure_page = config::kFailurePagePath;
        main.developer_tools = build_settings::developer_tools();
        return app.create_window(main);
    };
}

}  // namespace kivro::shell
