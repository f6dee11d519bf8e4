#include "update/signature/deb.h"

#include "update/signature/deb_layout.h"
#include "update/signature/openpgp.h"

namespace kivro::signature {

webshell::Result<void> verify_deb(const ByteSource& file, const PublisherSetting& publisher, uint64_t now) {
    auto layout = parse_deb_layout(file);
    if (!layout) return std::move(layout).take_error();
    const DebLayout& l = layout.value();
    auto signature = file.read_string(l.origin_signature.offset, static_cast<size_t>(l.origin_signature.size));
    if (!signature) return std::move(signature).take_error();
    const SignedContent content{file, {l.debian_binary, l.control, l.data}};
    return verify_openpgp_detached(publisher.openpgp_keys, content, signature.value(), now);
}

}  // namespace kivro::signature
