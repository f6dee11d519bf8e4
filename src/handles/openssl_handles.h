// Owning handles for the OpenSSL objects used by the signature checks.
#pragma once

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "webshell/core/owned.h"

namespace webshell {

// Stacks and buffers are freed by macros; these give them an address.
inline void free_x509_stack_array(STACK_OF(X509) * stack) { sk_X509_free(stack); }
inline void free_x509_stack(STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); }
inline void free_openssl_buffer(unsigned char* buffer) { OPENSSL_free(buffer); }

using BioPtr = Owned<BIO*, BIO_free_all>;
using Pkcs7Ptr = Owned<PKCS7*, PKCS7_free>;
using X509Ptr = Owned<X509*, X509_free>;
using X509StorePtr = Owned<X509_STORE*, X509_STORE_free>;
using X509StoreCtxPtr = Owned<X509_STORE_CTX*, X509_STORE_CTX_free>;
using AsnObjectPtr = Owned<ASN1_OBJECT*, ASN1_OBJECT_free>;
using MdCtxPtr = Owned<EVP_MD_CTX*, EVP_MD_CTX_free>;
using TsVerifyCtxPtr = Owned<TS_VERIFY_CTX*, TS_VERIFY_CTX_free>;
using TsTstInfoPtr = Owned<TS_TST_INFO*, TS_TST_INFO_free>;
using ExtKeyUsagePtr = Owned<EXTENDED_KEY_USAGE*, EXTENDED_KEY_USAGE_free>;
// A stack that owns only its array, not the certificates in it.
using X509StackView = Owned<STACK_OF(X509)*, free_x509_stack_array>;
// A stack that owns the certificates too.
using X509StackPtr = Owned<STACK_OF(X509)*, free_x509_stack>;
// A UTF-8 buffer from ASN1_STRING_to_UTF8.
using OpensslBuffer = Owned<unsigned char*, free_openssl_buffer>;

}  // namespace webshell
