/*
 * Parses the directory of a compound file and hashes its entries' metadata.
 * CompoundDirectory::read goes from the header to the list of allocation table sectors, then the
 * table, then the directory chain that the table links, and last turns the entries' sibling links
 * into sorted child lists. Each stage relies on the bounds checked by the one before.
 * metadata_digest walks those finished lists, so its result depends on name order and not on how
 * the file arranged its links.
 */
#include "update/signature/authenticode/compound_directory.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "update/signature/authenticode/digest.h"

namespace kivro::signature::authenticode {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic{0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1};
// Larger sector numbers are markers, such as the end of a chain, and never name a sector.
constexpr std::uint32_t kMaxRegularSector = 0xfffffffa;
constexpr std::uint32_t kEndOfChain = 0xfffffffe;
constexpr std::uint32_t kNoStream = 0xffffffff;
constexpr std::size_t kHeaderDifatCount = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;
constexpr std::size_t kMaxDepth = 64;

webshell::Error malformed() { return webshell::error("malformed file"); }

// Widens by adding a zero high byte, which is right for ASCII input only.
std::vector<std::uint8_t> utf16le(std::string_view ascii) {
    std::vector<std::uint8_t> out;
    for (const char c : ascii) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// Raw UTF-16LE byte order, a shorter name first on a common prefix. Written
// out rather than with vector's operator<: inlined into std::sort at -O3,
// GCC 14 loses the bound of that operator's memcmp and warns that it
// overreads (-Wstringop-overread), though both lengths are at most 62 here.
bool name_before(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Bytes are compared, not characters: U+0100 is stored as 00 01 and so sorts before "A",
    // stored as 41 00.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    return a.size() < b.size();
}

// Links needed only while the tree is being checked; the finished directory keeps child lists
// instead.
struct RawEntry {
    std::uint8_t type = 0;
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
};

class SectorReader {
  public:
    // The header takes up the first sector's space, hence the minus one: 4096 bytes in 512-byte
    // sectors give 7, numbered 0 to 6. The file must hold at least one whole sector, or the
    // subtraction wraps.
    SectorReader(const ByteSource& file, std::uint64_t file_size, std::uint32_t sector_size)
        : file_(file), sector_size_(sector_size), sector_count_((file_size / sector_size) - 1) {}

    std::uint64_t sector_count() const { return sector_count_; }

    // Fills sector_size_ bytes at `out`. Sector 2 of 512 bytes starts at offset 1536. The range
    // check also refuses the marker values, and widening before the multiplication keeps large
    // offsets from wrapping at 32 bits.
    webshell::Result<void> read(std::uint32_t sector, std::uint8_t* out) const {
        if (sector >= sector_count_) return malformed();
        return file_.read((static_cast<std::uint64_t>(sector) + 1) * sector_size_, out, sector_size_);
    }

  private:
    const ByteSource& file_;
    std::uint32_t sector_size_;
    std::uint64_t sector_count_;
};

}  // namespace

bool is_signature_stream_name(const std::vector<std::uint8_t>& name) {
    // The literal is in two pieces because "D" is a hex digit and would otherwise be read as part
    // of the \x05 escape.
    static const auto kName = utf16le("\x05" "DigitalSignature");
    return name == kName;
}

bool is_signature_ex_stream_name(const std::vector<std::uint8_t>& name) {
    static const auto kName = utf16le("\x05" "MsiDigitalSignatureEx");
    return name == kName;
}

webshell::Result<CompoundDirectory> CompoundDirectory::read(const ByteSource& file) {
    const std::uint64_t size = file.size();

    std::array<std::uint8_t, 512> header{};
    if (size < header.size() || !file.read(0, header.data(), header.size())) return malformed();
    if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) return malformed();
    const std::uint16_t major = load_u16(&header[0x1a]);
    const std::uint16_t shift = load_u16(&header[0x1e]);
    // Version and sector size must agree: version 3 goes with 512 bytes, version 4 with 4096.
    if (load_u16(&header[0x1c]) != 0xfffe || !((major == 3 && shift == 9) || (major == 4 && shift == 12))) {
        return malformed();
    }
    const std::uint32_t sector_size = 1u << shift;
    // Leaves room for the header and at least one sector, so sector_count() is 1 or more.
    if (size < 2ull * sector_size) return malformed();
    // Bytes past the last whole sector belong to no stream: nothing covers them.
    if (size % sector_size != 0) return webshell::error("data after signature");
    const SectorReader sectors(file, size, sector_size);
    const std::uint32_t ids_per_sector = sector_size / 4;

