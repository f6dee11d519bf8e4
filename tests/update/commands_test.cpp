// The update commands on real files: TMPDIR points at a fresh directory, the
// installers started are real processes (a small executable and an
// "xdg-open" stand-in script on PATH). The application handle is a recording
// test double, and the signature check is a stand-in verifier: both real
// parts belong to other components.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "test_support.h"
#include "update/update_commands.h"
#include "update/update_dir.h"

namespace kivro::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kivro::signature::InstallerKind;
using testing::RecordingApp;
using testing::ScopedTmpdir;
using testing::encode_base64;
using testing::read_file;
using testing::wait_for_file;
using testing::write_file;

// Records what it was asked to verify; refuses when told to.
struct StandInVerifier {
    struct Call {
        std::string bytes;  // read from the descriptor it was given
        InstallerKind kind;
        off_t offset_after;
    };
    std::vector<Call> calls;
    std::optional<std::string> refusal;
    std::function<void()> during;  // runs while "verifying"

    InstallerVerifier get() {
        return [this](int fd, InstallerKind kind) -> webshell::Result<void> {
            std::string bytes;
            char buf[65536];
            for (off_t at = 0;;) {
                const ssize_t n = ::pread(fd, buf, sizeof buf, at);
                if (n <= 0) break;
                bytes.append(buf, static_cast<size_t>(n));
                at += n;
            }
            calls.push_back({bytes, kind, ::lseek(fd, 0, SEEK_CUR)});
            if (during) during();
            if (refusal) return webshell::error(*refusal);
            return {};
        };
    }
};

class UpdateCommands : public ::testing::Test {
  protected:
    ScopedTmpdir tmp;
    UpdateSlot slot;
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    StandInVerifier verifier;

    std::string begin_ok(std::string_view name, std::optional<uint64_t> total = std::nullopt) {
        auto r = update_begin(slot, name, total);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? r.value() : std::string();
    }
    uint64_t chunk_ok(std::string_view data) {
        auto r = update_chunk(slot, data, *app);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? r.value() : 0;
    }
    std::string chunk_error(std::string_view data) {
        auto r = update_chunk(slot, data, *app);
        return r.ok() ? "succeeded" : r.error();
    }
    webshell::Result<std::string> install() { return update_install(slot, app, verifier.get()); }
    std::string install_error() {
        auto r = install();
        return r.ok() ? "succeeded" : r.error();
    }
    // Sends `bytes` in a few pieces, with line breaks inside the text.
    void send(std::string_view bytes) {
        const std::string text = encode_base64(bytes);
        const size_t piece = (text.size() / 3 + 3) & ~size_t(3);
        for (size_t at = 0; at < text.size(); at += piece) {
            std::string part = text.substr(at, piece);
            part.insert(part.size() / 2 & ~size_t(3), "\r\n");
            chunk_ok(part);
        }
    }
    std::vector<std::string> payloads() {
        std::vector<std::string> out;
        for (const auto& e : app->events()) {
            EXPECT_EQ(e.name, "kivro://update-progress");
            out.push_back(e.payload);
        }
        return out;
    }
};

// ---- begin and chunk --------------------------------------------------------

TEST_F(UpdateCommands, BeginCreatesAnEmptyFileInAPrivateDirectory) {
    const std::string path = begin_ok("C:\\Users\\me\\Downloads\\Setup 1.2.exe", 3);
    EXPECT_EQ(path, (tmp.update_dir() / "Setup1.2.exe").string());
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(tmp.update_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(UpdateCommands, BeginCreatesMissingParents) {
    const fs::path nested = tmp.root() / "a" / "b";
    tmp.point_tmpdir_at(nested.string() + "/");
    EXPECT_EQ(begin_ok("x.deb"), (nested / "kivro-update" / "x.deb").string());
}

TEST_F(UpdateCommands, UpdateDirectoryFollowsAnAbsoluteTmpdirOnly) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"/var/tmp/me", "/var/tmp/me/kivro-update"},
        {"/var/tmp/me//", "/var/tmp/me/kivro-update"},
        {"/", "/kivro-update"},
        {"relative/dir", "/tmp/kivro-update"},
        {"", "/tmp/kivro-update"},
        {std::nullopt, "/tmp/kivro-update"},
    };
    for (const auto& [tmpdir, dir] : cases) {
        if (tmpdir) {
            tmp.point_tmpdir_at(*tmpdir);
        } else {
            ::unsetenv("TMPDIR");
        }
        EXPECT_EQ(update_dir_path(), dir) << tmpdir.value_or("(unset)");
    }
}

