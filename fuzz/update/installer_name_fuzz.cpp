// Checks the installer-name rules against a second, plainer reading of them,
// and that no accepted name could leave the update directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/installer_name.h"
#include "webshell/core/text/utf8.h"

namespace {

using kivro::update::InstallerKind;

struct Expected {
    bool ok;
    std::string name_or_error;
    InstallerKind kind = InstallerKind::Exe;
};

Expected reference(std::string_view filename) {
    size_t start = 0;
    for (size_t i = 0; i < filename.size(); ++i) {
        if (filename[i] == '/' || filename[i] == '\\') start = i + 1;
    }
    std::string name;
    for (size_t i = start; i < filename.size(); ++i) {
        const char c = filename[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || digit || c == '-' || c == '.' || c == '_') name += c;
    }
    while (!name.empty() && name.front() == '.') name.erase(name.begin());
    while (!name.empty() && name.back() == '.') name.pop_back();
    if (name.empty() || name.size() > 128) return {false, "bad installer name"};
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    const auto ends = [&](std::string_view end) {
        return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
    };
    if (ends(".exe")) return {true, name, InstallerKind::Exe};
    if (ends(".msi")) return {true, name, InstallerKind::Msi};
    if (ends(".appimage")) return {true, name, InstallerKind::AppImage};
    if (ends(".deb")) return {true, name, InstallerKind::Deb};
    return {false, "unsupported installer kind"};
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view filename(reinterpret_cast<const char*>(data), size);
    const auto got = kivro::update::installer_name_from(filename);
    const Expected want = reference(filename);
    if (got.ok() != want.ok) std::abort();
    if (got.ok()) {
        const auto& name = got.value().name;
        if (name != want.name_or_error || got.value().kind != want.kind) std::abort();
        if (name.find('/') != std::string::npos || name == "." || name == "..") std::abort();
        if (kivro::signature::installer_kind_from_name(name) != want.kind) std::abort();
    } else if (got.error() != want.name_or_error) {
        std::abort();
    }

    // Paths go back to the page as text: always valid UTF-8, unchanged when
    // they already were, and stable.
    const std::string text = webshell::text::repair_utf8(filename);
    if (!valid_utf8(text)) std::abort();
    if (valid_utf8(filename) && text != filename) std::abort();
    if (webshell::text::repair_utf8(text) != text) std::abort();
    return 0;
}
