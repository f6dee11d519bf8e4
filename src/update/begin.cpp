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
    WEBSHELL_TRY_LET(name, installer_name_from(filename));

    std::string fallback;
    {
        WEBSHELL_TRY_LET(guard, slot.lock());
        if (guard.installed()) return webshell::error(kAlreadyInstalled);
        if (guard.checking()) return webshell::error(kBeingChecked);
        fallback = guard.fallback_dir();
    }

    WEBSHELL_TRY_LET(dir, open_update_dir(fallback));
    remove_leftovers(dir.fd.get());

    // Always a file of its own: whatever is at the name is replaced, never
    // opened, truncated or followed.
    WEBSHELL_TRY_LET(file, create_session_file(dir.fd.get(), name.name));

    std::string path = dir.path + "/" + name.name;
    std::string reply = webshell::text::repair_utf8(path);
    const FileIdentity identity = file.identity;
    SessionEnd end = remove_at_session_end(path, std::move(file));

    WEBSHELL_TRY_LET(guard, slot.lock());  // `end` removes the new file
    if (guard.installed()) return webshell::error(kAlreadyInstalled);
    if (guard.checking()) return webshell::error(kBeingChecked);
    guard.fallback_dir() = fallback;
    // The session this replaces removes its own file as it goes.
    guard.session() = UpdateSession{std::move(path), total.value_or(0), 0, identity, std::move(end)};
    return reply;
}

}  // namespace kivro::update
