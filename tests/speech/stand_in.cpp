// A recording stand-in for the programs the speech commands start. Copied or
// linked into a test's PATH under the name "spd-say" or "which", it appends
// its argument vector to the file named by KIVRO_TEST_LOG as one record (a
// single write, so concurrent runs never interleave), prints a line naming its
// first argument on standard output, and then:
//   as "which": executes the real which (KIVRO_REAL_WHICH) with the same
//               arguments, so the lookup itself is the system's;
//   otherwise:  exits 0.
// Records: "<argc>\n" then "<length>\n<bytes>\n" for every argument, argv[0]
// included; arguments may hold any byte, line breaks too. It ignores SIGTERM,
// so that a speaking run the shell ends at once (the next speak ends the one
// before) still leaves its record; it ends right after that anyway.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    std::signal(SIGTERM, SIG_IGN);
    std::string record = std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        record += std::to_string(arg.size()) + "\n" + arg + "\n";
    }
    if (const char* log = std::getenv("KIVRO_TEST_LOG")) {
        int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ssize_t written = ::write(fd, record.data(), record.size());
            (void)written;
            ::close(fd);
        }
    }
    const std::string said = std::string("stand-in output ") + (argc > 1 ? argv[1] : "") + "\n";
    ssize_t printed = ::write(STDOUT_FILENO, said.data(), said.size());
    (void)printed;

    const char* slash = std::strrchr(argv[0], '/');
    const std::string name = slash ? slash + 1 : argv[0];
    if (name == "which") {
        const char* real = std::getenv("KIVRO_REAL_WHICH");
        if (!real) return 2;
        ::execv(real, argv);
        return 126;
    }
    return 0;
}
