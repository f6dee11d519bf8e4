// Paths of the test-time fixtures and small process helpers for the tests.
#pragma once

#include <string>
#include <vector>

namespace kivro::signature::test {

// OUTDIR of make-signature-fixtures.sh, and its parts.
std::string fixtures_dir();
std::string fixture_file(const std::string& name);  // files/<name>
std::string publisher_dir();
std::string other_publisher_dir();
std::string keys_dir();
// A value from openpgp-keys/keys.env, e.g. "FPR_A".
std::string key_value(const std::string& name);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

struct ProgramResult {
    int exit_code = -1;  // -1 when killed by a signal
    std::string out;
    std::string err;
};
// Runs `argv` (argv[0] a path) without a shell and collects its output.
ProgramResult run_program(const std::vector<std::string>& argv);

// Open descriptors of this process.
int open_fd_count();

}  // namespace kivro::signature::test
