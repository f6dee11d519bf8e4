// Locating the signature sections in hand-made ELF files of both classes and
// byte orders, and refusing malformed section tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/signature/elf_sections.h"

namespace kivro::signature {
namespace {

struct Sec {
    std::string name;
    uint32_t type = 1;  // PROGBITS
    uint64_t offset = 0;
    uint64_t size = 0;
};

// A minimal ELF file: header, the given sections' bytes (their offsets are
// taken as given), a name table, then the section table.
class ElfBuilder {
  public:
    ElfBuilder(bool is64, bool little) : is64_(is64), little_(little) {}

    std::string build(std::vector<Sec> sections, size_t file_size = 4096) const {
        std::string names(1, '\0');
        std::vector<uint32_t> name_at;
        for (auto& s : sections) {
            name_at.push_back(static_cast<uint32_t>(names.size()));
            names += s.name + '\0';
        }
        name_at.push_back(static_cast<uint32_t>(names.size()));
        names += std::string(".shstrtab") + '\0';
        const uint64_t strtab_off = 3000;
        const uint64_t shoff = 3200;
        const uint64_t entry = is64_ ? 64 : 40;
        std::string f(std::max<size_t>(file_size, shoff + (sections.size() + 2) * entry), '\0');
        f.replace(0, 4, "\x7f" "ELF");
        f[4] = is64_ ? 2 : 1;
        f[5] = little_ ? 1 : 2;
        f[6] = 1;
        const uint64_t count = sections.size() + 2;  // the null section and the name table
        put(f, is64_ ? 0x28 : 0x20, shoff, is64_ ? 8 : 4);
        put(f, is64_ ? 0x3a : 0x2e, entry, 2);
        put(f, is64_ ? 0x3c : 0x30, count, 2);
        put(f, is64_ ? 0x3e : 0x32, count - 1, 2);
        f.replace(strtab_off, names.size(), names);
        sections.push_back({".shstrtab", 3, strtab_off, names.size()});
        for (size_t i = 0; i < sections.size(); ++i) {
            uint64_t at = shoff + (i + 1) * entry;
            put(f, at, name_at[i], 4);
            put(f, at + 4, sections[i].type, 4);
            put(f, at + (is64_ ? 24 : 16), sections[i].offset, is64_ ? 8 : 4);
            put(f, at + (is64_ ? 32 : 20), sections[i].size, is64_ ? 8 : 4);
        }
        return f;
    }

    void put(std::string& f, uint64_t at, uint64_t v, size_t width) const {
        for (size_t i = 0; i < width; ++i) {
            size_t byte = little_ ? i : width - 1 - i;
            f[at + byte] = static_cast<char>((v >> (8 * i)) & 0xff);
        }
    }

  private:
    bool is64_;
    bool little_;
};

const std::vector<Sec> kGood = {{".text", 1, 200, 100}, {".sha256_sig", 1, 1000, 1024}, {".sig_key", 1, 2024, 800}};

TEST(ElfSections, FindsBothSectionsInEveryClassAndByteOrder) {
    for (bool is64 : {true, false}) {
        for (bool little : {true, false}) {
            auto r = find_appimage_sections(MemorySource(ElfBuilder(is64, little).build(kGood)));
            ASSERT_TRUE(r.ok()) << r.error() << " is64=" << is64 << " little=" << little;
            EXPECT_EQ(r.value().signature.offset, 1000u);
            EXPECT_EQ(r.value().signature.size, 1024u);
            EXPECT_EQ(r.value().key.offset, 2024u);
            EXPECT_EQ(r.value().key.size, 800u);
        }
    }
}

TEST(ElfSections, RefusesMalformedTables) {
    const ElfBuilder elf(true, true);
    auto with = [&](auto change) {
        auto s = kGood;
        change(s);
        return elf.build(s);
    };
    std::string good = elf.build(kGood);
    auto patched = [&](uint64_t at, uint64_t v, size_t width) {
        std::string f = good;
        elf.put(f, at, v, width);
        return f;
    };
    const std::pair<std::string, const char*> cases[] = {
        {"", "not an ELF file"},
        {std::string(100, '\0'), "not an ELF file"},
        {std::string(good).replace(4, 1, "\x03"), "not an ELF file"},
        {with([](auto& s) { s.erase(s.begin() + 1); }), "no signature"},
        {with([](auto& s) { s.pop_back(); }), "no key section"},
        {with([](auto& s) { s.push_back({".sha256_sig", 1, 2900, 10}); }), "duplicate signature section"},
        {with([](auto& s) { s.push_back({".sig_key", 1, 2900, 10}); }), "duplicate signature section"},
        {with([](auto& s) { s[2].offset = 1500; }), "overlapping signature sections"},
        {with([](auto& s) { s[1].type = 8; }), "malformed signature section"},  // NOBITS
        {with([](auto& s) { s[1].size = 0; }), "malformed signature section"},
        {with([](auto& s) { s[2].size = 1u << 30; }), "malformed signature section"},
        {with([](auto& s) { s[2].offset = UINT64_MAX - 10; }), "malformed signature section"},
        {patched(0x28, 1u << 20, 8), "malformed ELF section table"},   // table beyond the file
        {patched(0x28, UINT64_MAX - 8, 8), "malformed ELF section table"},
        {patched(0x3a, 40, 2), "malformed ELF section table"},        // wrong entry size
        {patched(0x3c, 0, 2), "malformed ELF section table"},         // extended numbering
        {patched(0x3e, 200, 2), "malformed ELF section table"},       // name table index
        {good.substr(0, 3300), "malformed ELF section table"},
    };
    for (const auto& [file, reason] : cases) {
        auto r = find_appimage_sections(MemorySource(file));
        ASSERT_FALSE(r.ok()) << reason;
        EXPECT_EQ(r.error(), reason);
    }
}

}  // namespace
}  // namespace kivro::signature
