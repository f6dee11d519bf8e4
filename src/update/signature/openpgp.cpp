/*
 * Uses RNP to find the primary fingerprint of an armored public key and to check a detached
 * signature over parts of a file against pinned keys. Each public call builds its own library
 * context, so no key carries over from one call to the next. Verification loads the pinned keys,
 * streams the content through a callback, and then judges the single signature by its key, digest,
 * type, status and expiry, in that order. Handles that must be freed go into owning wrappers as
 * soon as they are obtained, which lets the many early returns release them.
 */
#include "update/signature/openpgp.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "handles/posix_handles.h"
#include "handles/rnp_handles.h"

namespace kivro::signature {
namespace {

namespace rnp = webshell::rnp;

using webshell::error;

constexpr std::string_view kArmorHeader = "-----BEGIN PGP PUBLIC KEY BLOCK-----";

webshell::Result<rnp::Ffi> new_ffi() {
    rnp_ffi_t raw = nullptr;
    if (rnp_ffi_create(&raw, RNP_KEYSTORE_GPG, RNP_KEYSTORE_GPG) != RNP_SUCCESS)
        return error("openpgp library unavailable");
    rnp::Ffi ffi(raw);
    // The library writes its diagnostics to standard error; our refusals carry
    // the reason already. On success the context owns the descriptor.
    webshell::UniqueFd null_fd(open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!null_fd) return error("cannot open /dev/null");
    // When this call fails, null_fd still holds the descriptor and closes it on return; releasing
    // it any earlier would leak it.
    if (rnp_ffi_set_log_fd(ffi.get(), null_fd.get()) != RNP_SUCCESS) return error("openpgp library unavailable");
    (void)null_fd.release();  // the context owns it now
    return ffi;
}

// The false argument asks the library not to copy, so the input points into `bytes`, which must
// outlive it.
webshell::Result<rnp::Input> memory_input(std::string_view bytes) {
    rnp_input_t raw = nullptr;
    // The library refuses a null buffer even when it is empty.
    static const uint8_t kNothing = 0;
    const auto* data = bytes.empty() ? &kNothing : reinterpret_cast<const uint8_t*>(bytes.data());
    if (rnp_input_from_memory(&raw, data, bytes.size(), false) != RNP_SUCCESS) return error("out of memory");
    return rnp::Input(raw);
}

// Looks only at the start of the text, after any blank space; whether the rest is a sound key is
// left to the import. substr cuts at the end of the text, so a text shorter than the header just
// compares unequal.
bool is_armored_public_key(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && text.substr(start, kArmorHeader.size()) == kArmorHeader;
}

// The header test comes before the import so that binary keys and other armored blocks, such as
// private key blocks, do not reach the library.
webshell::Result<void> import_public(rnp_ffi_t ffi, std::string_view armored, uint32_t flags) {
    if (!is_armored_public_key(armored)) return error("not an armored public key");
    WEBSHELL_TRY_LET(in, memory_input(armored));
    char* results = nullptr;
    rnp_result_t rc = rnp_import_keys(ffi, in.get(), flags, &results);
    // Takes ownership before the result code is looked at, so both exits free the text.
    rnp::Buffer owned(results);
    if (rc != RNP_SUCCESS) return error("public key does not parse");
    return {};
}

// Gives the primary key's fingerprint in both cases, so a subkey is known by its owner. An empty
// string means the lookup failed, and callers must not treat it as a match.
std::string fingerprint_of(rnp_key_handle_t key, bool primary) {
    char* fpr = nullptr;
    rnp_result_t rc = primary ? rnp_key_get_fprint(key, &fpr) : rnp_key_get_primary_fprint(key, &fpr);
    std::string text = rnp::take_text(fpr);
    return rc == RNP_SUCCESS ? text : std::string();
}

// Streams the signed ranges to the library without holding the file in memory.
struct ContentReader {
    const SignedContent& content;
    size_t range = 0;
    uint64_t pos = 0;
    // Lets the verifier tell a file that could not be read from a signature that does not match.
    bool failed = false;

