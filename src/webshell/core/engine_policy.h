// What the shell decides about the web engine that protects the user or the
// machine, whatever the application: no engine default decides these, and
// every backend applies each one explicitly (engine_features.h holds the
// features an application picks).
#pragma once

#include <array>
#include <chrono>
#include <string_view>

namespace webshell {

// How much memory a page's web process may take. The engine's own default
// never ends a process for its memory, whatever a page takes; ours frees
// caches from a third of the limit, harder from half, and ends the process
// at one and a half times it, which the window's recovery then loads again.
struct WebProcessMemory {
    unsigned limit_mb = 3072;
    double free_caches_from = 0.33;  // shares of the limit
    double free_harder_from = 0.5;
    double end_at = 1.5;  // 4.5 GB
    std::chrono::seconds looked_at_every{2};
};

struct EnginePolicy {
    // A page opens a window only in answer to the user's act (and then
    // within the gesture budget), never by itself.
    bool windows_open_only_on_a_gesture = true;
    // Cookies of other sites than the page's are refused.
    bool refuse_third_party_cookies = true;
    // Media in a window a page opened starts with sound only from a click,
    // whatever the application's own windows allow.
    bool child_autoplay_with_sound = false;
    WebProcessMemory memory;
};

inline constexpr EnginePolicy kEnginePolicy{};

// Text fields are checked against every installed dictionary of these
// languages; a language without one is left out. Checking starts when the
// user first enters a text field (WindowEvents::on_text_field_entered), not
// at start: loading the dictionaries takes tens of MB and a noticeable
// moment, which no start should pay for.
inline constexpr std::array<std::string_view, 2> kSpellingLanguages{"en_US", "fa_IR"};

}  // namespace webshell
