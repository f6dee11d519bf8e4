// Built when no publisher directory is named: nothing is embedded, so every
// installer is refused.
#include "update/signature/embedded_publisher.h"

namespace kivro::signature {

std::vector<PublisherFile> embedded_publisher_files() { return {}; }

}  // namespace kivro::signature
