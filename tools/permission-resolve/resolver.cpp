#include "resolver.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "webshell/core/json/document.h"

namespace kivro::permission_resolve {
namespace {

using webshell::json::Document;
using webshell::json::Type;
using webshell::json::Value;

// Identifiers and labels end up inside C++ string literals; these shapes need
// no escaping and keep the tables readable. Plain character tests: the
// standard regex engine trips the compiler's uninitialised-use analysis under
// the sanitizers.
using Shape = bool (*)(std::string_view);

bool made_of(std::string_view text, std::string_view extra, bool upper = true) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (upper && c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               extra.find(c) != std::string_view::npos;
    });
}

// Command names (`area.command`, `tts_speak`), permission and set identifiers,
// window and web view labels.
bool is_name(std::string_view text) { return made_of(text, "_.:-"); }

// scheme://host pattern, the host with `*` wildcards and `${...}` placeholders.
bool is_remote(std::string_view text) {
    const std::size_t sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0 || text[0] < 'a' || text[0] > 'z') return false;
    return made_of(text.substr(0, sep), "+.-", false) && made_of(text.substr(sep + 3), "*.${}_-");
}

// What follows `prefix` in "allow-x-y" / "deny-x-y", or nothing.
std::optional<std::string> suffix_after(std::string_view id, std::string_view prefix) {
    if (id.substr(0, prefix.size()) != prefix || !made_of(id.substr(prefix.size()), "-", false)) return std::nullopt;
    return std::string(id.substr(prefix.size()));
}

// A refusal: thrown inside this file only, turned into an error by resolve().
struct Refusal {
    std::string message;
};

[[noreturn]] void fail(const DataFile& file, const std::string& what) {
    throw Refusal{"permission data " + file.path + ": " + what};
}

const char* type_name(Type type) {
    switch (type) {
        case Type::Null: return "NULL";
        case Type::Boolean: return "BOOLEAN";
        case Type::Number: return "NUMBER";
        case Type::String: return "STRING";
        case Type::Array: return "ARRAY";
        case Type::Object: return "OBJECT";
    }
    return "UNKNOWN";
}

// A step of a member path: an object key or an array index.
struct Step {
    std::string key;
    std::optional<std::size_t> index;
    Step(const char* k) : key(k) {}
    Step(std::size_t i) : key(std::to_string(i)), index(i) {}
};
using Path = std::vector<Step>;

std::string joined(const Path& path) {
    std::string out;
    for (const auto& step : path) out += (out.empty() ? "" : ".") + step.key;
    return out;
}

std::optional<Value> walk(Value value, const Path& path) {
    for (const auto& step : path) {
        if (step.index) {
            if (!value.is_array() || *step.index >= value.size()) return std::nullopt;
            auto it = value.elements().begin();
            for (std::size_t i = 0; i < *step.index; ++i) ++it;
            value = *it;
        } else {
            auto found = value.find(step.key);
            if (!found) return std::nullopt;
            value = *found;
        }
    }
    return value;
}

// One parsed file; its text outlives the document.
class Data {
  public:
    explicit Data(const DataFile& file) : file_(file), document_(parse(file)) {}

    const DataFile& file() const { return file_; }

    Value member(const Path& path, Type type) const {
        const auto value = walk(document_.root(), path);
        if (!value) fail(file_, "missing member " + joined(path));
        if (value->type() != type)
            fail(file_, "member " + joined(path) + " must be of type " + type_name(type) + ", not " +
                            type_name(value->type()));
        return *value;
    }

    std::string string(const Path& path) const { return std::string(member(path, Type::String).string()); }

    // An array of strings, each of the shape `shape`.
    std::vector<std::string> names(const Path& path, Shape shape) const {
        const std::size_t n = member(path, Type::Array).size();
        std::vector<std::string> items;
        for (std::size_t i = 0; i < n; ++i) {
            Path at = path;
            at.emplace_back(i);
            std::string item = string(at);
            if (!shape(item)) fail(file_, "bad name \"" + item + "\" in " + joined(path));
            items.push_back(std::move(item));
        }
        return items;
    }

  private:
    static Document parse(const DataFile& file) {
        auto document = Document::parse(std::string_view(file.text));
        if (!document) fail(file, "does not parse: " + document.error());
        if (!document.value().root().is_object()) fail(file, "the top level must be an object");
        return std::move(document).value();
    }

    const DataFile& file_;
    Document document_;
};

// The C++ text of the tables, built up in the order the source declares it.
struct Output {
    std::string decls;  // name arrays
    std::string permissions, sets, patterns, grants, allow, deny;
    std::size_t permission_count = 0, set_count = 0, pattern_count = 0, allow_count = 0, deny_count = 0;

