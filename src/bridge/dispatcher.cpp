#include "bridge/dispatcher.h"

#include <memory>
#include <string_view>

namespace kivro::bridge {
namespace {

using webshell::Invoke;
using webshell::Result;
namespace arg = webshell::arg;

// The update slot comes from the state registry; the page never passes it.
Result<std::shared_ptr<update::UpdateSlot>> slot_for(const Invoke& call) {
    auto slot = call.state().get<update::UpdateSlot>();
    if (!slot) return webshell::error("state not managed for field `slot` on command `" + call.command() + "`");
    return slot;
}

}  // namespace

void register_commands(webshell::CommandRouter& router, CommandSet commands) {
    // A command this platform does not bind is not served at all.
    auto c = std::make_shared<const CommandSet>(std::move(commands));
    if (c->tts_available) router.add("tts_available", [c](const Invoke&) -> Result<bool> { return c->tts_available(); });
    if (c->tts_speak)
        router.add(
            "tts_speak",
            [c](const Invoke&, std::string_view text, std::optional<std::string_view> lang, std::optional<double> rate) {
                std::optional<std::string> language;
                if (lang) language.emplace(*lang);
                return c->tts_speak(std::string(text), language, rate);
            },
            arg::string("text"), arg::optional_string("lang"), arg::optional_number("rate"));
    if (c->tts_stop)
        router.add("tts_stop", [c](const Invoke&) -> Result<void> {
            c->tts_stop();
            return {};
        });
    if (c->update_begin)
        router.add(
            "kivro_update_begin",
            [c](const Invoke& call, std::string_view filename, std::optional<std::uint64_t> total) -> Result<std::string> {
                WEBSHELL_TRY_LET(slot, slot_for(call));
                return c->update_begin(*slot, filename, total);
            },
            arg::string("filename"), arg::optional_unsigned("total"));
    if (c->update_chunk)
        router.add(
            "kivro_update_chunk",
            [c](const Invoke& call, std::string_view data) -> Result<std::uint64_t> {
                WEBSHELL_TRY_LET(slot, slot_for(call));
                return c->update_chunk(*slot, data, *call.app());
            },
            arg::string("data"));
    if (c->update_install)
        router.add("kivro_update_install", [c](const Invoke& call) -> Result<std::string> {
            WEBSHELL_TRY_LET(slot, slot_for(call));
            return c->update_install(*slot, call.app());
        });
}

}  // namespace kivro::bridge
