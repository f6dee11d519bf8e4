/*
 * Turns the headers of an ELF file into two byte ranges, the signature and the key of an AppImage.
 * The identification bytes fix word size and byte order once, in an Elf value, and the later
 * fields are read through it. The header leads to the section table, the table's name section is
 * loaded to put names to entries, and one pass over the entries picks the two sections. Offsets
 * and sizes taken from the file are held against its length before anything is read through them
 * or handed out.
 */
#include "update/signature/elf_sections.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kivro::signature {
namespace {

constexpr uint32_t kShtNobits = 8;
constexpr uint16_t kShnLoreserve = 0xff00;
constexpr uint64_t kMaxSections = 4096;
constexpr uint64_t kMaxNameTableSize = 1024 * 1024;

class Elf {
  public:
    Elf(const ByteSource& file, bool is64, bool little) : file_(file), is64_(is64), little_(little) {}

    // Builds an unsigned number from `width` bytes, at most 8, most significant byte first;
    // nullopt means the field lies outside the file or could not be read. For little-endian bytes
    // 34 12 the loop takes index 1, then index 0, giving 0x12 and then 0x1234.
    std::optional<uint64_t> word(uint64_t offset, size_t width) const {
        std::array<unsigned char, 8> b{};
        if (!range_inside(offset, width, file_.size()) || !file_.read(offset, b.data(), width))
            return std::nullopt;
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) {
            size_t byte = little_ ? width - 1 - i : i;
            v = (v << 8) | b[byte];
        }
        return v;
    }
    // An address-sized field: 8 bytes in ELF64, 4 in ELF32.
    std::optional<uint64_t> addr(uint64_t offset) const { return word(offset, is64_ ? 8 : 4); }
    bool is64() const { return is64_; }

  private:
    const ByteSource& file_;
    bool is64_;
    bool little_;
};

struct Section {
    uint32_t name = 0;
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Name and type are 4 bytes each in both classes, but the flags and address fields that follow are
// address-sized. The offset field therefore starts at 4 + 4 + 8 + 8 = 24 in ELF64 and at 4 + 4 + 4
// + 4 = 16 in ELF32.
std::optional<Section> read_section(const Elf& elf, uint64_t at) {
    auto name = elf.word(at, 4);
    auto type = elf.word(at + 4, 4);
    auto offset = elf.addr(at + (elf.is64() ? 24 : 16));
    auto size = elf.addr(at + (elf.is64() ? 32 : 20));
    if (!name || !type || !offset || !size) return std::nullopt;
    return Section{static_cast<uint32_t>(*name), static_cast<uint32_t>(*type), *offset, *size};
}

// Ranges are half-open, so neighbours that touch do not overlap: {0, 10} and {10, 5} fail the
// second test, 10 < 10. The caller has already held both ranges to the file size.
bool overlap(const ByteRange& a, const ByteRange& b) {
    return a.offset < b.offset + b.size && b.offset < a.offset + a.size;
}

}  // namespace

webshell::Result<AppImageSections> find_appimage_sections(const ByteSource& file) {
    std::array<unsigned char, 6> ident{};
    // 64 bytes is the length of the ELF64 header, the longer of the two, so the header fields read
    // below lie inside the file for either class.
    if (file.size() < 64 || !file.read(0, ident.data(), ident.size()) || ident[0] != 0x7f || ident[1] != 'E' ||
        ident[2] != 'L' || ident[3] != 'F')
        return webshell::error("not an ELF file");
    // Class 1 is 32-bit and 2 is 64-bit; data encoding 1 is little-endian and 2 is big-endian.
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
        return webshell::error("not an ELF file");
    const Elf elf(file, ident[4] == 2, ident[5] == 1);

    auto shoff = elf.addr(elf.is64() ? 0x28 : 0x20);
    auto shentsize = elf.word(elf.is64() ? 0x3a : 0x2e, 2);
    auto shnum = elf.word(elf.is64() ? 0x3c : 0x30, 2);
    auto shstrndx = elf.word(elf.is64() ? 0x3e : 0x32, 2);
    if (!shoff || !shentsize || !shnum || !shstrndx) return webshell::error("malformed ELF header");
    const uint64_t entry = elf.is64() ? 64 : 40;
    // Extended numbering (0 sections, or an index escape) is not used by any
    // runtime we ship; refuse it rather than parse a second encoding.
    if (*shnum == 0 || *shnum > kMaxSections || *shentsize != entry || *shstrndx >= *shnum ||
        *shstrndx >= kShnLoreserve || !range_inside(*shoff, *shnum * entry, file.size()))
        return webshell::error("malformed ELF section table");

    auto names = read_section(elf, *shoff + *shstrndx * entry);
    // A NOBITS section takes up no bytes in the file, so its offset and size describe nothing that
    // can be read.
    if (!names || names->type == kShtNobits || names->size > kMaxNameTableSize ||
        !range_inside(names->offset, names->size, file.size()))
        return webshell::error("malformed ELF section names");
    WEBSHELL_TRY_LET(table, file.read_string(names->offset, names->size));
    const std::string& strtab = table;

    std::optional<Section> sig;
    std::optional<Section> key;
    for (uint64_t i = 0; i < *shnum; ++i) {
        auto s = read_section(elf, *shoff + i * entry);
        if (!s) return webshell::error("malformed ELF section table");
        // An entry whose name starts past the table, or has no terminator, cannot be one of the
        // two wanted, so it is passed over without failing the file.
        if (s->name >= strtab.size()) continue;
        size_t end = strtab.find('\0', s->name);
        if (end == std::string::npos) continue;
        std::string_view name(strtab.data() + s->name, end - s->name);
        // `slot` points at the variable this section would fill. A second section of the same name
        // finds it filled and is refused, since nothing says which one counts.
        std::optional<Section>* slot = name == ".sha256_sig" ? &sig : name == ".sig_key" ? &key : nullptr;
        if (!slot) continue;
        if (slot->has_value()) return webshell::error("duplicate signature section");
        *slot = s;
    }
    if (!sig) return webshell::error("no signature");
    if (!key) return webshell::error("no key section");
    // Contents are checked for the two chosen sections only; the other sections may describe
    // anything without affecting the result.
    for (const auto* s : {&*sig, &*key}) {
        if (s->type == kShtNobits || s->size == 0 || s->size > kMaxSignatureSectionSize ||
            !range_inside(s->offset, s->size, file.size()))
            return webshell::error("malformed signature section");
    }
    AppImageSections out{{sig->offset, sig->size}, {key->offset, key->size}};
    if (overlap(out.signature, out.key)) return webshell::error("overlapping signature sections");
    return out;
}

}  // namespace kivro::signature
