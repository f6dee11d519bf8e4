// The path arithmetic on any text: a normalised path is its own normal form,
// has no empty, "." or inner ".." parts, keeps whether it was absolute, and
// the parts taken apart put the path back together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "webshell/core/path_commands.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace webshell::path_text;
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const std::string normal = normalize(path);

    check(!normal.empty());
    check(normalize(normal) == normal);
    check(is_absolute(normal) == is_absolute(path));
    check(normal.find("//") == std::string::npos);
    check(normal == "/" || !normal.ends_with('/'));
    check(normal.find("/./") == std::string::npos && !normal.starts_with("./") && !normal.ends_with("/."));
    // ".." may only lead a relative path, and never appears in an absolute one.
    bool past_leading_dots = is_absolute(normal);
    std::size_t start = is_absolute(normal) ? 1 : 0;
    while (start < normal.size()) {
        std::size_t end = normal.find('/', start);
        if (end == std::string::npos) end = normal.size();
        const std::string_view part = std::string_view(normal).substr(start, end - start);
        if (part != "..") past_leading_dots = true;
        else check(!past_leading_dots);
        start = end + 1;
    }

    const std::string name = basename(normal);
    const std::string parent = dirname(normal);
    check(name.find('/') == std::string::npos);
    if (!name.empty() && name != "." && name != "..") check(join({parent, name}) == normal);
    const std::string ext = extname(normal);
    check(ext.empty() || (ext.front() == '.' && name.ends_with(ext)));
    return 0;
}