    // Declares a constant array of `items` named `name` and gives the
    // expression of its span; no items make an empty span.
    std::string names(const std::string& name, const std::vector<std::string>& items) {
        if (items.empty()) return "{}";
        decls += "constexpr std::string_view " + name + "[] = {";
        for (const auto& item : items) decls += "\"" + item + "\"sv, ";
        decls += "};\n";
        return name;
    }
};

// Empty C++ arrays are invalid, so no rows make an empty span instead.
struct Array {
    std::string decl, span;
};
Array array(const std::string& name, const std::string& type, std::size_t count, const std::string& body) {
    if (count == 0) return {"", "std::span<const " + type + ">{}"};
    return {"constexpr " + type + " " + name + "[] = {\n" + body + "};\n", name};
}

void append_unique(std::vector<std::string>& to, const std::vector<std::string>& items) {
    for (const auto& item : items)
        if (std::find(to.begin(), to.end(), item) == to.end()) to.push_back(item);
}

struct Granted {
    std::vector<std::string> allows, denies;
};

// A command with an allow or deny entry, and the grants of each.
struct Command {
    std::string name;
    std::vector<std::string> allow_grants, deny_grants;
};

std::string resolve_or_refuse(const Inputs& inputs) {
    Output out;
    std::map<std::string, Granted> known;  // every permission and set identifier

    // ---- permissions: identifier, allow, deny --------------------------------
    for (const auto& file : inputs.permissions) {
        const Data data(file);
        const std::size_t n = data.member({"permissions"}, Type::Array).size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string id = data.string({"permissions", i, "identifier"});
            const auto allows = data.names({"permissions", i, "allow"}, is_name);
            const auto denies = data.names({"permissions", i, "deny"}, is_name);
            if (known.count(id)) fail(file, "permission " + id + " is defined twice");
            // allow-x-y names exactly the command x_y (deny- likewise).
            const auto allowed = suffix_after(id, "allow-");
            const auto denied = suffix_after(id, "deny-");
            std::string named;
            std::string command;
            if (allowed && allows.size() == 1 && denies.empty()) {
                named = allows[0];
                command = *allowed;
            } else if (denied && allows.empty() && denies.size() == 1) {
                named = denies[0];
                command = *denied;
            } else {
                fail(file, "permission " + id + " must be allow-<command> or deny-<command> and name that one command");
            }
            std::replace(command.begin(), command.end(), '-', '_');
            if (named != command) fail(file, "permission " + id + " names " + named + ", expected " + command);
            known[id] = {allows, denies};
            const std::string index = std::to_string(out.permission_count);
            const std::string allow_span = out.names("permission" + index + "_allows", allows);
            const std::string deny_span = out.names("permission" + index + "_denies", denies);
            out.permissions += "    {\"" + id + "\"sv, " + allow_span + ", " + deny_span + "},\n";
            ++out.permission_count;
        }
    }

    // ---- sets: identifier, commands -----------------------------------------
    for (const auto& file : inputs.sets) {
        const Data data(file);
        const std::size_t n = data.member({"sets"}, Type::Array).size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string id = data.string({"sets", i, "identifier"});
            const auto commands = data.names({"sets", i, "commands"}, is_name);
            if (known.count(id)) fail(file, "permission " + id + " is defined twice");
            if (!is_name(id)) fail(file, "bad set identifier \"" + id + "\"");
            if (std::set<std::string>(commands.begin(), commands.end()).size() != commands.size())
                fail(file, "set " + id + " lists a command twice");
            known[id] = {commands, {}};
            const std::string span = out.names("set" + std::to_string(out.set_count) + "_commands", commands);
            out.sets += "    {\"" + id + "\"sv, " + span + "},\n";
            ++out.set_count;
        }
    }

    // ---- capabilities: who gets which permissions ---------------------------
    // Each capability yields its grants in order: local first if it covers the
    // local origin, then one per remote pattern. A granted permission adds
    // these grants to the allow (or deny) entry of every command it names.
    std::vector<std::string> patterns;
    std::vector<Command> commands;  // first seen first
    for (std::size_t c = 0; c < inputs.capabilities.size(); ++c) {
        const DataFile& file = inputs.capabilities[c];
        const Data data(file);
        const std::string id = data.string({"identifier"});
        const auto windows = data.names({"windows"}, is_name);
        const auto webviews = data.names({"webviews"}, is_name);
        const bool local = data.member({"local"}, Type::Boolean).boolean();
        const auto remote = data.names({"remote"}, is_remote);
        const auto granted = data.names({"permissions"}, is_name);
        if (windows.empty() && webviews.empty()) fail(file, "capability " + id + " covers no window and no webview");

        const std::string index = std::to_string(c);
        const std::string labels = out.names("capability" + index + "_windows", windows) + ", " +
                                   out.names("capability" + index + "_webviews", webviews);
        std::vector<std::string> grants;
        if (local) grants.push_back("{GrantContext::local, 0, " + labels + "}");
        for (const auto& pattern : remote) {
            std::string rest = pattern;
            for (const std::string placeholder : {"${PANEL_HOST}", "${MAKER_DOMAIN}"}) {
                for (auto at = rest.find(placeholder); at != std::string::npos; at = rest.find(placeholder))
                    rest.erase(at, placeholder.size());
            }
            if (rest.find('$') != std::string::npos) fail(file, "unknown placeholder in remote pattern " + pattern);
            auto found = std::find(patterns.begin(), patterns.end(), pattern);
            if (found == patterns.end()) found = patterns.insert(patterns.end(), pattern);
            grants.push_back("{GrantContext::remote, " + std::to_string(found - patterns.begin()) + ", " + labels +
                             "}");
        }
        if (grants.empty()) fail(file, "capability " + id + " covers neither the local origin nor a remote pattern");

        // A command named twice within one capability (two sets, or a set and a
        // permission) still gets that capability's grants once.
        Granted named;
        for (const auto& permission : granted) {
            const auto it = known.find(permission);
            if (it == known.end()) fail(file, "capability " + id + " names unknown permission " + permission);
            append_unique(named.allows, it->second.allows);
            append_unique(named.denies, it->second.denies);
        }
        for (const bool allow : {true, false}) {
            for (const auto& name : allow ? named.allows : named.denies) {
                auto command = std::find_if(commands.begin(), commands.end(),
                                            [&](const Command& known_command) { return known_command.name == name; });
                if (command == commands.end()) command = commands.insert(commands.end(), Command{name, {}, {}});
                auto& to = allow ? command->allow_grants : command->deny_grants;
                to.insert(to.end(), grants.begin(), grants.end());
            }
        }
    }

    // ---- the tables, sorted by command name ----------------------------------
    std::vector<std::size_t> order(commands.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return commands[a].name < commands[b].name; });
    for (const std::size_t c : order) {
        for (const bool allow : {true, false}) {
            const auto& grants = allow ? commands[c].allow_grants : commands[c].deny_grants;
            if (grants.empty()) continue;
            const std::string name = (allow ? "allow" : "deny") + std::to_string(c);
            out.grants += "constexpr Grant " + name + "[] = {\n";
            for (std::size_t g = 0; g < grants.size(); ++g)
                out.grants += "    " + grants[g] + (g + 1 < grants.size() ? ",\n" : ",\n};\n");
            (allow ? out.allow : out.deny) += "    {\"" + commands[c].name + "\"sv, " + name + "},\n";
            ++(allow ? out.allow_count : out.deny_count);
        }
    }
    for (const auto& pattern : patterns) out.patterns += "    \"" + pattern + "\"sv,\n";

    const Array permissions = array("permissions", "Permission", out.permission_count, out.permissions);
    const Array sets = array("sets", "PermissionSet", out.set_count, out.sets);
    const Array pattern_array = array("patterns", "std::string_view", patterns.size(), out.patterns);
    const Array allow = array("allow", "Entry", out.allow_count, out.allow);
    const Array deny = array("deny", "Entry", out.deny_count, out.deny);

    std::string text;
    text += "// Generated by kivro-permission-resolve from the permission and capability\n";
    text += "// files under config/. Do not edit: change the files and rebuild.\n";
    text += "#include \"config/permissions/permission_tables.h\"\n\n";
    text += "#include <span>\n#include <string_view>\n\n";
    text += "namespace kivro::config {\nnamespace {\n\n";
    text += "using namespace std::string_view_literals;\n";
    text += "using webshell::permission::Entry;\nusing webshell::permission::Grant;\n";
    text += "using webshell::permission::GrantContext;\nusing webshell::permission::Permission;\n";
    text += "using webshell::permission::PermissionSet;\n\n";
    text += out.decls + "\n" + permissions.decl + "\n" + sets.decl + "\n" + pattern_array.decl + "\n";
    text += out.grants + "\n" + allow.decl + "\n" + deny.decl + "\n";
    text += "}  // namespace\n\n";
    text += "const webshell::permission::Tables& permission_tables() {\n";
    text += "    static constexpr webshell::permission::Tables tables{\n";
    text += "        " + permissions.span + ", " + sets.span + ", " + pattern_array.span + ", " + allow.span + ", " +
            deny.span + ",\n";
    text += "    };\n    return tables;\n}\n\n}  // namespace kivro::config\n";
    return text;
}

}  // namespace

webshell::Result<std::string> resolve(const Inputs& inputs) {
    try {
        return resolve_or_refuse(inputs);
    } catch (const Refusal& refusal) {
        return webshell::error(refusal.message);
    }
}

}  // namespace kivro::permission_resolve
