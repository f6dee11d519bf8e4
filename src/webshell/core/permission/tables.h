// The permission tables as the build resolves them from the permission and
// capability files. Every member points into constant data generated at build
// time; nothing here owns memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace webshell::permission {

// One permission: the commands it allows and the commands it denies.
struct Permission {
    std::string_view identifier;
    std::span<const std::string_view> allows;
    std::span<const std::string_view> denies;
};

// A named set of built-in commands granted together.
struct PermissionSet {
    std::string_view identifier;
    std::span<const std::string_view> commands;
};

// Which pages a grant covers: those served on the shell's local origin, or
// those whose origin matches one remote pattern.
enum class GrantContext : std::uint8_t { local, remote };

struct Grant {
    GrantContext context;
    // For a remote grant, the index into Tables::remote_patterns.
    std::uint16_t remote_pattern;
    // Window labels, compared exactly. The grant holds when the caller's
    // window label is one of these or its webview label is one of `webviews`.
    std::span<const std::string_view> windows;
    std::span<const std::string_view> webviews;
};

// One command and the grants that cover it.
struct Entry {
    std::string_view command;
    std::span<const Grant> grants;
};

struct Tables {
    std::span<const Permission> permissions;
    std::span<const PermissionSet> sets;
    // "scheme://host-pattern" texts; ${PANEL_HOST} and ${MAKER_DOMAIN} are
    // filled in when the checker is built.
    std::span<const std::string_view> remote_patterns;
    std::span<const Entry> allow;
    std::span<const Entry> deny;
};

}  // namespace webshell::permission
