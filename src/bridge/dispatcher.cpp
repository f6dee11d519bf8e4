#include "bridge/dispatcher.h"

#include <array>
#include <string_view>

#include "speech/tts_commands.h"
#include "update/signature/verify.h"
#include "update/update_commands.h"

namespace kivro::bridge {
namespace {

using webshell::Invoke;

// The update slot comes from the state registry; the page never passes it.
std::shared_ptr<update::UpdateSlot> slot_for(Invoke& call) {
    auto slot = call.state().get<update::UpdateSlot>();
    if (!slot) call.reject("state not managed for field `slot` on command `" + call.command() + "`");
    return slot;
}

void tts_available(Invoke& call) { call.answer(webshell::Result<bool>(speech::tts_available())); }

void tts_speak(Invoke& call) {
    const auto& args = call.args();
    auto text = args.required_string(call.command(), "text");
    if (!text) return call.reject(text.error());
    auto lang = args.optional_string(call.command(), "lang");
    if (!lang) return call.reject(lang.error());
    auto rate = args.optional_number(call.command(), "rate");
    if (!rate) return call.reject(rate.error());

    std::optional<std::string> language;
    if (lang.value()) language.emplace(*lang.value());
    call.answer(speech::tts_speak(std::string(text.value()), language, rate.value()));
}

void tts_stop(Invoke& call) {
    speech::tts_stop();
    call.answer(webshell::Result<void>());
}

void update_begin(Invoke& call) {
    const auto& args = call.args();
    auto filename = args.required_string(call.command(), "filename");
    if (!filename) return call.reject(filename.error());
    auto total = args.optional_unsigned(call.command(), "total");
    if (!total) return call.reject(total.error());
    auto slot = slot_for(call);
    if (!slot) return;
    call.answer(update::update_begin(*slot, filename.value(), total.value()));
}

void update_chunk(Invoke& call) {
    auto data = call.args().required_string(call.command(), "data");
    if (!data) return call.reject(data.error());
    auto slot = slot_for(call);
    if (!slot) return;
    call.answer(update::update_chunk(*slot, data.value(), *call.app()));
}

void update_install(Invoke& call) {
    auto slot = slot_for(call);
    if (!slot) return;
    const update::InstallerVerifier verify = [](int fd, signature::InstallerKind kind) {
        return signature::verify_installer(fd, kind, signature::builtin_publisher());
    };
    call.answer(update::update_install(*slot, call.app(), verify));
}

struct Command {
    std::string_view name;
    void (*run)(Invoke&);
};

constexpr std::array<Command, 6> kCommands{{
    {"tts_available", tts_available},
    {"tts_speak", tts_speak},
    {"tts_stop", tts_stop},
    {"kivro_update_begin", update_begin},
    {"kivro_update_chunk", update_chunk},
    {"kivro_update_install", update_install},
}};

}  // namespace

webshell::CommandHandler make_dispatcher() {
    return [](Invoke& call) {
        // Exact names only: same letter case, nothing around them.
        for (const auto& command : kCommands) {
            if (call.command() == command.name) {
                command.run(call);
                return true;
            }
        }
        return false;
    };
}

}  // namespace kivro::bridge