TEST_F(UpdateCommands, PathWithInvalidUtf8IsReturnedLossily) {
    const fs::path odd = tmp.root() / "caf\xE9";
    tmp.point_tmpdir_at(odd.string());
    const std::string path = begin_ok("a.exe");
    EXPECT_EQ(path, tmp.root().string() + "/caf\xEF\xBF\xBD/kivro-update/a.exe");
    EXPECT_TRUE(fs::exists(odd / "kivro-update" / "a.exe"));  // the real bytes on disk
    chunk_ok("QQ==");
    EXPECT_EQ(read_file(odd / "kivro-update" / "a.exe"), "A");
}

TEST_F(UpdateCommands, ChunksAppendInOrderAndReportProgress) {
    const std::string path = begin_ok("setup.exe", 3);
    EXPECT_EQ(chunk_ok("QQ=="), 1u);
    EXPECT_EQ(chunk_ok(""), 1u);  // nothing appended, still an event
    EXPECT_EQ(chunk_ok("Q k\nM="), 3u);
    EXPECT_EQ(chunk_ok("Q"), 3u);
    EXPECT_EQ(chunk_ok("RA"), 4u);  // more than announced is accepted
    EXPECT_EQ(read_file(path), "ABCD");
    EXPECT_EQ(payloads(), (std::vector<std::string>{
                              R"({"received":1,"total":3,"percent":33})",
                              R"({"received":1,"total":3,"percent":33})",
                              R"({"received":3,"total":3,"percent":100})",
                              R"({"received":3,"total":3,"percent":100})",
                              R"({"received":4,"total":3,"percent":100})",
                          }));
}

TEST_F(UpdateCommands, WithoutTotalPercentIsMinusOne) {
    begin_ok("setup.msi", std::nullopt);
    chunk_ok("QUJD");
    EXPECT_EQ(payloads(), std::vector<std::string>{R"({"received":3,"total":0,"percent":-1})"});
}

TEST_F(UpdateCommands, EmitFailureDoesNotFailTheChunk) {
    begin_ok("setup.exe");
    app->fail_emits();
    EXPECT_EQ(chunk_ok("QUJD"), 3u);
}

TEST_F(UpdateCommands, ChunkErrorsChangeNothing) {
    EXPECT_EQ(chunk_error("QQ=="), "no download in progress");
    EXPECT_EQ(chunk_error("QQ-="), "bad base64");  // decoding comes first
    const std::string path = begin_ok("setup.exe");
    chunk_ok("QQ==");
    EXPECT_EQ(chunk_error("QUJD\f"), "bad base64");
    EXPECT_EQ(read_file(path), "A");
    EXPECT_EQ(chunk_ok(""), 1u);
    EXPECT_EQ(payloads().size(), 2u);  // only successful chunks emit
}

TEST_F(UpdateCommands, NewBeginReplacesTheSession) {
    const std::string first = begin_ok("setup.exe", 10);
    chunk_ok("QUJD");
    const std::string other = begin_ok("other.exe");
    EXPECT_EQ(chunk_ok("QQ=="), 1u);  // a fresh count
    EXPECT_EQ(read_file(first), "ABC");  // the first file is left alone
    EXPECT_EQ(read_file(other), "A");

    const std::string again = begin_ok("other.exe", 5);
    EXPECT_EQ(again, other);
    EXPECT_EQ(fs::file_size(other), 0u);  // same name: emptied
    EXPECT_EQ(chunk_ok("QQ=="), 1u);
    EXPECT_EQ(payloads().back(), R"({"received":1,"total":5,"percent":20})");
}

