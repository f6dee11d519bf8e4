/*
 * Opens an .msi compound file through two readers, libgsf for the contents and CompoundDirectory
 * for the metadata, and computes the digest of what its signature covers. The open step succeeds
 * only if check_agreement finds the same tree in both. After that, content_digest takes the order
 * of entries from the directory and the bytes from libgsf, matching the two by name. The two
 * signature streams at the root are fetched separately and left out of the hashed tree, but the
 * extended one can be passed back in to be hashed first.
 */
#include "update/signature/authenticode/msi_package.h"

#include <array>
#include <map>
#include <string>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include "update/signature/authenticode/digest.h"
#include "update/signature/authenticode/gsf_fd_input.h"
#include "handles/openssl_handles.h"

namespace kivro::signature::authenticode {
namespace {

constexpr gsf_off_t kMaxSignatureStreamSize = 16 * 1024 * 1024;

webshell::Error malformed() { return webshell::error("malformed file"); }

// The directory keeps names as UTF-16LE bytes while libgsf reports UTF-8, so names are converted
// before they are compared. Building each unit from two bytes keeps the result independent of the
// host's byte order: 41 00 gives 0x0041, the letter A. An unpaired surrogate makes the conversion
// fail and yields nothing.
std::optional<std::string> utf8_name(const std::vector<std::uint8_t>& utf16le) {
    std::vector<gunichar2> units(utf16le.size() / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<gunichar2>(utf16le[2 * i] | utf16le[2 * i + 1] << 8);
    }
    glong written = 0;
    webshell::GCharPtr text(g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, &written, nullptr));
    if (!text) return std::nullopt;
    return std::string(text.get(), static_cast<std::size_t>(written));
}

// libgsf's children of a storage by name; nothing if two share a name.
std::optional<std::map<std::string, int>> gsf_children(GsfInfile* storage) {
    std::map<std::string, int> out;
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(storage, i);
        if (!name || !out.emplace(name, i).second) return std::nullopt;
    }
    return out;
}

// Being a GsfInfile is not enough: a negative child count marks a stream, while an empty storage
// has zero children and still counts as a storage.
bool is_storage(GsfInput* input) { return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0; }

// Both readers must list the same entries with the same kinds and sizes, so
// that the digest over libgsf's contents matches the hand-read metadata.
webshell::Result<void> check_agreement(GsfInfile* storage, const CompoundDirectory& directory,
                                       const CompoundEntry& entry, std::size_t depth) {
    auto children = gsf_children(storage);
    // The loop below walks only the directory's entries, so without comparing the counts an entry
    // that libgsf alone lists could go unnoticed. The depth limit bounds the recursion; the root
    // is depth 0.
    if (!children || children->size() != entry.children.size() || depth > 64) return malformed();
    for (const std::size_t index : entry.children) {
        const CompoundEntry& child = directory.entries()[index];
        const auto name = utf8_name(child.name);
        if (!name) return malformed();
        const auto found = children->find(*name);
        if (found == children->end()) return malformed();
        webshell::GObjectPtr<GsfInput> input(gsf_infile_child_by_index(storage, found->second));
        if (!input || is_storage(input.get()) != child.storage) return malformed();
        if (child.storage) {
            if (auto r = check_agreement(GSF_INFILE(input.get()), directory, child, depth + 1); !r) return r;
        } else if (static_cast<std::uint64_t>(gsf_input_size(input.get())) != child.size) {
            return malformed();
        }
    }
    return {};
}

webshell::Result<std::vector<std::uint8_t>> read_stream(GsfInput* input, gsf_off_t limit) {
    const gsf_off_t size = gsf_input_size(input);
    // The size comes from the file, so it is bounded before the allocation that uses it.
    if (size < 0 || size > limit) return webshell::error("malformed signature");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    if (size > 0 && !gsf_input_read(input, out.size(), out.data())) return malformed();
    return out;
}

webshell::Result<void> digest_stream(EVP_MD_CTX* md, GsfInput* input) {
    std::array<guint8, 64 * 1024> chunk{};
    // Each gsf_input_read moves the input forward by n, which is what brings the remaining count
    // down to zero.
    while (gsf_input_remaining(input) > 0) {
        const gsf_off_t left = gsf_input_remaining(input);
        const std::size_t n = left < static_cast<gsf_off_t>(chunk.size()) ? static_cast<std::size_t>(left) : chunk.size();
        if (!gsf_input_read(input, n, chunk.data())) return malformed();
        if (EVP_DigestUpdate(md, chunk.data(), n) != 1) return digest_failed();
    }
    return {};
}

