#include "update/signature/authenticode/pkcs7_signer_check.h"

#include <ctime>
#include <optional>
#include <string>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/opensslv.h>
#include <openssl/pem.h>

#include "update/signature/authenticode/der_reader.h"
#include "handles/openssl_handles.h"

namespace kivro::signature::authenticode {
namespace {

constexpr const char* kSpcIndirectData = "1.3.6.1.4.1.311.2.1.4";
constexpr const char* kRfc3161Timestamp = "1.3.6.1.4.1.311.3.3.1";
constexpr const char* kLifetimeSigning = "1.3.6.1.4.1.311.10.3.13";

webshell::Error malformed() { return webshell::error("malformed signature"); }

// The reasons are ours; OpenSSL's queued errors must not leak out to the
// next user of the thread's queue.
struct ErrorQueueReset {
    ErrorQueueReset() = default;
    ErrorQueueReset(const ErrorQueueReset&) = delete;
    ErrorQueueReset& operator=(const ErrorQueueReset&) = delete;
    ~ErrorQueueReset() { ERR_clear_error(); }
};

std::string object_text(const ASN1_OBJECT* object) {
    char buffer[128];
    const int n = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The pinned certificates, every one of every PEM text.
webshell::Result<webshell::X509StorePtr> store_of(const std::vector<std::string>& pems) {
    webshell::X509StorePtr store(X509_STORE_new());
    if (!store) return webshell::error("out of memory");
    int count = 0;
    for (const auto& pem : pems) {
        webshell::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        if (!bio) return webshell::error("out of memory");
        while (webshell::X509Ptr cert{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
            if (X509_STORE_add_cert(store.get(), cert.get()) != 1) return webshell::error("bad pinned root");
            ++count;
        }
    }
    if (count == 0) return webshell::error("no pinned root");
    return store;
}

// The extended key usages of a certificate as dotted OIDs; nothing if the
// extension is absent or does not parse.
std::optional<std::vector<std::string>> extended_key_usages(X509* cert) {
    int critical = 0;
    webshell::ExtKeyUsagePtr usages(
        static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(cert, NID_ext_key_usage, &critical, nullptr)));
    if (!usages) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages.get()); ++i) {
        out.push_back(object_text(sk_ASN1_OBJECT_value(usages.get(), i)));
    }
    return out;
}

bool has_usage(const std::vector<std::string>& usages, const std::string& oid) {
    for (const auto& u : usages) {
        if (u == oid) return true;
    }
    return false;
}

// OpenSSL knows no code-signing purpose, so the usage is checked here.
webshell::Result<void> check_code_signing_usage(X509* leaf, bool& lifetime_signing) {
    const auto usages = extended_key_usages(leaf);
    if (!usages || !has_usage(*usages, object_text(OBJ_nid2obj(NID_code_sign)))) {
        return webshell::error("signer not allowed to sign code");
    }
    if ((X509_get_extension_flags(leaf) & EXFLAG_KUSAGE) && !(X509_get_key_usage(leaf) & KU_DIGITAL_SIGNATURE)) {
        return webshell::error("signer not allowed to sign code");
    }
    lifetime_signing = has_usage(*usages, kLifetimeSigning);
    return {};
}

webshell::Result<void> check_publisher_name(X509* leaf, const std::string& expected) {
    X509_NAME* subject = X509_get_subject_name(leaf);
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0 || X509_NAME_get_index_by_NID(subject, NID_commonName, index) >= 0) {
        return webshell::error("wrong publisher");  // none, or more than one to choose from
    }
    unsigned char* raw = nullptr;
    const int length = ASN1_STRING_to_UTF8(&raw, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    webshell::OpensslBuffer name(raw);
    if (length < 0 || expected.empty() || static_cast<std::size_t>(length) != expected.size() ||
        expected.compare(0, expected.size(), reinterpret_cast<const char*>(name.get()),
                         static_cast<std::size_t>(length)) != 0) {
        return webshell::error("wrong publisher");
    }
    return {};
}

// The one attribute of `type` in a set of attributes, its single value as a
// SEQUENCE; nullptr if absent; an error if present more than once or odd.
webshell::Result<const ASN1_STRING*> single_sequence_attribute(STACK_OF(X509_ATTRIBUTE) * attributes,
                                                                const std::string& type) {
    const ASN1_STRING* found = nullptr;
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(attributes); ++i) {
        X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, i);
        if (object_text(X509_ATTRIBUTE_get0_object(attribute)) != type) continue;
        if (found || X509_ATTRIBUTE_count(attribute) != 1) return malformed();
        ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
        if (!value || value->type != V_ASN1_SEQUENCE) return malformed();
        found = value->value.sequence;
    }
    return found;
}