TEST_F(UpdateCommands, FailedBeginKeepsTheEarlierSession) {
    const std::string path = begin_ok("setup.exe");
    chunk_ok("QQ==");
    for (const char* bad : {"dir/", "..", "notes.txt"}) {
        EXPECT_FALSE(update_begin(slot, bad, 1).ok()) << bad;
    }
    EXPECT_EQ(chunk_ok("QQ=="), 2u);
    EXPECT_EQ(read_file(path), "AA");
}

TEST_F(UpdateCommands, DeletedFileIsNotRecreatedByAChunk) {
    const std::string path = begin_ok("setup.exe");
    chunk_ok("QUJD");
    fs::remove(path);
    EXPECT_EQ(chunk_error("QUJD"), "No such file or directory");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(install_error(), "incomplete download");
}

TEST_F(UpdateCommands, PoisonedSlotRefusesEveryCommand) {
    const std::string path = begin_ok("setup.exe");
    try {
        auto guard = slot.lock();
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(update_begin(slot, "new.exe", 1).error(), "state poisoned");
    EXPECT_TRUE(fs::exists(tmp.update_dir() / "new.exe"));  // made before the slot is touched
    EXPECT_EQ(chunk_error("QQ=="), "state poisoned");
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(install_error(), "state poisoned");
}

// ---- the private directory --------------------------------------------------

struct Refusal {
    const char* what;
    std::function<void(const fs::path& dir, const fs::path& elsewhere)> plant;
    const char* error;
    bool needs_root;
};

TEST_F(UpdateCommands, RefusesAnUnsafeUpdateDirectoryAndWritesNothing) {
    const std::vector<Refusal> cases = {
        {"symbolic link", [](const fs::path& dir, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, dir); },
         "update directory is a symbolic link", false},
        {"dangling symbolic link", [](const fs::path& dir, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "none", dir); },
         "update directory is a symbolic link", false},
        {"regular file", [](const fs::path& dir, const fs::path&) { write_file(dir, "x"); },
         "update directory is not a directory", false},
        {"mode 0777", [](const fs::path& dir, const fs::path&) { fs::create_directory(dir); ::chmod(dir.c_str(), 0777); },
         "update directory is writable by other users", false},
        {"group-writable", [](const fs::path& dir, const fs::path&) { fs::create_directory(dir); ::chmod(dir.c_str(), 0720); },
         "update directory is writable by other users", false},
        {"another user's", [](const fs::path& dir, const fs::path&) {
             fs::create_directory(dir);
             ::chmod(dir.c_str(), 0700);
             ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);  // nobody
         },
         "update directory is not owned by the current user", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] '" << c.what << "' needs root to chown\n";
            continue;
        }
        const fs::path dir = tmp.update_dir();
        const fs::path elsewhere = tmp.root() / (std::string("elsewhere-") + std::to_string(&c - cases.data()));
        fs::create_directory(elsewhere);
        c.plant(dir, elsewhere);

        auto r = update_begin(slot, "setup.exe", 1);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
        EXPECT_TRUE(fs::is_empty(elsewhere));
        if (fs::is_directory(fs::symlink_status(dir))) {
            EXPECT_TRUE(fs::is_empty(dir));
        }
        fs::remove_all(dir);
    }
}

TEST_F(UpdateCommands, SwappedDirectoryAfterBeginCannotRedirectWrites) {
    const std::string path = begin_ok("setup.exe");
    chunk_ok("QQ==");
    // Someone replaces the directory with a link to a directory of theirs
    // holding a file of the same name.
    const fs::path theirs = tmp.root() / "theirs";
    fs::create_directory(theirs);
    write_file(theirs / "setup.exe", "mine");
    fs::rename(tmp.update_dir(), tmp.root() / "moved");
    fs::create_directory_symlink(theirs, tmp.update_dir());

    EXPECT_EQ(chunk_error("QUJD"), "update directory is a symbolic link");
    EXPECT_EQ(install_error(), "update directory is a symbolic link");
    EXPECT_EQ(read_file(theirs / "setup.exe"), "mine");
    EXPECT_TRUE(verifier.calls.empty());
}

