// The publisher setting: who an installer must be signed by before the shell
// starts it. Fixed at build time from a publisher directory (see
// docs/publisher-setting.md for the layout); the check tool can load another
// directory of the same layout at run time.
#pragma once

#include <string>
#include <vector>

#include "webshell/core/result.h"

namespace kivro::signature {

struct OpenPgpKey {
    std::string fingerprint;  // 40 upper-case hex digits of the primary key
    std::string armored;      // ASCII-armored public key block
};

struct PublisherSetting {
    bool configured = false;                      // false: every installer is refused
    std::string authenticode_publisher;           // the signer certificate's subject common name
    std::vector<std::string> code_signing_roots;  // PEM, pinned roots for the signer chain
    std::vector<std::string> timestamp_roots;     // PEM, pinned roots for RFC 3161 timestamps
    std::vector<OpenPgpKey> openpgp_keys;         // several, so that keys can be rotated
};

// Reads and checks a publisher directory. Fails on any file that does not
// parse, or a key whose fingerprint is not its file name.
webshell::Result<PublisherSetting> load_publisher_dir(const std::string& dir);

// The setting compiled into this build.
const PublisherSetting& builtin_publisher();

}  // namespace kivro::signature
