// The command dispatcher: the six commands pages may call, with their
// arguments read by key before anything runs.
#pragma once

#include "webshell/core/command_router.h"

namespace kivro::bridge {

// Serves tts_available, tts_speak, tts_stop, kivro_update_begin,
// kivro_update_chunk and kivro_update_install; any other name is left
// unhandled.
webshell::CommandHandler make_dispatcher();

}  // namespace kivro::bridge
