// The update commands on real files: TMPDIR points at a fresh directory, the
// installers started are real processes (a small executable and an
// "xdg-open" stand-in script on PATH). The application handle is a recording
// test double, and the signature check is a stand-in verifier: both real
// parts belong to other components.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

// The usual update directory's name in the temporary directory.
std::string per_user_name() { return "kivro-update-" + std::to_string(::geteuid()); }

// The names in a directory, sorted.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
    EXPECT_EQ(begin_ok("x.deb"), (nested / per_user_name() / "x.deb").string());
}

TEST_F(UpdateCommands, UpdateDirectoryIsInTheRuntimeDirectoryElseAPerUserNameInTmpdir) {
    const fs::path runtime = tmp.root() / "runtime";
    fs::create_directory(runtime);
    const std::string per_user = "/" + per_user_name();
    // (XDG_RUNTIME_DIR, TMPDIR, update directory)
    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, std::string>> cases = {
        {std::nullopt, "/var/tmp/me", "/var/tmp/me" + per_user},
        {std::nullopt, "/var/tmp/me//", "/var/tmp/me" + per_user},
        {std::nullopt, "/", per_user},
        {std::nullopt, "relative/dir", "/tmp" + per_user},
        {std::nullopt, "", "/tmp" + per_user},
        {std::nullopt, std::nullopt, "/tmp" + per_user},
        {runtime.string(), "/var/tmp/me", runtime.string() + "/kivro-update"},
        {runtime.string() + "/", std::nullopt, runtime.string() + "/kivro-update"},
        {"relative", "/var/tmp/me", "/var/tmp/me" + per_user},
        {(tmp.root() / "missing").string(), "/var/tmp/me", "/var/tmp/me" + per_user},
    };
    for (const auto& [runtime_dir, tmpdir, dir] : cases) {
        if (runtime_dir) {
            tmp.point_runtime_dir_at(*runtime_dir);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        if (tmpdir) {
            tmp.point_tmpdir_at(*tmpdir);
        } else {
            ::unsetenv("TMPDIR");
        }
        EXPECT_EQ(update_dir_path(), dir) << runtime_dir.value_or("(unset)") << " " << tmpdir.value_or("(unset)");
    }
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(UpdateCommands, PathWithInvalidUtf8IsReturnedLossily) {
    const fs::path odd = tmp.root() / "caf\xE9";
    tmp.point_tmpdir_at(odd.string());
    const std::string path = begin_ok("a.exe");
    EXPECT_EQ(path, tmp.root().string() + "/caf\xEF\xBF\xBD/" + per_user_name() + "/a.exe");
    EXPECT_TRUE(fs::exists(odd / per_user_name() / "a.exe"));  // the real bytes on disk
    chunk_ok("QQ==");
    EXPECT_EQ(read_file(odd / per_user_name() / "a.exe"), "A");
}

TEST_F(UpdateCommands, ChunksAppendInOrderAndReportProgress) {
    const std::string path = begin_ok("setup.exe", 3);
    EXPECT_EQ(chunk_ok("QQ=="), 1u);
    EXPECT_EQ(chunk_ok(""), 1u);  // nothing appended, still an event
    EXPECT_EQ(chunk_ok("Q k\nM="), 3u);
    EXPECT_EQ(chunk_ok("Q"), 3u);
    EXPECT_EQ(read_file(path), "ABC");
    EXPECT_EQ(payloads(), (std::vector<std::string>{
                              R"({"received":1,"total":3,"percent":33})",
                              R"({"received":1,"total":3,"percent":33})",
                              R"({"received":3,"total":3,"percent":100})",
                              R"({"received":3,"total":3,"percent":100})",
                          }));
}

TEST_F(UpdateCommands, NothingIsWrittenPastTheAnnouncedTotal) {
    const std::string path = begin_ok("setup.exe", 3);
    EXPECT_EQ(chunk_ok("QUI="), 2u);
    EXPECT_EQ(chunk_error("Q0RF"), "chunk exceeds total");  // 2 + 3 > 3
    EXPECT_EQ(read_file(path), "AB");
    EXPECT_EQ(chunk_ok("Qw=="), 3u);  // exactly up to the total is fine
    EXPECT_EQ(chunk_error("RA=="), "chunk exceeds total");
    EXPECT_EQ(chunk_ok(""), 3u);
    EXPECT_EQ(read_file(path), "ABC");
    EXPECT_EQ(payloads().size(), 3u);  // none for a refused chunk

    begin_ok("open.exe");  // no total: no limit
    send(std::string(5000, 'x'));
    EXPECT_EQ(slot.lock().value().session()->received, 5000u);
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
    EXPECT_FALSE(fs::exists(first));  // the replaced session's file goes with it
    EXPECT_EQ(read_file(other), "A");

    const std::string again = begin_ok("other.exe", 5);
    EXPECT_EQ(again, other);
    EXPECT_EQ(fs::file_size(other), 0u);  // same name: a new, empty file
    EXPECT_EQ(entries(tmp.update_dir()), std::vector<std::string>{"other.exe"});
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
    EXPECT_FALSE(fs::exists(tmp.update_dir() / "new.exe"));  // refused before anything is made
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

TEST_F(UpdateCommands, ATakenUpdateDirectoryGivesWayToAFreshPrivateOne) {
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
        UpdateSlot fresh_slot;  // a shell that has not looked for its directory yet
        const fs::path dir = tmp.update_dir();
        const fs::path elsewhere = tmp.root() / (std::string("elsewhere-") + std::to_string(&c - cases.data()));
        fs::create_directory(elsewhere);
        c.plant(dir, elsewhere);
        // The usual spot is refused for what it is ...
        EXPECT_EQ(open_private_dir(dir.string()).error(), c.error);

        // ... and the update goes to a directory of its own beside it.
        auto r = update_begin(fresh_slot, "setup.exe", 1);
        ASSERT_TRUE(r.ok()) << r.error();
        const fs::path used = fs::path(r.value()).parent_path();
        EXPECT_EQ(used.parent_path(), tmp.root());
        EXPECT_EQ(used.filename().string().rfind(per_user_name() + "-", 0), 0u) << used;
        struct stat st {};
        ASSERT_EQ(::lstat(used.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(update_chunk(fresh_slot, "QQ==", *app).value(), 1u);
        EXPECT_EQ(read_file(r.value()), "A");
        // The same shell keeps to it.
        EXPECT_EQ(fs::path(update_begin(fresh_slot, "other.exe", 1).value()).parent_path(), used);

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
    EXPECT_EQ(read_file(target), "keep");
}

TEST_F(UpdateCommands, ChunksGoOnlyIntoTheFileBeginMade) {
    const std::string path = begin_ok("setup.exe");
    chunk_ok("QQ==");
    write_file(path + ".other", "theirs");
    fs::rename(path + ".other", path);
    EXPECT_EQ(chunk_error("QUJD"), "installer file was replaced");
    EXPECT_EQ(read_file(path), "theirs");
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(chunk_error("QUJD"), "No such device or address");  // a pipe without a reader, never waited on
    EXPECT_EQ(install_error(), "incomplete download");
}

TEST_F(UpdateCommands, BeginNeverOpensWhatIsPlantedAtTheName) {
    const fs::path target = tmp.root() / "target";
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> plants = {
        {"symbolic link", [&](const fs::path& at) { fs::create_symlink(target, at); }},
        {"hard link", [&](const fs::path& at) { fs::create_hard_link(target, at); }},
        {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    };
    begin_ok("first.exe");  // makes the directory
    for (const auto& [what, plant] : plants) {
        SCOPED_TRACE(what);
        write_file(target, "keep");
        const fs::path at = tmp.update_dir() / "setup.exe";
        plant(at);
        const std::string path = begin_ok("setup.exe", 3);  // a pipe would block an open here
        EXPECT_EQ(path, at.string());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
        EXPECT_EQ(fs::hard_link_count(at), 1u);
        EXPECT_EQ(chunk_ok("QUJD"), 3u);
        EXPECT_EQ(read_file(at), "ABC");
        EXPECT_EQ(read_file(target), "keep");
        fs::remove(at);
    }
    // A directory at the name is left alone, and so is the session.
    const std::string path = begin_ok("kept.exe");
    fs::create_directory(tmp.update_dir() / "dir.exe");
    EXPECT_EQ(update_begin(slot, "dir.exe", 1).error(), "Is a directory");
    EXPECT_EQ(chunk_ok("QQ=="), 1u);
    EXPECT_EQ(entries(tmp.update_dir()), (std::vector<std::string>{"dir.exe", "kept.exe"}));
}

TEST_F(UpdateCommands, AFailedWriteIsCutBackSoTheSameChunkCanBeSentAgain) {
    // A file-size limit makes the write fail part-way, as a full disk does.
    const std::string path = begin_ok("setup.exe", 6000);
    send(std::string(1000, 'a'));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 3000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string piece = encode_base64(std::string(5000, 'b'));
    EXPECT_EQ(chunk_error(piece), "File too large");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(fs::file_size(path), 1000u);  // as before the chunk
    EXPECT_EQ(chunk_ok(piece), 6000u);
    EXPECT_EQ(read_file(path), std::string(1000, 'a') + std::string(5000, 'b'));
    EXPECT_EQ(install_error(), "Exec format error");  // past the size checks: not a program, though
}

TEST_F(UpdateCommands, BeginRemovesWhatACrashedShellLeftButNotALiveSession) {
    const fs::path dir = tmp.update_dir();
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0700);
    write_file(dir / "half.AppImage", "left by a shell that was killed");
    write_file(dir / ".new-abc", "");
    fs::create_directory(dir / "installer-kept");
    write_file(dir / "installer-kept" / "done.deb", "handed off");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    // Another shell's session, still being written.
    UpdateSlot other;
    ASSERT_TRUE(update_begin(other, "theirs.exe", 0).ok());
    ASSERT_TRUE(update_chunk(other, "QQ==", *app).ok());

    begin_ok("mine.exe");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"installer-kept", "mine.exe", "pipe", "theirs.exe"}));
    EXPECT_EQ(read_file(dir / "installer-kept" / "done.deb"), "handed off");
}

TEST_F(UpdateCommands, AnUnverifiedFileGoesWithItsShell) {
    std::string path;
    {
        UpdateSlot shell;
        path = update_begin(shell, "setup.exe", 0).value();
        ASSERT_TRUE(update_chunk(shell, "QUJD", *app).ok());
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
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
    // The installer's new place: its own directory in the update directory,
    // read-only, holding exactly `bytes`; the session's name is empty.
    void expect_handed_off(const std::string& session_path, const std::string& place, std::string_view bytes,
                           unsigned mode) {
        const fs::path moved(place);
        EXPECT_EQ(moved.filename(), fs::path(session_path).filename());
        EXPECT_EQ(moved.parent_path().parent_path(), tmp.update_dir());
        EXPECT_EQ(moved.parent_path().filename().string().rfind("installer-", 0), 0u) << place;
        struct stat st {};
        ASSERT_EQ(::lstat(place.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        ASSERT_EQ(::lstat(moved.parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(read_file(place), bytes);
        EXPECT_FALSE(fs::exists(fs::symlink_status(session_path)));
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
        UpdateSlot shell;  // one install per shell
        const std::string path = update_begin(shell, name, stub.size()).value();
        for (size_t at = 0; at < stub.size(); at += 30000) {
            ASSERT_TRUE(update_chunk(shell, encode_base64(std::string_view(stub).substr(at, 30000)), *app).ok());
        }
        auto r = update_install(shell, app, verifier.get());
        ASSERT_TRUE(r.ok()) << r.error();
        expect_handed_off(path, r.value(), stub, 0500);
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
    expect_handed_off(path, r.value(), stub, 0500);
    EXPECT_EQ(recorded_args(), std::vector<std::string>{});
    EXPECT_EQ(verifier.calls.at(0).bytes, stub);
    EXPECT_EQ(verifier.calls.at(0).offset_after, 0);  // verification left the offset alone
    expect_exit_after(replied);
}

TEST_F(Launch, AFileSwappedInDuringTheCheckIsNeverStarted) {
    const std::string stub = read_file(KIVRO_INSTALLER_STUB);
    const std::string path = begin_ok("Kivro.AppImage", stub.size());
    send(stub);
    // While the check runs, the file at the path is replaced by other bytes.
    verifier.during = [&] {
        write_file(path + ".swap", "#!/bin/sh\nexit 0\n");
        fs::rename(path + ".swap", path);
    };
    EXPECT_EQ(install_error(), "incomplete download");
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(app->exits().empty());
    EXPECT_EQ(entries(tmp.update_dir()), std::vector<std::string>{});
}

// The check runs off the loop, so the page's other update commands may come
// meanwhile: each is refused, and the session is theirs again afterwards.
TEST_F(UpdateCommands, WhileTheInstallerIsCheckedNoOtherUpdateCommandTouchesTheSession) {
    begin_ok("setup.exe", 8);
    send("12345678");
    std::vector<std::string> meanwhile;
    verifier.refusal = "installer signature failed verification: not signed";
    verifier.during = [&] {
        auto began = update_begin(slot, "other.exe", std::nullopt);
        meanwhile.push_back(began.ok() ? "begun" : began.error());
        meanwhile.push_back(chunk_error(encode_base64("x")));
        meanwhile.push_back(install_error());
    };
    EXPECT_EQ(install_error(), "installer signature failed verification: not signed");
    EXPECT_EQ(meanwhile, std::vector<std::string>(3, kBeingChecked));
    ASSERT_EQ(verifier.calls.size(), 1u);  // the inner install checked nothing
    EXPECT_EQ(verifier.calls[0].bytes, "12345678");
    verifier.during = nullptr;
    EXPECT_EQ(chunk_error(encode_base64("x")), kPastTotal);  // the session's own rules again
}

TEST_F(Launch, AfterAnInstallEveryUpdateCommandIsRefused) {
    const std::string stub = read_file(KIVRO_INSTALLER_STUB);
    const std::string path = begin_ok("Kivro.AppImage", stub.size());
    send(stub);
    auto r = install();
    ASSERT_TRUE(r.ok()) << r.error();
    const auto first = RecordingApp::Clock::now();
    recorded_args();
    EXPECT_EQ(install_error(), "update already installed");
    EXPECT_EQ(chunk_error("QUJD"), "update already installed");
    EXPECT_EQ(update_begin(slot, "Kivro.AppImage", 3).error(), "update already installed");
    EXPECT_EQ(update_begin(slot, "other.deb", 3).error(), "update already installed");
    EXPECT_EQ(chunk_error("QQ-="), "bad base64");  // decoding still comes first
    EXPECT_EQ(verifier.calls.size(), 1u);
    EXPECT_EQ(read_file(r.value()), stub);
    EXPECT_FALSE(fs::exists(path));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(record)) << "started a second time";
    expect_exit_after(first, 1);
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
    expect_handed_off(path, r.value(), "ABC", 0400);
    EXPECT_EQ(recorded_args(), std::vector<std::string>{r.value()});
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

    // Each failed start ended its session and left nothing behind.
    EXPECT_EQ(install_error(), "no download in progress");
    EXPECT_EQ(chunk_error("QUJD"), "no download in progress");
    EXPECT_TRUE(fs::is_empty(tmp.update_dir()));

    std::this_thread::sleep_for(1200ms);  // longer than the exit delay
    EXPECT_TRUE(app->exits().empty());
}

}  // namespace
}  // namespace kivro::update
