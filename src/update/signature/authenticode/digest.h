// A running message digest with the error text every Authenticode digest
// shares: started for one algorithm, fed by the caller, finished into bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "handles/openssl_handles.h"
#include "update/signature/byte_source.h"
#include "webshell/core/result.h"

namespace kivro::signature::authenticode {

webshell::Result<webshell::MdCtxPtr> start_digest(const EVP_MD* md);

// The digest's bytes; fails unless it has exactly the algorithm's size.
webshell::Result<std::vector<std::uint8_t>> finish_digest(EVP_MD_CTX* ctx, const EVP_MD* md);

// Feeds `length` bytes of `file` from `offset` into a running digest.
webshell::Result<void> digest_range(EVP_MD_CTX* ctx, const ByteSource& file, std::uint64_t offset,
                                    std::uint64_t length);

// The error of a digest that could not be fed.
webshell::Error digest_failed();

}  // namespace kivro::signature::authenticode