TEST_F(UpdateCommands, LinkInPlaceOfTheInstallerIsNotFollowed) {
    const std::string path = begin_ok("setup.exe");
    const fs::path target = tmp.root() / "target";
    write_file(target, "keep");
    fs::remove(path);
    fs::create_symlink(target, path);

    EXPECT_EQ(chunk_error("QUJD"), "Too many levels of symbolic links");
    EXPECT_EQ(install_error(), "incomplete download");
    EXPECT_EQ(update_begin(slot, "setup.exe", 1).error(), "Too many levels of symbolic links");
    EXPECT_EQ(read_file(target), "keep");
}

// ---- install: checks before anything starts -----------------------------------

TEST_F(UpdateCommands, InstallChecksInOrder) {
    EXPECT_EQ(install_error(), "no download in progress");

    const std::string path = begin_ok("setup.exe", 4096);
    EXPECT_EQ(install_error(), "incomplete download");  // nothing sent: empty file

    send(std::string(4095, 'x'));
    EXPECT_EQ(install_error(), "size mismatch");  // short of the announced total

    // Truncated behind our back: the file no longer holds what was counted,
    // which is reported before the size comparison.
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    EXPECT_EQ(install_error(), "incomplete download");
    // Grown behind our back, too.
    write_file(path, std::string(5000, 'x'));
    EXPECT_EQ(install_error(), "incomplete download");
    EXPECT_TRUE(verifier.calls.empty());
    EXPECT_TRUE(app->exits().empty());
}

TEST_F(UpdateCommands, RefusedSignatureStartsNothing) {
    const fs::path record = tmp.root() / "record";
    ::setenv("KIVRO_INSTALLER_RECORD", record.c_str(), 1);
    const std::string stub = read_file(KIVRO_INSTALLER_STUB);
    begin_ok("Kivro.AppImage", stub.size());
    send(stub);
    verifier.refusal = "installer signature failed verification: not signed";

    EXPECT_EQ(install_error(), "installer signature failed verification: not signed");
    ASSERT_EQ(verifier.calls.size(), 1u);
    EXPECT_EQ(verifier.calls[0].bytes, stub);
    EXPECT_EQ(verifier.calls[0].kind, InstallerKind::AppImage);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(app->exits().empty());
}

// ---- install: the launch table, with real processes ----------------------------

class Launch : public UpdateCommands {
  protected:
    fs::path record;
    std::string saved_path;

    void SetUp() override {
        record = tmp.root() / "record";
        ::setenv("KIVRO_INSTALLER_RECORD", record.c_str(), 1);
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override {
        ::setenv("PATH", saved_path.c_str(), 1);
        ::unsetenv("KIVRO_INSTALLER_RECORD");
    }
    // Lines the started program recorded.
    std::vector<std::string> recorded_args() {
        EXPECT_TRUE(wait_for_file(record, 10s)) << "the installer did not run";
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        fs::remove(record);
        return lines;
    }
    // The exit request comes 900 ms after the reply.
    void expect_exit_after(RecordingApp::Clock::time_point replied, size_t count = 1) {
        ASSERT_TRUE(app->wait_for_exits(count, 10s));
        const auto exits = app->exits();
        EXPECT_EQ(exits[0].first, 0);
        EXPECT_GE(exits[0].second - replied, 890ms);
    }
};

TEST_F(Launch, ExeAndMsiRunThemselvesWithTheSwitches) {
    const std::string stub = read_file(KIVRO_INSTALLER_STUB);
    for (const char* name : {"Setup.EXE", "setup.msi"}) {
        SCOPED_TRACE(name);
        const std::string path = begin_ok(name, stub.size());
        send(stub);
        auto r = install();
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r.value(), path);
        EXPECT_EQ(recorded_args(), (std::vector<std::string>{"/S", "/UPDATE", "/R"}));
    }
}

