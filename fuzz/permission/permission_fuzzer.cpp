// Feeds arbitrary callers to the permission checker and compares every
// decision with a slow, straightforward reading of the same rules.
//
// Input: up to six fields separated by '\n': command, origin, window label,
// webview label, and optionally a panel host and a maker's domain to build a
// second checker with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions/permission_tables.h"
#include "webshell/core/permission/checker.h"

namespace {

using webshell::permission::Caller;
using webshell::permission::Checker;
using webshell::permission::Decision;
using webshell::permission::Entry;
using webshell::permission::Grant;
using webshell::permission::GrantContext;
using webshell::permission::Tables;

constexpr std::string_view local_origin = "app://localhost";

// Accepts lower-case letters, digits, '-' and '.', with no empty label. "a.b.kivro.io" passes;
// "panel.kivro.io:8443" fails on the colon. It judges both hosts taken from origins and the
// build-time host and domain.
bool reference_host(const std::string& host) {
    if (host.empty() || host.front() == '.' || host.back() == '.') return false;
    if (host.find("..") != std::string::npos) return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from`
    // isn't expanded again and the loop ends.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The slow model the checker is held to. It keeps only a reference to the tables, so they must
// outlive it, and expands the patterns anew on each question.
struct Reference {
    const Tables& tables;
    std::string panel_host;
    std::string maker_domain;

    bool origin_matches(const Grant& grant, const std::string& origin) const {
        if (grant.context == GrantContext::local) return origin == local_origin;
        std::string pattern(tables.remote_patterns[grant.remote_pattern]);
        pattern = replace_all(pattern, "${PANEL_HOST}", panel_host);
        pattern = replace_all(pattern, "${MAKER_DOMAIN}", maker_domain);
        const std::string wildcard = "https://*";
        // Without the wildcard prefix the whole origin must be equal, so another scheme or an
        // added port doesn't match.
        if (pattern.rfind(wildcard, 0) != 0) return origin == pattern;
        const std::string prefix = "https://";
        const std::string suffix = pattern.substr(wildcard.size());  // ".domain"
        if (origin.rfind(prefix, 0) != 0) return false;
        const std::string host = origin.substr(prefix.size());
        // The host must be longer than the suffix. For ".kivro.io" (9 characters), "a.b.kivro.io"
        // (12) can match, but the bare "kivro.io" (8) can't.
        if (!reference_host(host) || host.size() <= suffix.size()) return false;
        return host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    // The origin must match first; after that, either a listed window or a listed webview label is
    // enough.
    bool covers(const Grant& grant, const Caller& caller) const {
        if (!origin_matches(grant, std::string(caller.origin))) return false;
        for (auto w : grant.windows) {
            if (w == caller.window_label) return true;
        }
        for (auto v : grant.webviews) {
            if (v == caller.webview_label) return true;
        }
        return false;
    }

    // A command with no allow entry is unknown, even if a deny entry names it. Deny grants are
    // tried before allow grants, so one matching denial overrides any allowance. If the allow
    // table repeats a command, its last entry is used.
    Decision decide(std::string_view command, const Caller& caller) const {
        const Entry* allowed = nullptr;
        for (const Entry& e : tables.allow) {
            if (e.command == command) allowed = &e;
        }
        if (allowed == nullptr) return Decision::unknown_command;
        for (const Entry& e : tables.deny) {
            if (e.command != command) continue;
            for (const Grant& g : e.grants) {
                if (covers(g, caller)) return Decision::refused;
            }
        }
        for (const Grant& g : allowed->grants) {
            if (covers(g, caller)) return Decision::allowed;
        }
        return Decision::refused;
    }
};

void compare(const Checker& checker, const Reference& reference, std::string_view command, const Caller& caller) {
    const Decision fast = checker.decide(command, caller);
    if (fast != reference.decide(command, caller)) std::abort();
    // check() must succeed exactly when decide() says allowed, so the two can't drift apart.
    if (checker.check(command, caller).ok() != (fast == Decision::allowed)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Tables& tables = kivro::config::permission_tables();
    // Built on the first input and kept for later ones, so each run spends its time on decisions.
    static const Checker shell = std::move(Checker::build(tables, local_origin, "panel.kivro.io", "kivro.io")).value();
    static const Reference shell_reference{tables, "panel.kivro.io", "kivro.io"};

    std::vector<std::string_view> fields;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // Splits at most five times; the sixth field takes the remainder, including further newlines.
    while (fields.size() < 5) {
        const auto at = rest.find('\n');
        if (at == std::string_view::npos) break;
        fields.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    fields.push_back(rest);
    fields.resize(6);
    const Caller caller{fields[1], fields[2], fields[3]};

    compare(shell, shell_reference, fields[0], caller);

    // A checker built with other build-time values must follow the same rules.
    const std::string host(fields[4]), domain(fields[5]);
    auto other = Checker::build(tables, local_origin, host, domain);
    // Building must succeed exactly when both names are well formed; refusing a good name is as
    // much a failure as accepting a bad one.
    if (other.ok() != (reference_host(host) && reference_host(domain))) std::abort();
    if (other.ok()) compare(other.value(), Reference{tables, host, domain}, fields[0], caller);
    return 0;
}
