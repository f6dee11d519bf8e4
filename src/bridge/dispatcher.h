// The command dispatcher: the six commands pages may call, with their
// arguments read by key before anything runs.
#pragma once

#include "bridge/command_set.h"
#include "webshell/core/command_router.h"

namespace kivro::bridge {

// Serves tts_available, tts_speak, tts_stop, kivro_update_begin,
// kivro_update_chunk and kivro_update_install through `commands`; any other
// name is left unhandled. Platform-neutral (kivro_dispatch).
webshell::CommandHandler make_dispatcher(CommandSet commands);

// The dispatcher over this system's speech client and self-update commands
// (kivro_bridge, system_commands.cpp).
webshell::CommandHandler make_dispatcher();

}  // namespace kivro::bridge
