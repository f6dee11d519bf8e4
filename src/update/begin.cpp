#include <fcntl.h>

#include <cerrno>

#include "update/installer_name.h"
#include "update/lossy_utf8.h"
#include "update/update_commands.h"
#include "update/update_dir.h"

namespace kivro::update {

webshell::Result<std::string> update_begin(UpdateSlot& slot, std::string_view filename,
                                           std::optional<uint64_t> total) {
    auto name = installer_name_from(filename);
    if (!name) return std::move(name).take_error();

    const std::string dir_path = update_dir_path();
    auto dir = create_private_dir(dir_path);
    if (!dir) return std::move(dir).take_error();

    // Created empty, or emptied when a file of that name is already there;
    // never through a link planted under that name.
    UniqueFd file(::openat(dir.value().get(), name.value().name.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return webshell::error(system_error_text(errno));
    if (!file.close()) return webshell::error(system_error_text(errno));

    std::string path = dir_path + "/" + name.value().name;
    std::string reply = lossy_utf8(path);

    auto guard = slot.lock();
    if (!guard) return std::move(guard).take_error();
    guard.value().session() = UpdateSession{std::move(path), total.value_or(0), 0};
    return reply;
}

}  // namespace kivro::update
