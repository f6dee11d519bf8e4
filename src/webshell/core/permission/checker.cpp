/*
 * Decides whether a caller may run a command, from an allow table and a deny table. build checks
 * and sorts the tables and compiles the remote patterns; after that the const methods only read
 * them. A decision first turns the caller's origin into a Context through classify, then tests
 * grants against it with covers. Deny grants are tried before allow grants, and a command with no
 * allow entry is unknown whatever the deny table says.
 */
#include "webshell/core/permission/checker.h"

#include <algorithm>

#include "webshell/core/permission/placeholders.h"

namespace webshell::permission {
namespace {

constexpr std::size_t max_patterns = 64;  // one bit each in Context::remote

// Sorting lets find use a binary search and puts duplicates side by side, so comparing neighbours
// is enough to catch them. The copied entries still view the table's constant data.
Result<std::vector<Entry>> sorted_entries(std::span<const Entry> entries, std::size_t patterns) {
    std::vector<Entry> sorted(entries.begin(), entries.end());
    std::ranges::sort(sorted, {}, &Entry::command);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted[i].command == sorted[i - 1].command) {
            return error("command " + std::string(sorted[i].command) + " is listed twice");
        }
        for (const Grant& grant : sorted[i].grants) {
            // Keeps the later shift in covers in range: with at most 64 patterns, an accepted
            // index is at most 63. The index of a local grant is not used and so not checked.
            if (grant.context == GrantContext::remote && grant.remote_pattern >= patterns) {
                return error("command " + std::string(sorted[i].command) +
                             " refers to a missing remote pattern");
            }
        }
    }
    return sorted;
}

bool contains(std::span<const std::string_view> labels, std::string_view label) noexcept {
    return std::ranges::find(labels, label) != labels.end();
}

}  // namespace

Result<Checker> Checker::build(const Tables& tables, std::string_view local_origin,
                               std::string_view panel_host, std::string_view maker_domain) {
    // The local origin must be a real tuple origin: were it "null", every
    // sandboxed frame would pass as the shell's own page.
    if (!parse_origin(local_origin)) return error("bad local origin " + std::string(local_origin));
    if (!is_host_name(panel_host)) return error("bad panel host " + std::string(panel_host));
    if (!is_host_name(maker_domain)) return error("bad maker's domain " + std::string(maker_domain));
    if (tables.remote_patterns.size() > max_patterns) return error("too many remote patterns");

    Checker checker;
    checker.local_origin_ = local_origin;
    // Patterns keep their table order, because grants refer to them by index and classify uses the
    // same index as the bit number.
    for (std::string_view text : tables.remote_patterns) {
        WEBSHELL_TRY_LET(filled, fill_placeholders(text, panel_host, maker_domain));
        WEBSHELL_TRY_LET(pattern, RemotePattern::compile(filled));
        checker.patterns_.push_back(std::move(pattern));
    }
    // Must follow the loop above, since the grants are checked against the number of compiled
    // patterns.
    WEBSHELL_TRY_LET(allow, sorted_entries(tables.allow, checker.patterns_.size()));
    WEBSHELL_TRY_LET(deny, sorted_entries(tables.deny, checker.patterns_.size()));
    checker.allow_ = std::move(allow);
    checker.deny_ = std::move(deny);
    return checker;
}

// The local origin is compared as whole text. An origin that does not parse, such as "null", sets
// no remote bit. Several patterns may match at once: a match of patterns 0 and 2 gives remote the
// value 5.
Checker::Context Checker::classify(std::string_view origin) const noexcept {
    Context context;
    context.local = origin == local_origin_;
    if (const auto parsed = parse_origin(origin)) {
        for (std::size_t i = 0; i < patterns_.size(); ++i) {
            if (patterns_[i].matches(*parsed)) context.remote |= std::uint64_t{1} << i;
        }
    }
    return context;
}

bool Checker::covers_origin(std::string_view origin) const noexcept {
    const Context context = classify(origin);
    return context.local || context.remote != 0;
}

// Origin and label must both fit, but either label is enough. A grant with both lists empty covers
// nobody. The shift binds tighter than the mask: with remote 5 and pattern 2, 5 >> 2 is 1, so the
// bit is set.
bool Checker::covers(const Grant& grant, const Context& context, const Caller& caller) noexcept {
    const bool origin_ok = grant.context == GrantContext::local
                               ? context.local
                               : (context.remote >> grant.remote_pattern & 1U) != 0;
    return origin_ok &&
           (contains(grant.windows, caller.window_label) || contains(grant.webviews, caller.webview_label));
}

// lower_bound gives the first entry not less than the command, which may be a different command or
// the end, hence both tests. It relies on the order made by sorted_entries.
const Entry* Checker::find(const std::vector<Entry>& sorted, std::string_view command) noexcept {
    const auto it = std::ranges::lower_bound(sorted, command, {}, &Entry::command);
    return it != sorted.end() && it->command == command ? &*it : nullptr;
}

Decision Checker::decide(std::string_view command, const Caller& caller) const noexcept {
    const Entry* allowed = find(allow_, command);
    if (allowed == nullptr) return Decision::unknown_command;
    const Context context = classify(caller.origin);
    // One covering deny grant settles the matter, even where an allow grant covers the caller too.
    if (const Entry* denied = find(deny_, command)) {
        for (const Grant& grant : denied->grants) {
            if (covers(grant, context, caller)) return Decision::refused;
        }
    }
    for (const Grant& grant : allowed->grants) {
        if (covers(grant, context, caller)) return Decision::allowed;
    }
    return Decision::refused;
}

// Reads the allow table alone; deny entries do not change the answer.
bool Checker::covers_any(const Caller& caller) const noexcept {
    const Context context = classify(caller.origin);
    for (const Entry& entry : allow_) {
        for (const Grant& grant : entry.grants) {
            if (covers(grant, context, caller)) return true;
        }
    }
    return false;
}

Result<void> Checker::check(std::string_view command, const Caller& caller) const {
    switch (decide(command, caller)) {
        case Decision::allowed:
            return {};
        case Decision::refused:
            return error("command " + std::string(command) + " is not allowed for this page");
        // Leaves the switch for the shared return below, which also ends the function on every
        // path.
        case Decision::unknown_command:
            break;
    }
    return error("command " + std::string(command) + " is not allowed");
}

}  // namespace webshell::permission
