// The permission check that every command call passes before any command code
// runs. It works on the tables resolved at build time and on two values fixed
// at build time elsewhere: the panel host and the maker's domain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/permission/remote_pattern.h"
#include "webshell/core/permission/tables.h"
#include "webshell/core/result.h"

namespace webshell::permission {

// Who makes a call. `origin` is the calling frame's serialized origin as the
// engine reports it (self.origin): "https://panel.kivro.io",
// "app://localhost", "null", ...
struct Caller {
    std::string_view origin;
    std::string_view window_label;
    std::string_view webview_label;
};

enum class Decision : std::uint8_t {
    allowed,
    refused,          // the command is listed, but no grant covers this caller
    unknown_command,  // no allow entry names the command
};

class Checker {
  public:
    // Fills ${PANEL_HOST} and ${MAKER_DOMAIN} into the remote patterns and
    // indexes the tables. Fails on a malformed local origin, host or domain,
    // on an unknown placeholder and on tables that refer to a pattern they do
    // not hold or list a command twice.
    static Result<Checker> build(const Tables& tables, std::string_view local_origin,
                                 std::string_view panel_host, std::string_view maker_domain);

    // The decision alone: no allocation, no exception.
    Decision decide(std::string_view command, const Caller& caller) const noexcept;

    // The decision as the command bridge answers it. A refusal carries
    // "command NAME is not allowed for this page", or "command NAME is not
    // allowed" when no entry names the command.
    Result<void> check(std::string_view command, const Caller& caller) const;

    // Whether the origin is one the capability speaks of at all: the local
    // origin or a match of a remote pattern. These are the application's own
    // pages; the window treats every other origin as the outside web.
    bool covers_origin(std::string_view origin) const noexcept;

    // Whether some grant of the tables covers `caller` for some command: the
    // page is one of the application's own.
    bool covers_any(const Caller& caller) const noexcept;

  private:
    // What the caller's origin matches, worked out once per call.
    struct Context {
        bool local = false;
        std::uint64_t remote = 0;  // bit i: remote pattern i matches
    };

    Context classify(std::string_view origin) const noexcept;
    static bool covers(const Grant& grant, const Context& context, const Caller& caller) noexcept;
    static const Entry* find(const std::vector<Entry>& sorted, std::string_view command) noexcept;

    std::vector<Entry> allow_;  // sorted by command name
    std::vector<Entry> deny_;   // sorted by command name
    std::vector<RemotePattern> patterns_;
    std::string local_origin_;
};

}  // namespace webshell::permission