// Verifies an RFC 3161 timestamp over the signature value against the
// pinned timestamp roots and yields its time.
webshell::Result<std::time_t> verified_timestamp_time(const ASN1_STRING* token_der,
                                                      const ASN1_OCTET_STRING* signature_value,
                                                      const PublisherSetting& publisher) {
    const auto untrusted = [] { return webshell::error("untrusted timestamp"); };
    const unsigned char* p = ASN1_STRING_get0_data(token_der);
    const long length = ASN1_STRING_length(token_der);
    webshell::Pkcs7Ptr token(d2i_PKCS7(nullptr, &p, length));
    if (!token || p != ASN1_STRING_get0_data(token_der) + length || !PKCS7_type_is_signed(token.get())) {
        return malformed();
    }
    webshell::TsTstInfoPtr info(PKCS7_to_TS_TST_INFO(token.get()));
    if (!info) return malformed();
    const X509_ALGOR* imprint_algorithm = TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(info.get()));
    const ASN1_OBJECT* imprint_oid = nullptr;
    X509_ALGOR_get0(&imprint_oid, nullptr, nullptr, imprint_algorithm);
    if (!strong_digest(object_text(imprint_oid))) return webshell::error("unsupported digest");

    auto store = store_of(publisher.timestamp_roots);
    if (!store) return untrusted();
    webshell::TsVerifyCtxPtr ctx(TS_VERIFY_CTX_new());
    webshell::BioPtr data(BIO_new_mem_buf(ASN1_STRING_get0_data(signature_value), ASN1_STRING_length(signature_value)));
    if (!ctx || !data) return webshell::error("out of memory");
    TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
#if OPENSSL_VERSION_NUMBER >= 0x30400000L
    // OpenSSL 3.4 deprecates the plain setters; the set0 forms take ownership
    // only when they succeed, so each handle lets go after its call.
    if (TS_VERIFY_CTX_set0_data(ctx.get(), data.get()) != 1) return webshell::error("out of memory");
    data.release();
    if (TS_VERIFY_CTX_set0_store(ctx.get(), store.value().get()) != 1) return webshell::error("out of memory");
    store.value().release();
#else
    // The context takes ownership of both.
    TS_VERIFY_CTX_set_data(ctx.get(), data.release());
    TS_VERIFY_CTX_set_store(ctx.get(), store.value().release());
#endif
    // The TSA's chain must carry the time-stamping usage (checked by OpenSSL's
    // timestamp purpose) and end at a pinned timestamp root.
    if (TS_RESP_verify_token(ctx.get(), token.get()) != 1) return untrusted();

    std::tm tm{};
    if (ASN1_TIME_to_tm(TS_TST_INFO_get_time(info.get()), &tm) != 1) return malformed();
    const std::time_t when = timegm(&tm);
    if (when == static_cast<std::time_t>(-1)) return malformed();
    return when;
}

webshell::Result<void> check_chain(X509* leaf, STACK_OF(X509) * untrusted, const PublisherSetting& publisher,
                                   const std::time_t* at) {
    auto store = store_of(publisher.code_signing_roots);
    if (!store) return webshell::error("untrusted signer");
    webshell::X509StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.value().get(), leaf, untrusted) != 1) {
        return webshell::error("out of memory");
    }
    X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_X509_STRICT);
    if (at) X509_STORE_CTX_set_time(ctx.get(), 0, *at);
    if (X509_verify_cert(ctx.get()) == 1) return {};
    switch (X509_STORE_CTX_get_error(ctx.get())) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return webshell::error("signer certificate expired");
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return webshell::error("signer certificate not yet valid");
        default:
            return webshell::error("untrusted signer");
    }
}

}  // namespace

const EVP_MD* strong_digest(const std::string& oid) {
    if (oid == "2.16.840.1.101.3.4.2.1") return EVP_sha256();
    if (oid == "2.16.840.1.101.3.4.2.2") return EVP_sha384();
    if (oid == "2.16.840.1.101.3.4.2.3") return EVP_sha512();
    return nullptr;
}

