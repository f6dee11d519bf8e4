/*
 * Reads the ar container of a Debian package and reports where its signed members and origin
 * signature lie. read_members walks the headers and yields names with byte ranges, without loading
 * the bodies; parse_deb_layout then enforces the order, the names and the format version. A layout
 * that departs from the expected one is refused, so the verifier gets one unambiguous set of
 * ranges.
 */
#include "update/signature/deb_layout.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::signature {
namespace {

constexpr std::string_view kArMagic = "!<arch>\n";
constexpr size_t kHeaderSize = 60;
// Bounds the header walk and the member list however large the file is.
constexpr uint64_t kMaxMembers = 16;

struct Member {
    std::string name;
    ByteRange body;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal field: digits, then only spaces up to the field's end.
bool parse_decimal(std::string_view field, uint64_t& value) {
    size_t i = 0;
    value = 0;
    while (i < field.size() && is_digit(field[i])) {
        // Leaves room for value * 10 + 9, so neither the multiplication nor the addition can wrap.
        if (value > (UINT64_MAX - 9) / 10) return false;
        value = value * 10 + static_cast<uint64_t>(field[i] - '0');
        ++i;
    }
    if (i == 0) return false;
    for (; i < field.size(); ++i)
        if (field[i] != ' ') return false;
    return true;
}

// Member names are space-padded, in the GNU form with an optional final "/".
// Anything else (long-name tables, embedded spaces) is refused.
bool parse_name(std::string_view field, std::string& name) {
    size_t end = field.find_last_not_of(' ');
    if (end == std::string_view::npos) return false;
    std::string_view n = field.substr(0, end + 1);
    // Only one slash is dropped: "_gpgorigin/" becomes "_gpgorigin", while "//" still holds a
    // slash and fails in the loop. A lone "/" ends up empty and is refused as well.
    if (n.back() == '/') n.remove_suffix(1);
    if (n.empty()) return false;
    for (char c : n)
        if (c <= ' ' || c > '~' || c == '/') return false;
    name.assign(n);
    return true;
}

// The remainder must equal an ending exactly: "control.tar.gz" leaves ".gz" and passes,
// "control.tar.gz.1" does not. The empty ending admits the uncompressed archive.
bool one_of(std::string_view name, std::string_view stem, std::initializer_list<std::string_view> endings) {
    if (name.substr(0, stem.size()) != stem) return false;
    std::string_view rest = name.substr(stem.size());
    for (auto e : endings)
        if (rest == e) return true;
    return false;
}

webshell::Result<std::vector<Member>> read_members(const ByteSource& file) {
    std::array<char, kArMagic.size()> magic{};
    if (file.size() < magic.size() || !file.read(0, magic.data(), magic.size()) ||
        std::string_view(magic.data(), magic.size()) != kArMagic)
        return webshell::error("not a debian package");

    std::vector<Member> members;
    uint64_t pos = kArMagic.size();
    while (pos < file.size()) {
        // Tested before the next header is read, so 16 members pass and a 17th is refused.
        if (members.size() == kMaxMembers) return webshell::error("unexpected package layout");
        std::array<char, kHeaderSize> h{};
        if (!range_inside(pos, kHeaderSize, file.size()) || !file.read(pos, h.data(), h.size()))
            return webshell::error("truncated package");
        std::string_view header(h.data(), h.size());
        Member m;
        uint64_t size = 0;
        // The name takes bytes 0 to 15, the decimal size 48 to 57 and the end mark 58 and 59. The
        // fields between name and size are not looked at.
        if (header.substr(58, 2) != "`\n" || !parse_name(header.substr(0, 16), m.name) ||
            !parse_decimal(header.substr(48, 10), size))
            return webshell::error("malformed package member header");
        pos += kHeaderSize;
        // Checked before size is added to pos, so pos stays within the file and cannot wrap.
        if (!range_inside(pos, size, file.size())) return webshell::error("truncated package");
        m.body = {pos, size};
        pos += size;
        // Headers start at even offsets, so an odd body is followed by one newline. A first body
        // of 5 bytes runs from 68 to 72, the pad sits at 73 and the next header starts at 74.
        if (size % 2 == 1) {
            char pad = 0;
            if (!range_inside(pos, 1, file.size()) || !file.read(pos, &pad, 1))
                return webshell::error("truncated package");
            if (pad != '\n') return webshell::error("malformed package member padding");
            pos += 1;
        }
        members.push_back(std::move(m));
    }
    return members;
}

}  // namespace

webshell::Result<DebLayout> parse_deb_layout(const ByteSource& file) {
    WEBSHELL_TRY_LET(members, read_members(file));
    const auto& m = members;

    // The count is tested first, which makes the indexing of the first three members valid.
    if (m.size() < 3 || m[0].name != "debian-binary" ||
        !one_of(m[1].name, "control.tar", {"", ".gz", ".xz", ".zst"}) ||
        !one_of(m[2].name, "data.tar", {"", ".gz", ".xz", ".zst", ".bz2", ".lzma"}))
        return webshell::error("unexpected package layout");

    DebLayout layout;
    layout.debian_binary = m[0].body;
    layout.control = m[1].body;
    layout.data = m[2].body;

    // A member larger than 8 bytes is read as an empty string, which fails the comparison without
    // a large allocation.
    auto version = file.read_string(m[0].body.offset, m[0].body.size <= 8 ? m[0].body.size : 0);
    if (!version || version.value() != "2.0\n") return webshell::error("unsupported package format version");

    size_t origins = 0;
    std::vector<std::string_view> seen;
    for (size_t i = 3; i < m.size(); ++i) {
        // The signature covers just the first three members, so anything further must be a
        // signature member and not extra package content.
        if (m[i].name.rfind("_gpg", 0) != 0) return webshell::error("unexpected package member");
        // Without this, a second "_gpgorigin" would silently replace the range of the first. The
        // views in seen point into m, which is not modified here.
        for (auto s : seen)
            if (s == m[i].name) return webshell::error("duplicate package member");
        seen.push_back(m[i].name);
        if (m[i].name == "_gpgorigin") {
            ++origins;
            layout.origin_signature = m[i].body;
        }
    }
    if (origins == 0) return webshell::error("no signature");
    // The upper limit also bounds the buffer that verify_deb allocates for the signature.
    if (layout.origin_signature.size == 0 || layout.origin_signature.size > kMaxOriginSignatureSize)
        return webshell::error("malformed signature");
    return layout;
}

}  // namespace kivro::signature
