#include "bridge/dispatcher.h"

#include <array>
#include <memory>
#include <string_view>

namespace kivro::bridge {
namespace {

using webshell::Invoke;

// The update slot comes from the state registry; the page never passes it.
std::shared_ptr<update::UpdateSlot> slot_for(Invoke& call) {
    auto slot = call.state().get<update::UpdateSlot>();
    if (!slot) call.reject("state not managed for field `slot` on command `" + call.command() + "`");
    return slot;
}

void tts_available(const CommandSet& commands, Invoke& call) {
    call.answer(webshell::Result<bool>(commands.tts_available()));
}

void tts_speak(const CommandSet& commands, Invoke& call) {
    const auto& args = call.args();
    auto text = args.required_string(call.command(), "text");
    if (!text) return call.reject(text.error());
    auto lang = args.optional_string(call.command(), "lang");
    if (!lang) return call.reject(lang.error());
    auto rate = args.optional_number(call.command(), "rate");
    if (!rate) return call.reject(rate.error());

    std::optional<std::string> language;
    if (lang.value()) language.emplace(*lang.value());
    call.answer(commands.tts_speak(std::string(text.value()), language, rate.value()));
}

void tts_stop(const CommandSet& commands, Invoke& call) {
    commands.tts_stop();
    call.answer(webshell::Result<void>());
}

void update_begin(const CommandSet& commands, Invoke& call) {
    const auto& args = call.args();
    auto filename = args.required_string(call.command(), "filename");
    if (!filename) return call.reject(filename.error());
    auto total = args.optional_unsigned(call.command(), "total");
    if (!total) return call.reject(total.error());
    auto slot = slot_for(call);
    if (!slot) return;
    call.answer(commands.update_begin(*slot, filename.value(), total.value()));
}

void update_chunk(const CommandSet& commands, Invoke& call) {
    auto data = call.args().required_string(call.command(), "data");
    if (!data) return call.reject(data.error());
    auto slot = slot_for(call);
    if (!slot) return;
    call.answer(commands.update_chunk(*slot, data.value(), *call.app()));
}

void update_install(const CommandSet& commands, Invoke& call) {
    auto slot = slot_for(call);
    if (!slot) return;
    call.answer(commands.update_install(*slot, call.app()));
}

struct Command {
    std::string_view name;
    bool (*bound)(const CommandSet&);  // whether the platform provides it
    void (*run)(const CommandSet&, Invoke&);
};

constexpr std::array<Command, 6> kCommands{{
    {"tts_available", [](const CommandSet& c) { return bool(c.tts_available); }, tts_available},
    {"tts_speak", [](const CommandSet& c) { return bool(c.tts_speak); }, tts_speak},
    {"tts_stop", [](const CommandSet& c) { return bool(c.tts_stop); }, tts_stop},
    {"kivro_update_begin", [](const CommandSet& c) { return bool(c.update_begin); }, update_begin},
    {"kivro_update_chunk", [](const CommandSet& c) { return bool(c.update_chunk); }, update_chunk},
    {"kivro_update_install", [](const CommandSet& c) { return bool(c.update_install); }, update_install},
}};

}  // namespace

webshell::CommandHandler make_dispatcher(CommandSet commands) {
    auto bound = std::make_shared<const CommandSet>(std::move(commands));
    return [bound](Invoke& call) {
        // Exact names only: same letter case, nothing around them.
        for (const auto& command : kCommands) {
            if (call.command() == command.name) {
                // A command this platform does not bind is not served at all.
                if (!command.bound(*bound)) return false;
                command.run(*bound, call);
                return true;
            }
        }
        return false;
    };
}

}  // namespace kivro::bridge