webshell::Result<VerifiedContent> check_signed_data(std::span<const std::uint8_t> der,
                                                    const PublisherSetting& publisher) {
    const ErrorQueueReset reset_errors;
    if (der.empty() || der.size() > static_cast<std::size_t>(INT32_MAX)) return malformed();
    const unsigned char* p = der.data();
    webshell::Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    if (!p7 || p != der.data() + der.size() || !PKCS7_type_is_signed(p7.get())) return malformed();
    PKCS7_SIGNED* signed_data = p7->d.sign;
    if (!signed_data || !signed_data->contents || !signed_data->contents->type) return malformed();

    // The content: SpcIndirectDataContent, kept as an opaque SEQUENCE.
    PKCS7* content = signed_data->contents;
    if (object_text(content->type) != kSpcIndirectData || !content->d.other ||
        content->d.other->type != V_ASN1_SEQUENCE) {
        return malformed();
    }
    const ASN1_STRING* sequence = content->d.other->value.sequence;
    const std::span<const std::uint8_t> whole(ASN1_STRING_get0_data(sequence),
                                              static_cast<std::size_t>(ASN1_STRING_length(sequence)));
    DerReader outer(whole);
    const auto element = outer.next(kDerSequence);
    if (!element || !outer.at_end()) return malformed();
    auto indirect = parse_indirect_data(element->content);
    if (!indirect) return malformed();
    const EVP_MD* md = strong_digest(indirect->digest_algorithm);
    if (!md) return webshell::error("unsupported digest");
    if (indirect->digest.size() != static_cast<std::size_t>(EVP_MD_get_size(md))) return malformed();

    // Every digest the SignedData announces must be strong and known.
    for (int i = 0; i < sk_X509_ALGOR_num(signed_data->md_algs); ++i) {
        const ASN1_OBJECT* algorithm = nullptr;
        X509_ALGOR_get0(&algorithm, nullptr, nullptr, sk_X509_ALGOR_value(signed_data->md_algs, i));
        if (!strong_digest(object_text(algorithm))) return webshell::error("unsupported digest");
    }

    // Exactly one signer, with signed attributes naming the content type.
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    if (sk_PKCS7_SIGNER_INFO_num(signers) != 1) return malformed();
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signers, 0);
    const ASN1_OBJECT* signer_md = nullptr;
    X509_ALGOR_get0(&signer_md, nullptr, nullptr, signer->digest_alg);
    if (!strong_digest(object_text(signer_md))) return webshell::error("unsupported digest");
    if (sk_X509_ATTRIBUTE_num(PKCS7_get_signed_attributes(signer)) <= 0) return malformed();
    const ASN1_TYPE* content_type = PKCS7_get_signed_attribute(signer, NID_pkcs9_contentType);
    if (!content_type || content_type->type != V_ASN1_OBJECT ||
        object_text(content_type->value.object) != kSpcIndirectData) {
        return malformed();
    }

    // The signature covers the content's value, without its tag and length.
    // The chain is left to check_chain below: OpenSSL's own chain check here
    // would apply e-mail signing rules and trust the system's roots.
    // A buffering filter on top keeps PKCS7_verify from making its own copy of
    // a memory input, which OpenSSL 3.0 leaks when the digest set is unusable.
    webshell::BioPtr memory(BIO_new_mem_buf(element->content.data(), static_cast<int>(element->content.size())));
    if (!memory) return webshell::error("out of memory");
    webshell::BioPtr signed_bytes(BIO_new(BIO_f_buffer()));
    if (!signed_bytes) return webshell::error("out of memory");
    BIO_push(signed_bytes.get(), memory.release());
    if (PKCS7_verify(p7.get(), nullptr, nullptr, signed_bytes.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1) {
        return webshell::error("bad signature");
    }
    webshell::X509StackView leaves(PKCS7_get0_signers(p7.get(), nullptr, 0));
    if (!leaves || sk_X509_num(leaves.get()) != 1) return malformed();
    X509* leaf = sk_X509_value(leaves.get(), 0);

    // A timestamp, when present, must be valid; the signer's own signingTime
    // attribute is never used, as the signer could pick any time.
    std::time_t timestamp = 0;
    bool timestamped = false;
    WEBSHELL_TRY_LET(token, single_sequence_attribute(PKCS7_get_attributes(signer), kRfc3161Timestamp));
    if (token) {
        WEBSHELL_TRY_LET(when, verified_timestamp_time(token, signer->enc_digest, publisher));
        timestamp = when;
        timestamped = true;
    }

    bool lifetime_signing = false;
    // Usage is read before the chain only to learn about lifetime signing;
    // an unusable leaf is refused after the chain has been judged.
    auto usage = check_code_signing_usage(leaf, lifetime_signing);
    if (lifetime_signing) timestamped = false;  // the signature ends with the certificate
    WEBSHELL_TRY(check_chain(leaf, signed_data->cert, publisher, timestamped ? &timestamp : nullptr));
    if (!usage) return std::move(usage).take_error();
    WEBSHELL_TRY(check_publisher_name(leaf, publisher.authenticode_publisher));
    return VerifiedContent{std::move(*indirect), md};
}

}  // namespace kivro::signature::authenticode
