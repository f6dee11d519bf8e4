#include "webshell/core/browsing/download_naming.h"

namespace webshell {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kFallbackName = "download";

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    std::string name;
    name.reserve(suggested.size());
    for (char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        // Separators of either family and control characters turn into a
        // harmless mark, so "../x" cannot leave the folder.
        name += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    // Leading dots and spaces would hide the file or make "." and "..";
    // trailing ones are dropped as most file managers do.
    const auto first = name.find_first_not_of(". ");
    if (first == std::string::npos) return std::string(kFallbackName);
    name.erase(0, first);
    name.erase(name.find_last_not_of(". ") + 1);
    if (name.size() > kMaxNameBytes) {
        std::size_t cut = kMaxNameBytes;
        while (cut > 0 && is_continuation(name[cut])) --cut;
        name.resize(cut);
    }
    return name;
}

std::string numbered_name(std::string_view name, unsigned number) {
    const std::string mark = " (" + std::to_string(number) + ")";
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + mark;
    return std::string(name.substr(0, dot)) + mark + std::string(name.substr(dot));
}

}  // namespace webshell