    // One call never crosses a range boundary, so it may return less than `len`; true with a count
    // of 0 means the end. With ranges of 4, 0 and 6 bytes and a `len` of 8, the calls give 4, then
    // 6 after skipping the empty range, then 0.
    static bool read(void* ctx, void* buf, size_t len, size_t* got) {
        auto* self = static_cast<ContentReader*>(ctx);
        const auto& ranges = self->content.ranges;
        *got = 0;
        while (self->range < ranges.size() && self->pos == ranges[self->range].size) {
            ++self->range;
            self->pos = 0;
        }
        if (self->range == ranges.size()) return true;  // end of the content
        const ByteRange& r = ranges[self->range];
        size_t n = static_cast<size_t>(std::min<uint64_t>(len, r.size - self->pos));
        if (!self->content.source.read(r.offset + self->pos, buf, n)) {
            self->failed = true;
            return false;
        }
        self->pos += n;
        *got = n;
        return true;
    }
    // Nothing to close: the reader is a local of the verifier, and the source belongs to the
    // caller.
    static void close(void*) {}
};

bool is_sha2(std::string_view hash) {
    return hash == "SHA224" || hash == "SHA256" || hash == "SHA384" || hash == "SHA512";
}

// `key` is the key that made the signature, and `signed_at` is the time the signature states. The
// times must satisfy created <= signed_at < valid_till and now < valid_till. For a key valid from
// 100 till 200, a signature made at 100 passes and one made at 200 does not, and from now = 200 on
// every signature by it is refused.
webshell::Result<void> check_signing_key(rnp_ffi_t ffi, rnp_key_handle_t key, const std::vector<OpenPgpKey>& keys, uint64_t now,
                                         uint32_t signed_at) {
    bool primary = false;
    if (rnp_key_is_primary(key, &primary) != RNP_SUCCESS) return error("unusable signing key");
    const std::string fpr = fingerprint_of(key, primary);
    // Pinned entries carry primary fingerprints, so a signing subkey is accepted through its owner
    // and needs no entry of its own.
    bool pinned = std::any_of(keys.begin(), keys.end(), [&](const OpenPgpKey& k) { return k.fingerprint == fpr; });
    if (fpr.empty() || !pinned) return error("signed by an unknown key");

    bool revoked = false;
    if (rnp_key_is_revoked(key, &revoked) != RNP_SUCCESS || revoked) return error("signing key revoked");
    if (!primary) {
        // A subkey's signature also falls with a revoked primary key.
        rnp_key_handle_t raw = nullptr;
        if (rnp_locate_key(ffi, "fingerprint", fpr.c_str(), &raw) != RNP_SUCCESS || raw == nullptr)
            return error("unusable signing key");
        rnp::Key owner(raw);
        if (rnp_key_is_revoked(owner.get(), &revoked) != RNP_SUCCESS || revoked) return error("signing key revoked");
    }
    uint64_t valid_till = 0;
    // The library gives 0 for a key that was never valid and the largest 64-bit value for one that
    // does not expire, which passes both comparisons below.
    if (rnp_key_valid_till64(key, &valid_till) != RNP_SUCCESS || valid_till == 0)
        return error("signing key not valid");
    if (valid_till <= now) return error("signing key expired");
    if (signed_at >= valid_till) return error("signed after the key expired");
    uint32_t created = 0;
    if (rnp_key_get_creation(key, &created) != RNP_SUCCESS || signed_at < created)
        return error("signed before the key existed");
    // Belonging to a pinned key is not enough: a subkey may be meant for encryption only.
    bool can_sign = false;
    if (rnp_key_allows_usage(key, "sign", &can_sign) != RNP_SUCCESS || !can_sign)
        return error("key not allowed to sign");
    return {};
}

}  // namespace

webshell::Result<std::string> openpgp_primary_fingerprint(std::string_view armored) {
    WEBSHELL_TRY_LET(ffi, new_ffi());
    rnp_ffi_t f = ffi.get();
    // Secret keys are asked for as well, so that any in the text are loaded and show up in the
    // count below instead of being passed over unnoticed.
    WEBSHELL_TRY(import_public(f, armored, RNP_LOAD_SAVE_PUBLIC_KEYS | RNP_LOAD_SAVE_SECRET_KEYS));
    size_t secrets = 0;
    if (rnp_get_secret_key_count(f, &secrets) != RNP_SUCCESS || secrets != 0)
        return error("file holds secret key material");

    rnp_identifier_iterator_t raw_it = nullptr;
    if (rnp_identifier_iterator_create(f, &raw_it, "fingerprint") != RNP_SUCCESS) return error("cannot list keys");
    rnp::IdIterator it(raw_it);
    std::string primary_fpr;
    size_t primaries = 0;
    const char* id = nullptr;
    // The walk yields subkeys as well as primary keys, and only the primaries are counted. `id`
    // belongs to the iterator and lasts until the next step, so the string keeps a copy.
    while (rnp_identifier_iterator_next(it.get(), &id) == RNP_SUCCESS && id != nullptr) {
        rnp_key_handle_t raw_key = nullptr;
        if (rnp_locate_key(f, "fingerprint", id, &raw_key) != RNP_SUCCESS || raw_key == nullptr)
            return error("cannot read key");
        rnp::Key key(raw_key);
        bool primary = false;
        if (rnp_key_is_primary(key.get(), &primary) != RNP_SUCCESS) return error("cannot read key");
        if (primary) {
            ++primaries;
            primary_fpr = id;
        }
    }
    if (primaries != 1) return error(primaries == 0 ? "no public key" : "more than one primary key");
    // Fingerprints are compared as text, so they need one fixed letter case.
    std::transform(primary_fpr.begin(), primary_fpr.end(), primary_fpr.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return primary_fpr;
}

webshell::Result<void> verify_openpgp_detached(const std::vector<OpenPgpKey>& keys, const SignedContent& content,
                                               std::string_view signature, uint64_t now) {
    if (keys.empty()) return error("no openpgp key configured");
    WEBSHELL_TRY_LET(ffi, new_ffi());
    rnp_ffi_t f = ffi.get();
    for (const auto& k : keys) WEBSHELL_TRY(import_public(f, k.armored, RNP_LOAD_SAVE_PUBLIC_KEYS));

    // The library keeps the address of `reader`, so it must be declared before the input. Locals
    // are destroyed in reverse order: the operation goes first, then its inputs, then the reader
    // and the context.
    ContentReader reader{content};
    rnp_input_t raw_data = nullptr;
    if (rnp_input_from_callback(&raw_data, &ContentReader::read, &ContentReader::close, &reader) != RNP_SUCCESS)
        return error("out of memory");
    rnp::Input data(raw_data);
    WEBSHELL_TRY_LET(sig_in, memory_input(signature));

    rnp_op_verify_t raw_op = nullptr;
    if (rnp_op_verify_detached_create(&raw_op, f, data.get(), sig_in.get()) != RNP_SUCCESS)
        return error("malformed signature");
    rnp::Verify op(raw_op);
    // The outcome is read from the signatures themselves below; the overall
    // result only says whether at least one of them was good.
    (void)rnp_op_verify_execute(op.get());
    // Checked before the signatures, because a read that broke off would otherwise be reported as
    // a fault of the signature.
    if (reader.failed) return error("cannot read the file");

    size_t count = 0;
    if (rnp_op_verify_get_signature_count(op.get(), &count) != RNP_SUCCESS || count == 0)
        return error("malformed signature");
    if (count != 1) return error("more than one signature");
    rnp_op_verify_signature_t sig = nullptr;
    if (rnp_op_verify_get_signature_at(op.get(), 0, &sig) != RNP_SUCCESS) return error("malformed signature");

    rnp_key_handle_t raw_key = nullptr;
    if (rnp_op_verify_signature_get_key(sig, &raw_key) != RNP_SUCCESS || raw_key == nullptr)
        return error("signed by an unknown key");
    rnp::Key key(raw_key);
    uint32_t created = 0;
    uint32_t expires = 0;
    if (rnp_op_verify_signature_get_times(sig, &created, &expires) != RNP_SUCCESS) return error("malformed signature");
    // Passing here is not yet acceptance: `created` is what the signature claims, and whether the
    // signature itself holds is decided by the status below.
    if (auto r = check_signing_key(f, key.get(), keys, now, created); !r) return r;

    // Properties of the signature packet first, so that a weak or unusual
    // signature is named as such even where the library also rejects it.
    char* hash = nullptr;
    rnp_result_t hrc = rnp_op_verify_signature_get_hash(sig, &hash);
    if (hrc != RNP_SUCCESS || !is_sha2(rnp::take_text(hash))) return error("weak signature digest");

    rnp_signature_handle_t raw_handle = nullptr;
    if (rnp_op_verify_signature_get_handle(sig, &raw_handle) != RNP_SUCCESS) return error("malformed signature");
    rnp::Signature handle(raw_handle);
    // A text signature is computed over normalised line endings, so it does not fix the exact
    // bytes of the file; only a binary one does.
    char* type = nullptr;
    rnp_result_t trc = rnp_signature_get_type(handle.get(), &type);
    if (trc != RNP_SUCCESS || rnp::take_text(type) != "binary") return error("not a binary document signature");
    // Only RNP_SUCCESS goes on; a code not listed here ends in a refusal.
    switch (rnp_op_verify_signature_get_status(sig)) {
        case RNP_SUCCESS: break;
        case RNP_ERROR_SIGNATURE_EXPIRED: return error("signature expired");
        case RNP_ERROR_KEY_NOT_FOUND: return error("signed by an unknown key");
        case RNP_ERROR_SIGNATURE_INVALID: return error("signature does not match the file");
        default: return error("unusable signature");
    }
    // `expires` is a lifetime in seconds counted from `created`, with 0 for none. The sum is taken
    // in 64 bits because 4000000000 + 400000000 would wrap in 32.
    if (expires != 0 && uint64_t{created} + expires <= now) return error("signature expired");

    return {};
}

}  // namespace kivro::signature
