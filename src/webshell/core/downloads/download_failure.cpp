/*
 * Sorts a file system's error code or an engine's failure code into the few kinds the shell has
 * words for; whatever matches no case becomes other.
 */
#include "webshell/core/downloads/download_failure.h"

namespace webshell {

// Comparing with std::errc goes through the code's category, so an equivalent system code matches
// too.
DownloadFailure failure_of(const std::error_code& code) {
    if (code == std::errc::no_space_on_device) return DownloadFailure::no_space;
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
        code == std::errc::read_only_file_system)
        return DownloadFailure::no_permission;
    if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory)
        return DownloadFailure::no_folder;
    return DownloadFailure::other;
}

DownloadFailure failure_of(const EngineDownloadFailure& failure) {
    using Code = EngineDownloadFailure::Code;
    switch (failure.code) {
        // Status 404 gives server; 0, or 200 before the connection broke, gives network.
        case Code::network: return failure.http_status >= 400 ? DownloadFailure::server : DownloadFailure::network;
        case Code::destination: return DownloadFailure::cannot_write;
        case Code::cancelled:
        case Code::other: break;
    }
    return DownloadFailure::other;
}

}  // namespace webshell