    // The sectors of the allocation table: 109 listed in the header, the rest
    // in a chain of further list sectors.
    const std::uint32_t fat_count = load_u32(&header[0x2c]);
    // This bound also limits the memory taken below: the table needs fat_count * sector_size
    // bytes, which cannot exceed the file's size.
    if (fat_count == 0 || fat_count > sectors.sector_count()) return malformed();
    std::vector<std::uint32_t> fat_sectors;
    for (std::size_t i = 0; i < kHeaderDifatCount && fat_sectors.size() < fat_count; ++i) {
        fat_sectors.push_back(load_u32(&header[0x4c + 4 * i]));
    }
    std::vector<std::uint8_t> sector(sector_size);
    std::uint32_t difat = load_u32(&header[0x44]);
    // The last slot of a list sector links to the next one, so 512-byte sectors carry 127 numbers
    // each; a table of 237 sectors takes 109 + 127 + 1 and needs two of them. A chain that ends
    // early leaves a marker in difat and is refused.
    for (std::uint64_t hops = 0; fat_sectors.size() < fat_count; ++hops) {
        if (difat > kMaxRegularSector || hops > sectors.sector_count()) return malformed();
        if (!sectors.read(difat, sector.data())) return malformed();
        for (std::uint32_t i = 0; i + 1 < ids_per_sector && fat_sectors.size() < fat_count; ++i) {
            fat_sectors.push_back(load_u32(&sector[4 * i]));
        }
        difat = load_u32(&sector[4 * (ids_per_sector - 1)]);
    }
    std::vector<std::uint32_t> fat;
    fat.reserve(static_cast<std::size_t>(fat_count) * ids_per_sector);
    for (const std::uint32_t s : fat_sectors) {
        if (!sectors.read(s, sector.data())) return malformed();
        for (std::uint32_t i = 0; i < ids_per_sector; ++i) fat.push_back(load_u32(&sector[4 * i]));
    }

    // Every sector of the file must have an entry in the allocation table.
    if (fat.size() < sectors.sector_count()) return webshell::error("data after signature");

    // The directory's chain of sectors.
    std::vector<std::uint8_t> directory;
    std::uint32_t next = load_u32(&header[0x30]);
    // A chain with more steps than the table has entries must have visited a sector twice, so the
    // hop limit stops loops. An immediate end marker leaves the directory empty, which is refused
    // below.
    for (std::uint64_t hops = 0; next != kEndOfChain; ++hops) {
        if (next >= fat.size() || hops >= fat.size()) return malformed();
        const std::size_t at = directory.size();
        directory.resize(at + sector_size);
        if (!sectors.read(next, directory.data() + at)) return malformed();
        next = fat[next];
    }

    const std::size_t count = directory.size() / kEntrySize;
    if (count == 0) return malformed();
    CompoundDirectory out;
    out.entries_.resize(count);
    std::vector<RawEntry> raw(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = &directory[i * kEntrySize];
        RawEntry& r = raw[i];
        r.type = e[66];
        r.left = load_u32(e + 68);
        r.right = load_u32(e + 72);
        r.child = load_u32(e + 76);
        // The type is already stored in raw, so a link to an unused slot is still caught in the
        // tree walk. If slot 0 itself is unused, the root check after the loop refuses it.
        if (r.type == 0) continue;  // unused slot
        if (r.type != kTypeStorage && r.type != kTypeStream && r.type != kTypeRoot) return malformed();
        if ((r.type == kTypeRoot) != (i == 0)) return malformed();
        const std::uint16_t name_length = load_u16(e + 64);
        // The stored length counts the two-byte terminator: "A" has length 4 and keeps 2 bytes.
        // Limiting it to 64 keeps the copy inside the name field.
        if (name_length < 2 || name_length > 64 || name_length % 2 != 0) return malformed();
        CompoundEntry& entry = out.entries_[i];
        entry.name.assign(e, e + name_length - 2);
        entry.storage = r.type != kTypeStream;
        std::memcpy(entry.class_id.data(), e + 80, 16);
        std::memcpy(entry.state_bits.data(), e + 96, 4);
        std::memcpy(entry.times.data(), e + 100, 16);
        // In version 3 only the low 32 bits of the size field are used.
        entry.size = major == 3 ? load_u32(e + 120) : load_u64(e + 120);
        if (!entry.storage || r.type == kTypeRoot) {
            if (entry.size > size) return malformed();  // no stream is longer than the file
        }
    }
    // The root has no siblings; a reader that followed such links anyway
    // would see a different tree.
    if (raw[0].type != kTypeRoot || raw[0].left != kNoStream || raw[0].right != kNoStream) return malformed();

