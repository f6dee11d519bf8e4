// A temporary program folder put first on PATH, holding recording stand-ins
// for "spd-say" and "which", and the reading of what they recorded. A program
// is hidden by replacing PATH with a folder of links to every program on the
// original PATH except the hidden ones.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/proc_files.h"

namespace kivro::speech::testing {

namespace fs = std::filesystem;
using Record = std::vector<std::string>;

using kivro::testing::read_file;
using kivro::testing::zombie_children;

class StandIns {
  public:
    StandIns() {
        std::string tmpl = (fs::temp_directory_path() / "kivro-speech-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(bin());
        fs::create_directories(hidden_bin());
        original_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        ::setenv("KIVRO_TEST_LOG", log().c_str(), 1);
        ::setenv("KIVRO_REAL_WHICH", find_on(original_path_, "which").c_str(), 1);
        install("spd-say");
        install("which");
        use_path({});
    }
    ~StandIns() {
        ::setenv("PATH", original_path_.c_str(), 1);
        ::unsetenv("KIVRO_TEST_LOG");
        fs::remove_all(root_);
    }

    fs::path bin() const { return root_ / "bin"; }
    fs::path hidden_bin() const { return root_ / "others"; }
    fs::path log() const { return root_ / "calls.log"; }

    // Puts a stand-in (or, with `content`, a file of that text) into bin().
    void install(const std::string& name, const std::optional<std::string>& content = std::nullopt) {
        fs::remove(bin() / name);
        if (content) {
            std::ofstream(bin() / name) << *content;
            fs::permissions(bin() / name, fs::perms::owner_all);
        } else {
            fs::copy_file(KIVRO_STAND_IN, bin() / name);
        }
    }
    void remove(const std::string& name) { fs::remove(bin() / name); }

    // PATH = bin() followed by the original PATH, or with `hidden` names, by a
    // folder of links to every other program on it.
    void use_path(const std::set<std::string>& hidden) {
        if (hidden.empty()) {
            ::setenv("PATH", (bin().string() + ":" + original_path_).c_str(), 1);
            return;
        }
        fs::remove_all(hidden_bin());
        fs::create_directories(hidden_bin());
        std::istringstream dirs(original_path_);
        for (std::string dir; std::getline(dirs, dir, ':');) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
                const std::string name = entry.path().filename().string();
                if (hidden.count(name) || fs::exists(fs::symlink_status(hidden_bin() / name))) continue;
                if (::access(entry.path().c_str(), X_OK) != 0 || fs::is_directory(entry.path())) continue;
                fs::create_symlink(entry.path(), hidden_bin() / name);
            }
        }
        ::setenv("PATH", (bin().string() + ":" + hidden_bin().string()).c_str(), 1);
    }

    void clear_log() { fs::remove(log()); }

    std::vector<Record> records() const {
        std::ifstream in(log(), std::ios::binary);
        std::vector<Record> out;
        std::size_t argc;
        while (in >> argc) {
            in.get();
            Record r;
            for (std::size_t i = 0; i < argc; ++i) {
                std::size_t len;
                in >> len;
                in.get();
                std::string arg(len, '\0');
                in.read(arg.data(), static_cast<std::streamsize>(len));
                in.get();
                r.push_back(arg);
            }
            out.push_back(r);
        }
        return out;
    }

    // Waits until at least `count` records are in (detached runs write theirs
    // a moment after the call returned), then a little longer so that an
    // unexpected extra record would show as well.
    std::vector<Record> await_records(std::size_t count, int timeout_ms = 10000) const {
        for (int waited = 0; records().size() < count && waited < timeout_ms; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return records();
    }

  private:
    static std::string find_on(const std::string& path, const std::string& name) {
        std::istringstream dirs(path);
        for (std::string dir; std::getline(dirs, dir, ':');)
            if (::access((fs::path(dir) / name).c_str(), X_OK) == 0) return (fs::path(dir) / name).string();
        return "/usr/bin/" + name;
    }

    fs::path root_;
    std::string original_path_;
};

}  // namespace kivro::speech::testing
