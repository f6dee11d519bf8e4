/*
 * Turns the application's identifier into session bus names and decides from their claim whether
 * this start runs or gives way. The claim that begin stores in claim_ answers both later
 * questions, so begin must come first. An identifier that yields no names leaves claim_ null, and
 * the start then runs alone.
 */
#include "webshell/core/startup/single_instance.h"

#include <algorithm>

namespace webshell {
namespace {

bool letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A well-known bus name: at most 255 bytes, two or more dot-separated
// elements of letters, digits, '_' and '-', none empty or starting with a
// digit.
bool well_known_bus_name(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    int elements = 0;
    std::size_t start = 0;
    for (;;) {
        // After the last dot find gives npos, which min cuts to the size, ending the loop below. A
        // trailing dot, as in "a.b.", leaves an empty last element, which is refused.
        const std::size_t end = std::min(name.find('.', start), name.size());
        const std::string_view element = name.substr(start, end - start);
        if (element.empty() || (element[0] >= '0' && element[0] <= '9')) return false;
        for (char c : element)
            if (!letter_or_digit(c) && c != '_' && c != '-') return false;
        ++elements;
        if (end == name.size()) break;
        start = end + 1;
    }
    return elements >= 2;
}

}  // namespace

std::optional<InstanceNames> instance_names(std::string_view identifier) {
    if (!well_known_bus_name(identifier)) return std::nullopt;
    InstanceNames names;
    names.bus_name = std::string(identifier);
    names.object_path = "/";
    // "a-b.c" gives the path "/a_b/c" and the interface "a_b.c.Instance"; only the bus name keeps
    // the '-'.
    for (char c : identifier) names.object_path += c == '.' ? '/' : letter_or_digit(c) || c == '_' ? c : '_';
    // An interface name has no '-', which a bus name may have.
    for (char c : identifier) names.interface += c == '-' ? '_' : c;
    names.interface += ".Instance";
    names.raise_method = "Raise";
    return names;
}

void SingleInstance::begin(NativePlatform& platform, std::string_view identifier, std::function<void()> raise) {
    if (auto names = instance_names(identifier)) claim_ = platform.claim_instance(*names, kInstanceTimes, std::move(raise));
}

bool SingleInstance::session_bus_silent() { return claim_ && claim_->bus_silent(); }

bool SingleInstance::this_start_runs() {
    if (!claim_) return true;
    // Both ours and alone let this start run.
    if (claim_->outcome() != ClaimOutcome::taken) return true;
    claim_->ask_owner_to_raise();
    return false;
}

}  // namespace webshell
