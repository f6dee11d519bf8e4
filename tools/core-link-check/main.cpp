// Links the platform-neutral core into one executable. Its libraries are
// linked whole by the build, so main() only has to exercise the shared types;
// running it prints one line and exits with status 0.
#include "webshell/core/result.h"

#include <cstdio>
#include <string>

namespace {

webshell::Result<std::string> greet(bool ok) {
  if (!ok) return webshell::error("not linked");
  return std::string("kivro core linked");
}

}  // namespace

int main() {
  const auto result = greet(true);
  std::puts(result.ok() ? result.value().c_str() : result.error().c_str());
  return result.ok() ? 0 : 1;
}
