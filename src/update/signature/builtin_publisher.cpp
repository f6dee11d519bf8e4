#include "update/signature/embedded_publisher.h"
#include "update/signature/publisher.h"

namespace kivro::signature {

const PublisherSetting& builtin_publisher() {
    // Parsed once. The build already refused a directory that does not parse,
    // so a failure here leaves the setting unconfigured: every installer is
    // refused rather than checked against half a setting.
    static const PublisherSetting setting = [] {
        auto files = embedded_publisher_files();
        if (files.empty()) return PublisherSetting{};
        auto parsed = parse_publisher_files(files);
        return parsed ? std::move(parsed).value() : PublisherSetting{};
    }();
    return setting;
}

}  // namespace kivro::signature