TEST_F(Launch, AppImageRunsWithoutArgumentsAndTheShellExitsLater) {
    const std::string stub = read_file(KIVRO_INSTALLER_STUB);
    const std::string path = begin_ok("Kivro-1.2.AppImage");  // no total: sizes alone decide
    send(stub);
    auto r = install();
    const auto replied = RecordingApp::Clock::now();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(app->exits().empty());  // the reply comes first
    EXPECT_EQ(recorded_args(), std::vector<std::string>{});
    EXPECT_EQ(verifier.calls.at(0).bytes, stub);
    EXPECT_EQ(verifier.calls.at(0).offset_after, 0);  // verification left the offset alone
    expect_exit_after(replied);
}

TEST_F(Launch, TheVerifiedBytesAreTheOnesThatRun) {
    const std::string stub = read_file(KIVRO_INSTALLER_STUB);
    const std::string path = begin_ok("Kivro.AppImage", stub.size());
    send(stub);
    // While the check runs, the file at the path is replaced by other bytes.
    verifier.during = [&] {
        write_file(path + ".swap", "#!/bin/sh\nexit 0\n");
        fs::rename(path + ".swap", path);
    };
    auto r = install();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(recorded_args(), std::vector<std::string>{});  // the stub ran, not the swapped file
}

TEST_F(Launch, TwoInstallsStartTwice) {
    const std::string stub = read_file(KIVRO_INSTALLER_STUB);
    begin_ok("Kivro.AppImage", stub.size());
    send(stub);
    ASSERT_TRUE(install().ok());
    const auto first = RecordingApp::Clock::now();
    recorded_args();
    ASSERT_TRUE(install().ok());
    recorded_args();
    expect_exit_after(first, 2);
    EXPECT_TRUE(slot.lock().value().session().has_value());  // the session stays
}

TEST_F(Launch, PackageGoesToXdgOpenFoundOnPath) {
    const fs::path bin = tmp.root() / "bin";
    fs::create_directory(bin);
    write_file(bin / "xdg-open",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$KIVRO_INSTALLER_RECORD.part\"\n"
               "mv \"$KIVRO_INSTALLER_RECORD.part\" \"$KIVRO_INSTALLER_RECORD\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);

    const std::string path = begin_ok("kivro_1.2_amd64.deb", 3);
    chunk_ok("QUJD");
    auto r = install();
    const auto replied = RecordingApp::Clock::now();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(recorded_args(), std::vector<std::string>{path});
    EXPECT_EQ(verifier.calls.at(0).kind, InstallerKind::Deb);
    expect_exit_after(replied);
}

TEST_F(Launch, StartFailureReportsTheSystemTextAndKeepsRunning) {
    // Not a program this system can run.
    const std::string path = begin_ok("setup.exe", 4);
    chunk_ok(encode_base64(std::string("MZ\x90\x00", 4)));
    EXPECT_EQ(install_error(), "Exec format error");

    // No "xdg-open" anywhere on PATH.
    ::setenv("PATH", (tmp.root() / "empty").c_str(), 1);
    begin_ok("pkg.deb");
    chunk_ok("QUJD");
    EXPECT_EQ(install_error(), "No such file or directory");

    // A script is not started from its open descriptor: that descriptor is
    // closed on exec, so its interpreter could not read it, and the system
    // refuses. Real installers of the kinds run directly are binaries.
    begin_ok("Kivro.AppImage");
    chunk_ok(encode_base64("#!/bin/sh\nexit 0\n"));
    EXPECT_EQ(install_error(), "No such file or directory");

    std::this_thread::sleep_for(1200ms);  // longer than the exit delay
    EXPECT_TRUE(app->exits().empty());
}

}  // namespace
}  // namespace kivro::update
