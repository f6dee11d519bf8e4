// kivro-permission-resolve OUT.cpp --permissions FILE... --sets FILE...
//                          --capabilities FILE...
// Build-time host tool: resolves the permission data under config/ into the
// shell's tables and writes them as C++. Data that does not parse, or names an
// unknown permission, fails the build with "permission data FILE: WHAT".
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "resolver.h"

namespace {

using kivro::permission_resolve::DataFile;
using kivro::permission_resolve::Inputs;

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = std::move(bytes).str();
    return true;
}

// Rewrites `path` only when its text changes, so that nothing recompiles needlessly.
bool write_if_changed(const std::string& path, const std::string& text) {
    std::string old;
    if (read_file(path, old) && old == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kivro-permission-resolve OUT.cpp --permissions FILE... --sets FILE... "
                     "--capabilities FILE...\n";
        return 2;
    }
    Inputs inputs;
    std::vector<DataFile>* into = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--permissions") {
            into = &inputs.permissions;
        } else if (arg == "--sets") {
            into = &inputs.sets;
        } else if (arg == "--capabilities") {
            into = &inputs.capabilities;
        } else if (!into) {
            std::cerr << "kivro-permission-resolve: " << arg << " follows no --permissions, --sets or --capabilities\n";
            return 2;
        } else {
            DataFile file{std::string(arg), {}};
            if (!read_file(file.path, file.text)) {
                std::cerr << "permission data " << file.path << ": file not found\n";
                return 1;
            }
            into->push_back(std::move(file));
        }
    }
    const auto tables = kivro::permission_resolve::resolve(inputs);
    if (!tables) {
        std::cerr << tables.error() << "\n";
        return 1;
    }
    if (!write_if_changed(argv[1], tables.value())) {
        std::cerr << "kivro-permission-resolve: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
