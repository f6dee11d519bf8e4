/*
 * Writes the whole line in one fwrite and flushes it before abort, which runs no destructors and
 * need not flush streams.
 */
#include "webshell/core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace webshell {

void fatal(std::string_view message) {
    const std::string line = std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

void fatal(std::string_view message, std::string_view description) {
    fatal(std::string(message) + ": " + std::string(description));
}

}  // namespace webshell
