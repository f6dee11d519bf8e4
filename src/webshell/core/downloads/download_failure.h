// Why a download did not end in its file, as a kind the shell words itself
// in the user's language (DownloadWords::reason): the backend hands over its
// engine's failure code and its file system's error code, never their texts.
#pragma once

#include <string>
#include <system_error>

namespace webshell {

enum class DownloadFailure {
    no_space,       // the disk is full
    no_permission,  // the folder may not be written (a read-only one too)
    no_folder,      // the chosen folder is gone
    cannot_write,   // the engine could not write the file
    network,        // the connection broke
    server,         // the server answered with an error
    no_free_name,   // every numbered name beside the chosen one is taken
    other,
};

// What the engine reports of a download that stopped, in its own codes.
struct EngineDownloadFailure {
    enum class Code { cancelled, network, destination, other };
    Code code = Code::other;
    // The status of the server's answer; 0 when none came.
    int http_status = 0;
    // The engine's own words, for the log only.
    std::string detail;
};

// A failed file act: `code` is a portable std::errc value (a backend of
// another system maps its own codes to them).
DownloadFailure failure_of(const std::error_code& code);
// An engine failure other than a cancel.
DownloadFailure failure_of(const EngineDownloadFailure& failure);

}  // namespace webshell
