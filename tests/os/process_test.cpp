// Starting real programs: exit statuses, the PATH walk, the system's texts for
// start failures, output routing, executing an open file, and reaping.
#include "os/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/proc_files.h"

namespace fs = std::filesystem;
using kivro::os::Command;
using kivro::os::run_and_wait;
using kivro::os::start_detached;
using kivro::testing::read_file;
using kivro::testing::zombie_children;

namespace {

// Drives run_and_wait and start_detached with real programs and checks what reached them and what
// came back. The recorder program writes its arguments and surroundings to the file that
// KIVRO_TEST_RECORD names, and record_lines picks the values out again by key. Children inherit
// their surroundings, so tests change this process's own environment, directory or standard
// streams and put them back afterwards; two tests must not run at once in one process. A detached
// program can't be waited for, so those tests poll for a file it makes.
const std::string kRecorder = KIVRO_ARGV_RECORDER;

// A fresh directory for one test, removed with all its contents when the object goes. Declare it
// before anything that uses its files.
class TempDir {
  public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable string and
        // not a literal.
        std::string tmpl = (fs::temp_directory_path() / "kivro-os-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

// Sets an environment variable for the life of the guard.
class EnvGuard {
  public:
    EnvGuard(const char* name, const std::string& value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was unset is removed again and not left empty; the optional keeps those two
    // cases apart.
    ~EnvGuard() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The stream is a temporary, closed at the end of its statement. So the text is on file before the
// mode changes, and no open writer is left to make running a script fail as busy. Setting the mode
// last also allows files their owner may not write.
void write_file(const fs::path& path, const std::string& text, fs::perms perms) {
    std::ofstream(path) << text;
    fs::permissions(path, perms);
}

// Gives up after about 10 seconds (1000 tries of 10 ms). The recorder renames its finished file
// into place, so a record that exists is complete.
bool wait_for_file(const fs::path& path) {
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Returns the values in file order, which keeps repeated argv lines in argument order. With key
// "argv", the line "argv=a b" gives "a b", and "argv=" gives an empty string that still counts as
// an argument.
std::vector<std::string> record_lines(const fs::path& path, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
    return values;
}

TEST(RunAndWait, YieldsTheExitStatus) {
    struct Case {
        Command command;
        int status;
    };
    // Covers names found through PATH and one given as a path, and reaches 255, the largest status
    // a program can exit with.
    const std::vector<Case> cases = {
        {{"true", {}}, 0},
        {{"false", {}}, 1},
        {{"sh", {"-c", "exit 42"}}, 42},
        {{"/bin/sh", {"-c", "exit 255"}}, 255},
    };
    for (const auto& c : cases) {
        auto r = run_and_wait(c.command);
        ASSERT_TRUE(r.ok()) << c.command.program << ": " << r.error();
        EXPECT_EQ(r.value(), c.status) << c.command.program;
    }
}

TEST(RunAndWait, AKilledProgramIsAnError) {
    // The shell puts its own pid in place of $$, so it kills itself, and KILL can't be caught. An
    // ordinary exit status would hide that the program was cut short.
    auto r = run_and_wait({"sh", {"-c", "kill -KILL $$"}});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("signal 9"), std::string::npos) << r.error();
}

TEST(RunAndWait, ChildGetsArgumentsEnvironmentDirectoryAndStdin) {
    TempDir dir;
    const fs::path record = dir / "record";
    // The second line is there to show that the recorder reports only the first.
    write_file(dir / "input", "first line\nsecond\n", fs::perms::owner_read | fs::perms::owner_write);
    EnvGuard rec("KIVRO_TEST_RECORD", record.string());
    EnvGuard mark("KIVRO_TEST_MARK", "marked value");
    EnvGuard read_stdin("KIVRO_TEST_READ_STDIN", "1");

    const fs::path old_cwd = fs::current_path();
    fs::current_path(dir.path());
    // Keeps a copy of the real stdin, since the child can only be given the file by putting it in
    // this process's descriptor 0.
    int saved_stdin = ::dup(STDIN_FILENO);
    int input = ::open((dir / "input").c_str(), O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::close(input);

    // Arguments reach the program untouched: no shell splits or expands them.
    auto r = run_and_wait({kRecorder, {"a b", "", "-x", "$HOME", "*", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"}});

    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    // Everything is put back before the first assertion, because a failed ASSERT leaves the test
    // at once and later tests would inherit the changed stdin and directory.
    fs::current_path(old_cwd);

    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), 0);
    // The first value is the program as it was named. The empty argument must survive, and $HOME
    // and * must arrive as typed.
    EXPECT_EQ(record_lines(record, "argv"),
              (std::vector<std::string>{kRecorder, "a b", "", "-x", "$HOME", "*", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"}));
    // getcwd reports the path with links resolved, so the expected path is resolved too in case
    // the temporary directory lies behind a link.
    EXPECT_EQ(record_lines(record, "cwd"), std::vector<std::string>{fs::canonical(dir.path()).string()});
    EXPECT_EQ(record_lines(record, "mark"), std::vector<std::string>{"marked value"});
    EXPECT_EQ(record_lines(record, "stdin"), std::vector<std::string>{"first line"});
}

TEST(RunAndWait, SearchesPathLikeExecvp) {
    TempDir dir;
    fs::create_directories(dir / "locked");
    fs::create_directories(dir / "good");
    fs::create_directories(dir / "empty");
    const auto rx = fs::perms::owner_all;
    // Each script has its own status, so the result tells which one ran: 7 for good, 5 for
    // empty/local. A 9 would mean that the file without execute permission had been run.
    write_file(dir / "locked" / "prog", "#!/bin/sh\nexit 9\n", fs::perms::owner_read);
    write_file(dir / "good" / "prog", "#!/bin/sh\nexit 7\n", rx);
    write_file(dir / "empty" / "local", "#!/bin/sh\nexit 5\n", rx);

    struct Case {
        std::string path;
        std::string program;
        std::optional<int> status;  // else the error text
        std::string error;
    };
    const std::string d = dir.path().string();
    // With locked alone on PATH, the refusal is what gets reported, not a missing file.
    // "good/prog" has a slash, so it is taken from the current directory and not joined to a PATH
    // entry, and it isn't found.
    const std::vector<Case> cases = {
        {d + "/good", "prog", 7, ""},
        // A file found but not executable is passed over; the search goes on.
        {d + "/locked:" + d + "/good", "prog", 7, ""},
        {d + "/locked", "prog", std::nullopt, "Permission denied"},
        {d + "/empty", "prog", std::nullopt, "No such file or directory"},
        {d + "/nowhere:" + d + "/good", "prog", 7, ""},
        // A name with a slash is never looked up on PATH.
        {d + "/good", d + "/empty/local", 5, ""},
        {d + "/good", "good/prog", std::nullopt, "No such file or directory"},
        {d + "/good", "", std::nullopt, "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Replaces the whole PATH for one case. The scripts still run because they name /bin/sh in
        // full and use only the shell's built-in exit.
        EnvGuard path("PATH", c.path);
        auto r = run_and_wait({c.program, {}});
        if (c.status) {
            ASSERT_TRUE(r.ok()) << c.path << " " << c.program << ": " << r.error();
            EXPECT_EQ(r.value(), *c.status) << c.path << " " << c.program;
        } else {
            ASSERT_FALSE(r.ok()) << c.path << " " << c.program;
            EXPECT_EQ(r.error(), c.error) << c.path << " " << c.program;
        }
    }
}

TEST(StartFailures, CarryTheSystemsText) {
    TempDir dir;
    // Executable, but with no format the kernel knows. execvp would pass such a file to a shell;
    // here the start has to fail instead.
    write_file(dir / "garbage", "this is not a program\n", fs::perms::owner_all);
    write_file(dir / "plain", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(dir / "folder");

    struct Case {
        std::string program;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"kivro-no-such-program", "No such file or directory"},
        {(dir / "missing").string(), "No such file or directory"},
        {(dir / "garbage").string(), "Exec format error"},
        {(dir / "plain").string(), "Permission denied"},
        {(dir / "folder").string(), "Permission denied"},
    };
    // Both ways of starting must give the same text, so start_detached has to learn whether the
    // program could be executed before it returns.
    for (const auto& c : cases) {
        auto waited = run_and_wait({c.program, {}});
        ASSERT_FALSE(waited.ok()) << c.program;
        EXPECT_EQ(waited.error(), c.error) << c.program;
        auto detached = start_detached({c.program, {}});
        ASSERT_FALSE(detached.ok()) << c.program;
        EXPECT_EQ(detached.error(), c.error) << c.program;
    }
}

TEST(Output, NullOutputSilencesBothStreamsElseTheyAreInherited) {
    TempDir dir;
    for (bool null_output : {true, false}) {
        const fs::path captured = dir / (null_output ? "null" : "inherited");
        // Text still in the buffers would otherwise be written into the captured file and break
        // the check for empty output.
        std::fflush(stdout);
        std::fflush(stderr);
        int saved_out = ::dup(STDOUT_FILENO);
        int saved_err = ::dup(STDERR_FILENO);
        // One open file serves both streams, so they share a write position and don't overwrite
        // each other.
        int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::close(file);

        Command command{kRecorder, {}};
        command.null_output = null_output;
        auto r = run_and_wait(command);

        ::dup2(saved_out, STDOUT_FILENO);
        ::dup2(saved_err, STDERR_FILENO);
        ::close(saved_out);
        ::close(saved_err);

        // Checked only after the real streams are back, so a failure message reaches the test's
        // output and not the captured file.
        ASSERT_TRUE(r.ok()) << r.error();
        const std::string text = read_file(captured);
        if (null_output) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text.find("recorder stdout"), std::string::npos) << text;
            EXPECT_NE(text.find("recorder stderr"), std::string::npos) << text;
        }
    }
}

TEST(ExecFd, RunsTheOpenedBytesEvenAfterThePathIsReplaced) {
    TempDir dir;
    const fs::path verified = dir / "verified";
    // A copy, because the test replaces the file and the recorder itself is needed by other tests.
    fs::copy_file(kRecorder, verified);
    int fd = ::open(verified.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Someone swaps the file after it was checked and opened.
    write_file(dir / "swap", "#!/bin/sh\nexit 3\n", fs::perms::owner_all);
    // The rename points the name at a new file, while the descriptor still refers to the old one.
    // Writing into the existing file would have changed the opened bytes as well.
    fs::rename(dir / "swap", verified);

    const fs::path record = dir / "record";
    EnvGuard rec("KIVRO_TEST_RECORD", record.string());
    // With exec_fd set, the path serves only as the program's first argument, which the record
    // below confirms.
    Command command{verified.string(), {"--flag"}};
    command.exec_fd = fd;
    auto r = run_and_wait(command);
    ASSERT_TRUE(r.ok()) << r.error();
    // The swapped-in script would have given 3.
    EXPECT_EQ(r.value(), 0);
    EXPECT_EQ(record_lines(record, "argv"), (std::vector<std::string>{verified.string(), "--flag"}));

    // The old record has to go, or wait_for_file would be satisfied by the first run's file.
    fs::remove(record);
    // Uses the same descriptor a second time, so the first run must have left it open in this
    // process.
    ASSERT_TRUE(start_detached(command).ok());
    ASSERT_TRUE(wait_for_file(record));
    EXPECT_EQ(record_lines(record, "argv"), (std::vector<std::string>{verified.string(), "--flag"}));
    ::close(fd);

    // The name now leads to the swapped-in script. It is opened while still executable; permission
    // to execute is judged at the start, so the later change to read-only decides.
    int plain = ::open((dir / "verified").c_str(), O_RDONLY | O_CLOEXEC);
    fs::permissions(dir / "verified", fs::perms::owner_read);
    // No program has this name, so the expected "Permission denied" also shows that the name isn't
    // looked up when a descriptor is given.
    Command denied{"anything", {}};
    denied.exec_fd = plain;
    auto refused = run_and_wait(denied);
    ::close(plain);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Permission denied");
}

TEST(StartDetached, ReturnsAtOnceAndPassesTheArguments) {
    TempDir dir;
    const fs::path done = dir / "done";
    // With sh -c, the first argument after the script becomes $0, which is how the path gets in
    // without quoting trouble. The one-second sleep leaves time to see that the file isn't there
    // yet.
    auto r = start_detached({"sh", {"-c", "sleep 1; : > \"$0\"", done.string()}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(fs::exists(done)) << "start_detached waited for the program";
    ASSERT_TRUE(wait_for_file(done));

    const fs::path record = dir / "record";
    EnvGuard rec("KIVRO_TEST_RECORD", record.string());
    ASSERT_TRUE(start_detached({kRecorder, {"one", "two"}}).ok());
    ASSERT_TRUE(wait_for_file(record));
    EXPECT_EQ(record_lines(record, "argv"), (std::vector<std::string>{kRecorder, "one", "two"}));
}

TEST(StartDetached, LeavesNoZombiesBehind) {
    // Each round covers a detached program that ends by itself, a detached start that fails and a
    // waited start that fails. Many rounds make even an occasional unreaped child likely to show.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(start_detached({"true", {}}).ok());
        ASSERT_FALSE(start_detached({"kivro-no-such-program", {}}).ok());
        ASSERT_FALSE(run_and_wait({"kivro-no-such-program", {}}).ok());
    }
    // Give the last programs time to end, so a zombie would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(zombie_children(), 0);
}

}  // namespace