// Feeds one storage into the digest, depth first, in the order of entry.children; libgsf's own
// order plays no part. Only stream contents and class IDs go in: a storage holding streams A and B
// contributes the bytes of A, then of B, then its class ID. Changing this order changes the
// digest.
webshell::Result<void> digest_storage(EVP_MD_CTX* md, GsfInfile* storage, const CompoundDirectory& directory,
                                      const CompoundEntry& entry, bool at_root) {
    auto children = gsf_children(storage);
    if (!children) return malformed();
    for (const std::size_t index : entry.children) {
        const CompoundEntry& child = directory.entries()[index];
        // A signature cannot cover itself. Recursive calls pass false for at_root, so a nested
        // stream that happens to have one of these names is hashed like any other.
        if (at_root && (is_signature_stream_name(child.name) || is_signature_ex_stream_name(child.name))) continue;
        const auto name = utf8_name(child.name);
        if (!name || !children->contains(*name)) return malformed();
        webshell::GObjectPtr<GsfInput> input(gsf_infile_child_by_index(storage, children->at(*name)));
        if (!input) return malformed();
        auto r = child.storage ? digest_storage(md, GSF_INFILE(input.get()), directory, child, false)
                               : digest_stream(md, input.get());
        if (!r) return r;
    }
    // Coming after the loop, the root's 16 bytes are the last ones fed into the whole digest.
    std::array<guint8, 16> class_id{};
    if (!gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), class_id.data())) return malformed();
    if (EVP_DigestUpdate(md, class_id.data(), class_id.size()) != 1) return digest_failed();
    return {};
}

}  // namespace

// The descriptor is borrowed: later calls still read streams through it, so it must stay open as
// long as the package lives.
webshell::Result<MsiPackage> MsiPackage::open(int fd) {
    auto file = FdSource::open(fd);
    if (!file) return webshell::error("unreadable file");
    WEBSHELL_TRY_LET(directory, CompoundDirectory::read(file.value()));
    webshell::GObjectPtr<GsfInput> input = make_fd_input(fd);
    if (!input) return webshell::error("unreadable file");
    GError* raw_error = nullptr;
    webshell::GObjectPtr<GsfInfile> root(gsf_infile_msole_new(input.get(), &raw_error));
    // Taking ownership right away frees the error on every return path below.
    webshell::GErrorPtr error(raw_error);
    if (!root) return malformed();
    WEBSHELL_TRY(check_agreement(root.get(), directory, directory.root(), 0));
    return MsiPackage(std::move(root), std::move(directory));
}

webshell::Result<std::vector<std::uint8_t>> MsiPackage::signature() const {
    // The literal is split because a hex escape takes in all hex digits that follow, and the D
    // would otherwise become part of it.
    webshell::GObjectPtr<GsfInput> stream(gsf_infile_child_by_name(root_.get(), "\x05" "DigitalSignature"));
    if (!stream) return webshell::error("no signature");
    if (is_storage(stream.get())) return webshell::error("malformed signature");
    return read_stream(stream.get(), kMaxSignatureStreamSize);
}

webshell::Result<std::optional<std::vector<std::uint8_t>>> MsiPackage::signature_ex() const {
    webshell::GObjectPtr<GsfInput> stream(gsf_infile_child_by_name(root_.get(), "\x05" "MsiDigitalSignatureEx"));
    // Absence is a normal outcome here, a successful result holding an empty optional, unlike in
    // signature().
    if (!stream) return std::optional<std::vector<std::uint8_t>>();
    if (is_storage(stream.get())) return webshell::error("malformed signature");
    WEBSHELL_TRY_LET(bytes, read_stream(stream.get(), 1024));
    return std::optional(std::move(bytes));
}

webshell::Result<std::vector<std::uint8_t>> MsiPackage::content_digest(
    const EVP_MD* md, const std::optional<std::vector<std::uint8_t>>& signature_ex) const {
    WEBSHELL_TRY_LET(started, start_digest(md));
    const webshell::MdCtxPtr ctx = std::move(started);
    if (signature_ex && EVP_DigestUpdate(ctx.get(), signature_ex->data(), signature_ex->size()) != 1) {
        return digest_failed();
    }
    WEBSHELL_TRY(digest_storage(ctx.get(), root_.get(), directory_, directory_.root(), true));
    return finish_digest(ctx.get(), md);
}

}  // namespace kivro::signature::authenticode
