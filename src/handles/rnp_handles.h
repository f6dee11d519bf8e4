// Owning handles for the OpenPGP library's objects: each frees its object with
// the library's own destroy call, on every path.
#pragma once

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <string>

#include "webshell/core/owned.h"

namespace webshell::rnp {

using Ffi = Owned<rnp_ffi_t, rnp_ffi_destroy>;
using Input = Owned<rnp_input_t, rnp_input_destroy>;
using Key = Owned<rnp_key_handle_t, rnp_key_handle_destroy>;
using Signature = Owned<rnp_signature_handle_t, rnp_signature_handle_destroy>;
using Verify = Owned<rnp_op_verify_t, rnp_op_verify_destroy>;
using IdIterator = Owned<rnp_identifier_iterator_t, rnp_identifier_iterator_destroy>;
using Buffer = Owned<char*, rnp_buffer_destroy>;

// Takes a library-allocated text and returns it as a string (empty for null).
inline std::string take_text(char* p) {
    Buffer owned(p);
    return owned ? std::string(owned.get()) : std::string();
}

}  // namespace webshell::rnp
