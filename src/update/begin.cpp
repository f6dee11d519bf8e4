#include <cerrno>

#include "update/installer_name.h"
#include "update/session_file.h"
#include "update/update_commands.h"
#include "update/update_dir.h"
#include "webshell/core/text/utf8.h"

namespace kivro::update {
namespace {

// The usual update directory, or the fresh one this shell made when the
// usual one was taken; a fresh one is made (and remembered) when needed.
webshell::Result<OpenDir> open_update_dir(std::string& fallback) {
    if (!fallback.empty()) {
        if (auto fd = open_private_dir(fallback)) return OpenDir{fallback, std::move(fd).value()};
    }
    std::string usual = update_dir_path();
    auto fd = create_private_dir(usual);
    if (fd) return OpenDir{std::move(usual), std::move(fd).value()};
    // Taken by someone else (or not usable at all): a directory of our own
    // beside it, rather than no updates. Its failure says less than the
    // first one did.
    auto fresh = make_fallback_dir();
    if (!fresh) return std::move(fd).take_error();
    fallback = fresh.value().path;
    return fresh;
}

}  // namespace

webshell::Result<std::string> update_begin(UpdateSlot& slot, std::string_view filename,
                                           std::optional<uint64_t> total) {
    auto name = installer_name_from(filename);
    if (!name) return std::move(name).take_error();

    std::string fallback;
    {
        auto guard = slot.lock();
        if (!guard) return std::move(guard).take_error();
        if (guard.value().installed()) return webshell::error(kAlreadyInstalled);
        fallback = guard.value().fallback_dir();
    }

    auto dir = open_update_dir(fallback);
    if (!dir) return std::move(dir).take_error();
    remove_leftovers(dir.value().fd.get());

    // Always a file of its own: whatever is at the name is replaced, never
    // opened, truncated or followed.
    auto file = create_session_file(dir.value().fd.get(), name.value().name);
    if (!file) return std::move(file).take_error();

    std::string path = dir.value().path + "/" + name.value().name;
    std::string reply = webshell::text::repair_utf8(path);
    const FileIdentity identity = file.value().identity;
    SessionEnd end = remove_at_session_end(path, std::move(file).value());

    auto guard = slot.lock();
    if (!guard) return std::move(guard).take_error();  // `end` removes the new file
    if (guard.value().installed()) return webshell::error(kAlreadyInstalled);
    guard.value().fallback_dir() = fallback;
    // The session this replaces removes its own file as it goes.
    guard.value().session() = UpdateSession{std::move(path), total.value_or(0), 0, identity, std::move(end)};
    return reply;
}

}  // namespace kivro::update
