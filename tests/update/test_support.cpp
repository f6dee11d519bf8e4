/*
 * Redirects the process's temporary and runtime directories for the length of a test, and adds
 * base64, file and waiting helpers. The constructor saves both environment variables before
 * changing them, and the destructor puts them back before it deletes the directory. The
 * environment belongs to the whole process, so nested instances must end in reverse order.
 */
#include "test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace kivro::update::testing {

ScopedTmpdir::ScopedTmpdir() {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = old;
    ::unsetenv("XDG_RUNTIME_DIR");
    // temp_directory_path() reads TMPDIR, so this has to run before TMPDIR is redirected below.
    // mkdtemp then overwrites the X's in place, which is why it gets the string's own buffer.
    std::string templ = (std::filesystem::temp_directory_path() / "kivro-update-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    point_tmpdir_at(root_.string());
}

ScopedTmpdir::~ScopedTmpdir() {
    // An empty optional means the variable was not set at all, which is restored as unset rather
    // than as an empty value.
    if (saved_) {
        ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    if (saved_runtime_) {
        ::setenv("XDG_RUNTIME_DIR", saved_runtime_->c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // With an error code remove_all reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    // Some tests leave read-only or foreign-owned entries; root removes them anyway.
    std::filesystem::remove_all(root_, ignored);
}

void ScopedTmpdir::point_tmpdir_at(const std::string& dir) { ::setenv("TMPDIR", dir.c_str(), 1); }

void ScopedTmpdir::point_runtime_dir_at(const std::string& dir) { ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1); }

// Built from root_, so it does not follow a later point_tmpdir_at(). For user id 1000 it is
// root()/kivro-update-1000.
std::filesystem::path ScopedTmpdir::update_dir() const {
    return root_ / ("kivro-update-" + std::to_string(::geteuid()));
}

std::string encode_base64(std::string_view bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The uint8_t casts stop bytes from 0x80 up being sign-extended where char is signed.
        // "Man" packs to 0x4D616E, splits into 19, 22, 5, 46 and gives "TWFu".
        const uint32_t w = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint32_t(uint8_t(bytes[i + 2]));
        out += alphabet[w >> 18];
        out += alphabet[(w >> 12) & 63];
        out += alphabet[(w >> 6) & 63];
        out += alphabet[w & 63];
    }
    // One byte left fills two letters and two pads: "M" gives "TQ==".
    if (bytes.size() - i == 1) {
        const uint32_t w = uint32_t(uint8_t(bytes[i])) << 16;
        out += alphabet[w >> 18];
        out += alphabet[(w >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        // Two bytes left fill three letters and one pad: "Ma" gives "TWE=".
        const uint32_t w = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
        out += alphabet[w >> 18];
        out += alphabet[(w >> 12) & 63];
        out += alphabet[(w >> 6) & 63];
        out += '=';
    }
    return out;
}

// A file that cannot be opened reads as an empty string; nothing is thrown.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Existence is checked before the clock, so a file already there counts even with a zero
    // limit. It says nothing of whether the writer has finished.
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace kivro::update::testing
