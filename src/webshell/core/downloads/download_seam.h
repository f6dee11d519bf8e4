// What the downloads controller needs of a backend, in plain values: the
// engine's download as the backend carries it, the file moves a download
// ends with, the save chooser and a window's download rows (the notice of a
// finished download goes through the notification router). None of it
// decides anything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "webshell/core/downloads/download_failure.h"

namespace webshell {

// What the backend reports of one engine download, on the loop's thread.
class EngineDownloadEvents {
  public:
    virtual ~EngineDownloadEvents() = default;
    // The engine waits for a destination (or a cancel), however long.
    virtual void on_destination_asked(std::string suggested_name) = 0;
    virtual void on_received() = 0;
    // Code::cancelled: by EngineDownload::cancel, not by a failure.
    virtual void on_failed(EngineDownloadFailure failure) = 0;
    // Comes after a failure too.
    virtual void on_finished() = 0;
};

// One download the engine runs. Dropping it lets go of the engine's object;
// no event comes after that.
class EngineDownload {
  public:
    virtual ~EngineDownload() = default;
    virtual void report_to(EngineDownloadEvents& events) = 0;
    // Where the engine writes; it may replace the file that is there (the
    // one the controller reserved for it).
    virtual void set_destination(const std::string& path) = 0;
    // Stops it and removes what the engine itself wrote beside the
    // destination; on_failed with Code::cancelled follows.
    virtual void cancel() = 0;
    // The address it fetches, and the page address its request names as
    // where it comes from (empty when it names none).
    virtual std::string url() const = 0;
    virtual std::string referrer() const = 0;
    virtual std::uint64_t received() const = 0;
    // The length the server announced, if it did.
    virtual std::optional<std::uint64_t> expected() const = 0;
};

// A file act's answer: its value, or the system's error code as a portable
// std::errc value (the core words it; see download_failure.h).
template <class T>
struct FileResult {
    T value{};
    std::error_code failure;
    explicit operator bool() const { return !failure; }
};

// The file system under a download.
class DownloadFiles {
  public:
    virtual ~DownloadFiles() = default;
    virtual bool is_folder(const std::string& path) = 0;
    // Makes a new empty file from `pattern`, whose "XXXXXX" becomes a part no
    // other file has; the path made.
    virtual FileResult<std::string> create_unique(const std::string& pattern) = 0;
    // Moves `from` to `to` in one step unless a file is there: false when
    // the name is taken.
    virtual FileResult<bool> move_unless_taken(const std::string& from, const std::string& to) = 0;
    // Empty when done.
    virtual std::error_code move_over(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    // The address the desktop opens a folder by.
    virtual std::string uri_of(const std::string& path) = 0;
};

// The save chooser's question: it starts in `folder` with `name` filled in,
// and asks itself before an existing file is chosen.
struct SaveQuestion {
    std::string title;
    std::string folder;
    std::string name;
};

struct SaveAnswer {
    std::string path;
    bool replaces = false;  // a file was there and the user agreed to replace it
};

// A dialog on screen; dropping it takes it down without an answer.
class ShownDialog {
  public:
    virtual ~ShownDialog() = default;
};

// One row of a window's download strip, as it should look now.
struct DownloadRow {
    std::string text;
    // A progress bar while it runs: the fraction done, or negative when the
    // total is unknown; none once it is over.
    std::optional<double> progress;
    // Labels and what they do, in order.
    std::vector<std::pair<std::string, std::function<void()>>> buttons;
};

}  // namespace webshell
