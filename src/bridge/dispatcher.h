// The command dispatcher: the six commands pages may call, with their
// arguments read by key before anything runs.
#pragma once

#include "bridge/command_set.h"
#include "webshell/core/command_router.h"

namespace kivro::bridge {

// Adds tts_available, tts_speak, tts_stop, kivro_update_begin,
// kivro_update_chunk and kivro_update_install, each one that `commands`
// binds, to the router. Platform-neutral (kivro_dispatch).
void register_commands(webshell::CommandRouter& router, CommandSet commands);

// The six over this system's speech client and self-update commands
// (kivro_bridge, system_commands.cpp).
void register_commands(webshell::CommandRouter& router);

}  // namespace kivro::bridge
