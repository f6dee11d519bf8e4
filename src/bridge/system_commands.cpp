// The dispatcher bound to the Linux commands: the speech client, and the
// self-update commands with the installer check of the built-in publisher,
// which lives in a module of its own.
#include "bridge/dispatcher.h"
#include "speech/tts_commands.h"
#include "update/signature/module/installer_checker.h"
#include "update/update_commands.h"

namespace kivro::bridge {

void register_commands(webshell::CommandRouter& router) {
    CommandSet commands;
    commands.tts_available = speech::tts_available;
    commands.tts_speak = speech::tts_speak;
    commands.tts_stop = speech::tts_stop;
    commands.update_begin = update::update_begin;
    commands.update_chunk = update::update_chunk;
    commands.update_install = [](update::UpdateSlot& slot, const webshell::AppHandlePtr& app) {
        return update::update_install(slot, app, signature::check_installer);
    };
    register_commands(router, std::move(commands));
}

}  // namespace kivro::bridge
