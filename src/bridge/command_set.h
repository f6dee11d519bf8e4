// The six commands as the dispatcher calls them, after it has read their
// arguments. Each platform binds them to its own speech and update code
// (system_commands.cpp on Linux), so the dispatcher itself stays portable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/update_slot.h"
#include "webshell/core/app_handle.h"
#include "webshell/core/result.h"

namespace kivro::bridge {

struct CommandSet {
    std::function<bool()> tts_available;
    std::function<webshell::Result<void>(const std::string& text, const std::optional<std::string>& lang,
                                         std::optional<double> rate)>
        tts_speak;
    std::function<void()> tts_stop;
    std::function<webshell::Result<std::string>(update::UpdateSlot& slot, std::string_view filename,
                                                std::optional<std::uint64_t> total)>
        update_begin;
    std::function<webshell::Result<std::uint64_t>(update::UpdateSlot& slot, std::string_view data,
                                                  webshell::AppHandle& app)>
        update_chunk;
    std::function<webshell::Result<std::string>(update::UpdateSlot& slot, const webshell::AppHandlePtr& app)>
        update_install;
};

}  // namespace kivro::bridge
