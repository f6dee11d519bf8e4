#include "bridge/dispatcher.h"

#include <memory>
#include <string_view>

#include "webshell/core/off_loop_queue.h"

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
    // The speech client's runs block for a moment each (its probe and cancel
    // are bounded): off the loop, one at a time in the order of the calls,
    // each call answered when its own run is done.
    auto speech = std::make_shared<webshell::OffLoopQueue>();
    if (c->tts_available)
        router.add_raw("tts_available", [c, speech](webshell::Invoke& call) {
            auto answer = std::make_shared<webshell::CallAnswer>(call.answer_later());
            speech->push(call.app(), [c, answer]() -> webshell::LoopContinuation {
                const bool available = c->tts_available();
                return [answer, available] { answer->answer(Result<bool>(available)); };
            });
        });
    if (c->tts_speak)
        router.add_raw("tts_speak", [c, speech](webshell::Invoke& call) {
            auto text = read(call.args(), arg::string("text"));
            if (!text) return call.reject(text.error());
            auto lang = read(call.args(), arg::optional_string("lang"));
            if (!lang) return call.reject(lang.error());
            auto rate = read(call.args(), arg::optional_number("rate"));
            if (!rate) return call.reject(rate.error());
            std::optional<std::string> language;
            if (lang.value()) language.emplace(*lang.value());
            auto answer = std::make_shared<webshell::CallAnswer>(call.answer_later());
            speech->push(call.app(),
                         [c, answer, spoken = std::string(text.value()), language = std::move(language),
                          rate = rate.value()]() -> webshell::LoopContinuation {
                             auto done = std::make_shared<Result<void>>(c->tts_speak(spoken, language, rate));
                             return [answer, done] { answer->answer(*done); };
                         });
        });
    if (c->tts_stop)
        router.add_raw("tts_stop", [c, speech](webshell::Invoke& call) {
            auto answer = std::make_shared<webshell::CallAnswer>(call.answer_later());
            speech->push(call.app(), [c, answer]() -> webshell::LoopContinuation {
                c->tts_stop();
                return [answer] { answer->answer(Result<void>()); };
            });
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
        // Hashing and parsing a whole installer takes a while: off the loop,
        // answered when done. The slot keeps the other update commands off
        // the session meanwhile.
        router.add_raw("kivro_update_install", [c](webshell::Invoke& call) {
            auto slot = slot_for(call);
            if (!slot) return call.reject(slot.error());
            auto answer = std::make_shared<webshell::CallAnswer>(call.answer_later());
            webshell::AppHandlePtr app = call.app();
            const auto install = [c, answer, slot = std::move(slot).value(), app]() -> webshell::LoopContinuation {
                auto done = std::make_shared<Result<std::string>>(c->update_install(*slot, app));
                return [answer, done] { answer->answer(*done); };
            };
            if (app) app->run_off_loop(install);
            else if (auto then = install()) then();
        });
}

}  // namespace kivro::bridge
