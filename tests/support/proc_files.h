// Reading files under /proc from tests: plain reads, because entries vanish
// while being read and a stream would throw for that.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace kivro::testing {

// The whole file, or what could be read of it; empty when it cannot be opened.
inline std::string read_file(const std::filesystem::path& path) {
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// Children of this process that have ended and were never reaped.
inline int zombie_children() {
    const std::string me = std::to_string(::getpid());
    int zombies = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_file(entry.path() / "stat");
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me && state == "Z") ++zombies;
    }
    return zombies;
}

}  // namespace kivro::testing
