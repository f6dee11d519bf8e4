// kivro-installer-check FILE [--publisher DIR]
//
// Checks an installer exactly as the shell does before starting it: against
// the publisher setting built into this program, or against the publisher
// directory DIR. Prints the kind, the verdict and the reason; exits 0 only for
// a valid installer, 1 for a refused one and 2 for a usage error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "update/signature/installer_kind.h"
#include "update/signature/publisher.h"
#include "update/signature/verify.h"

namespace {

constexpr int kValid = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

int usage(std::string_view problem) {
    std::cerr << "kivro-installer-check: " << problem << "\n"
              << "usage: kivro-installer-check FILE [--publisher DIR]\n"
              << "  FILE ends with .exe, .msi, .appimage or .deb (any letter case)\n"
              << "  --publisher DIR  check against the publisher directory DIR instead of the built-in setting\n";
    return kUsage;
}

// Closes the descriptor on every path.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace kivro::signature;
    std::optional<std::string> file;
    std::optional<std::string> publisher_dir;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--publisher") {
            if (i + 1 >= argc) return usage("--publisher needs a directory");
            if (publisher_dir) return usage("--publisher given twice");
            publisher_dir = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            usage("checks an installer's code signature");
            return kUsage;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option " + std::string(arg));
        } else {
            if (file) return usage("only one FILE may be given");
            file = std::string(arg);
        }
    }
    if (!file) return usage("no FILE given");
    auto kind = installer_kind_from_name(*file);
    if (!kind) return usage("cannot tell the installer kind of " + *file + " from its name");

    PublisherSetting loaded;
    if (publisher_dir) {
        auto setting = load_publisher_dir(*publisher_dir);
        if (!setting) return usage(setting.error());
        loaded = std::move(setting).value();
    }
    const PublisherSetting& publisher = publisher_dir ? loaded : builtin_publisher();

    Fd fd(open(file->c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return usage("cannot open " + *file + ": " + std::strerror(errno));

    // The OpenPGP library prints internal diagnostics to standard error that
    // no reader of this tool needs; the reason line below says what failed.
    if (int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC); null_fd >= 0) {
        dup2(null_fd, STDERR_FILENO);
        close(null_fd);
    }
    auto verdict = verify_installer(fd.get(), *kind, publisher);
    std::cout << "kind: " << installer_kind_name(*kind) << "\n"
              << "verdict: " << (verdict ? "valid" : "refused") << "\n"
              << "reason: " << (verdict ? "signed by the configured publisher" : verdict.error()) << "\n";
    return verdict ? kValid : kRefused;
}