    // Each storage's children form a tree through the left and right links;
    // every entry must be reached once, from one parent.
    std::vector<bool> reached(count, false);
    reached[0] = true;
    // Storages wait on an explicit stack, so deep nesting does not use up the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> storages{{0, 0}};  // (entry, depth)
    while (!storages.empty()) {
        const auto [parent, depth] = storages.back();
        storages.pop_back();
        if (depth > kMaxDepth) return malformed();
        std::vector<std::uint32_t> pending;
        if (raw[parent].child != kNoStream) pending.push_back(raw[parent].child);
        // entries_ already has its final size, so this reference stays valid while the list grows.
        std::vector<std::size_t>& children = out.entries_[parent].children;
        while (!pending.empty()) {
            const std::uint32_t id = pending.back();
            pending.pop_back();
            // Refusing an entry seen before stops cycles and also keeps two parents from sharing a
            // child. The range test must come first, as the others index with id.
            if (id >= count || reached[id] || raw[id].type == 0 || raw[id].type == kTypeRoot) return malformed();
            reached[id] = true;
            children.push_back(id);
            if (raw[id].left != kNoStream) pending.push_back(raw[id].left);
            if (raw[id].right != kNoStream) pending.push_back(raw[id].right);
            if (raw[id].type == kTypeStorage) storages.emplace_back(id, depth + 1);
        }
        const auto& entries = out.entries_;
        // The links supply membership only; the order comes from this sort, which metadata_digest
        // depends on.
        std::sort(children.begin(), children.end(),
                  [&](std::size_t a, std::size_t b) { return name_before(entries[a].name, entries[b].name); });
        // Sorting has put equal names side by side, so comparing neighbours finds each duplicate.
        for (std::size_t i = 1; i < children.size(); ++i) {
            if (entries[children[i - 1]].name == entries[children[i]].name) return malformed();
        }
    }
    return out;
}

webshell::Result<std::vector<std::uint8_t>> CompoundDirectory::metadata_digest(const EVP_MD* md) const {
    WEBSHELL_TRY_LET(started, start_digest(md));
    const webshell::MdCtxPtr ctx = std::move(started);
    // Of the root only these two fields are hashed; its name and times are left out.
    bool ok = EVP_DigestUpdate(ctx.get(), root().class_id.data(), 16) == 1 &&
              EVP_DigestUpdate(ctx.get(), root().state_bits.data(), 4) == 1;

    // Depth-first in name order, each storage before its children.
    std::vector<std::pair<std::size_t, bool>> stack;  // (entry, at the root)
    // Pushed in reverse, so that the smallest name is popped first.
    for (auto it = root().children.rbegin(); it != root().children.rend(); ++it) stack.emplace_back(*it, true);
    while (ok && !stack.empty()) {
        const auto [index, at_root] = stack.back();
        stack.pop_back();
        const CompoundEntry& e = entries_[index];
        // The flag limits the exception to the root's direct children; an entry of the same name
        // deeper down is hashed.
        if (at_root && (is_signature_stream_name(e.name) || is_signature_ex_stream_name(e.name))) continue;
        ok = EVP_DigestUpdate(ctx.get(), e.name.data(), e.name.size()) == 1;
        if (e.storage) {
            ok = ok && EVP_DigestUpdate(ctx.get(), e.class_id.data(), 16) == 1;
        } else {
            // The size is hashed as its low 32 bits, low byte first, whatever the host's byte
            // order: 0x1234 becomes 34 12 00 00.
            const std::uint32_t low = static_cast<std::uint32_t>(e.size);
            const std::uint8_t size[4] = {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8),
                                          static_cast<std::uint8_t>(low >> 16), static_cast<std::uint8_t>(low >> 24)};
            ok = ok && EVP_DigestUpdate(ctx.get(), size, 4) == 1;
        }
        ok = ok && EVP_DigestUpdate(ctx.get(), e.state_bits.data(), 4) == 1 &&
             EVP_DigestUpdate(ctx.get(), e.times.data(), 16) == 1;
        // Children go on top of the stack, so a storage's whole subtree is hashed before its next
        // sibling. Streams have empty lists and add nothing.
        for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) stack.emplace_back(*it, false);
    }
    // A failed update ends the loop through ok, so a partial digest is never returned.
    if (!ok) return digest_failed();
    return finish_digest(ctx.get(), md);
}

}  // namespace kivro::signature::authenticode
