// The tables resolved from config/: these are data checks, so that a wrong
// file (a dropped command, a grant in the wrong order, a stray deny) fails
// here rather than as a refused call in the running shell.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "config/permissions/permission_tables.h"

namespace {

using webshell::permission::GrantContext;

// Rebuilds what the resolved permission tables should hold and compares whole maps and sets, so an
// extra entry fails just as a missing one does. These six shell commands are the starting point:
// the first test derives permission identifiers from them, and the allow table test joins them
// with the commands of the core sets. The remaining tests fix the set sizes, the remote patterns
// and the empty deny table. A new shell command must be added here and also raises the total of 98
// checked below.
const char* const shell_commands[] = {"kivro_update_begin", "kivro_update_chunk", "kivro_update_install",
                                      "tts_available",      "tts_speak",          "tts_stop"};

TEST(PermissionTables, OwnPermissionsAreOneAllowAndOneDenyPerCommand) {
    const auto& tables = kivro::config::permission_tables();
    std::map<std::string, std::pair<std::string, std::string>> found;  // id -> allowed, denied
    for (const auto& p : tables.permissions) {
        // Exactly one list holds exactly one name, so element 0 of the non-empty list is the whole
        // permission. The empty string stored for the other side marks it as absent.
        ASSERT_EQ(p.allows.size() + p.denies.size(), 1U) << p.identifier;
        found[std::string(p.identifier)] = {p.allows.empty() ? "" : std::string(p.allows[0]),
                                            p.denies.empty() ? "" : std::string(p.denies[0])};
    }
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (std::string command : shell_commands) {
        std::string hyphened = command;
        // Identifiers use hyphens where commands use underscores: tts_speak gives allow-tts-speak
        // and deny-tts-speak, while the stored command keeps its underscore.
        for (char& c : hyphened) c = c == '_' ? '-' : c;
        expected["allow-" + hyphened] = {command, ""};
        expected["deny-" + hyphened] = {"", command};
    }
    EXPECT_EQ(found, expected);
}

TEST(PermissionTables, NineCoreSetsWithTheirCounts) {
    const auto& tables = kivro::config::permission_tables();
    std::map<std::string, std::size_t> counts;
    for (const auto& set : tables.sets) counts[std::string(set.identifier)] = set.commands.size();
    const std::map<std::string, std::size_t> expected = {
        {"core:app:default", 8},   {"core:event:default", 4},     {"core:image:default", 5},
        {"core:menu:default", 22}, {"core:path:default", 8},      {"core:resources:default", 1},
        {"core:tray:default", 12}, {"core:webview:default", 4},   {"core:window:default", 28},
    };
    EXPECT_EQ(counts, expected);
}

TEST(PermissionTables, AllowTableHoldsTheShellAndCoreCommandsWithThreeGrantsInOrder) {
    const auto& tables = kivro::config::permission_tables();
    std::set<std::string> expected(std::begin(shell_commands), std::end(shell_commands));
    for (const auto& set : tables.sets) {
        // A failed insert means that a command sits in two sets or repeats a shell command, which
        // would make the total below misleading.
        for (auto command : set.commands) EXPECT_TRUE(expected.insert(std::string(command)).second) << command;
    }
    // The nine core sets add up to 92 commands, and the six shell commands make 98.
    ASSERT_EQ(expected.size(), 98U);

    std::set<std::string> listed;
    for (const auto& entry : tables.allow) {
        EXPECT_TRUE(listed.insert(std::string(entry.command)).second) << "listed twice: " << entry.command;
        // This must stop the test on a mismatch, because the lines below index grants 0 to 2.
        ASSERT_EQ(entry.grants.size(), 3U) << entry.command;
        EXPECT_EQ(entry.grants[0].context, GrantContext::local) << entry.command;
        EXPECT_EQ(entry.grants[1].context, GrantContext::remote) << entry.command;
        // The number is an index into remote_patterns: 0 is the panel host and 1 the maker's
        // domain, so reordering those patterns would change what each grant means.
        EXPECT_EQ(entry.grants[1].remote_pattern, 0U) << entry.command;
        EXPECT_EQ(entry.grants[2].context, GrantContext::remote) << entry.command;
        EXPECT_EQ(entry.grants[2].remote_pattern, 1U) << entry.command;
        for (const auto& grant : entry.grants) {
            ASSERT_EQ(grant.windows.size(), 1U) << entry.command;
            EXPECT_EQ(grant.windows[0], "main") << entry.command;
            EXPECT_TRUE(grant.webviews.empty()) << entry.command;
        }
    }
    EXPECT_EQ(listed, expected);
}

TEST(PermissionTables, RemotePatternsKeepTheirPlaceholdersAndDenyTableIsEmpty) {
    const auto& tables = kivro::config::permission_tables();
    ASSERT_EQ(tables.remote_patterns.size(), 2U);
    // The tables keep the placeholders unexpanded; the real host and domain are supplied later, to
    // Checker::build.
    EXPECT_EQ(tables.remote_patterns[0], "https://${PANEL_HOST}");
    EXPECT_EQ(tables.remote_patterns[1], "https://*.${MAKER_DOMAIN}");
    EXPECT_TRUE(tables.deny.empty());
}

}  // namespace
