// The shell's downloads, decided here for every backend. Each download a
// page of one of the shell's windows starts is first counted against what
// the user's last act allows, then asked about in the window's save
// chooser; it runs into a hidden partial file reserved beside the chosen
// one, with a row in the window's download strip whose text changes at most
// a few times a second, and takes the chosen name only once it is complete:
// over a file that is there only when the user agreed to replace it, else as
// the next free "name (2)". A failure stays in the row with its reason, in
// the shell's words (download_failure.h); a
// finished download says so in the row and in a desktop notice, both of
// which open its folder. No partial file outlives a failure, a cancel or the
// shell's end.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "webshell/core/browsing/gesture_budget.h"
#include "webshell/core/downloads/download_seam.h"
#include "webshell/core/loop_timer.h"
#include "webshell/core/native_platform.h"
#include "webshell/core/notices/notification_router.h"
#include "webshell/core/origin_cover.h"
#include "webshell/core/path_commands.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/core/window_directory.h"

namespace webshell {

class DownloadController {
  public:
    // A row's text changes at most this often, however fast data comes.
    static constexpr std::chrono::milliseconds kProgressEvery{200};
    // A chosen name taken meanwhile: "name (2)" and on, up to this number.
    static constexpr unsigned kMaxNumbered = 100;

    // `notices` posts the notice of a finished download.
    DownloadController(NativePlatform& platform, NotificationRouter& notices, WindowDirectory windows, GestureBudget& gestures,
                       DirectoryResolver directories, OriginCover covered);
    ~DownloadController();
    DownloadController(const DownloadController&) = delete;
    DownloadController& operator=(const DownloadController&) = delete;

    // The engine started `download` for a page of `window` (null when the
    // page is in none of the shell's windows).
    void started(NativeWindow* window, std::unique_ptr<EngineDownload> download);
    // The loop has ended: downloads still running are cancelled and their
    // partial files removed.
    void finish();

  private:
    struct Job;
    friend struct Job;

    bool from_another_site(const EngineDownload& download, const std::string& page_url) const;
    void destination_asked(Job& job, const std::string& suggested);
    void chosen(std::uint64_t id, std::optional<SaveAnswer> answer);
    void received(Job& job);
    void failed(Job& job, const EngineDownloadFailure& failure);
    void finished(Job& job);

    void show_progress(Job& job);
    void pace(Job& job);
    void complete(Job& job);
    // `detail`: the system's or the engine's own words, for the log.
    void report_failure(Job& job, DownloadFailure failure, const std::string& detail);
    struct Placed {
        std::string path;
        std::optional<DownloadFailure> failure;
        std::string detail;
    };
    // Where the complete file goes: the chosen name, or the next free one.
    Placed place(const Job& job);
    void settle_row(Job& job, const std::string& text, bool offers_folder, const std::string& folder);
    void open_folder(const std::string& folder);
    void post_notice(const std::string& name, const std::string& folder);
    void remove_partial(Job& job);
    std::string start_folder() const;
    NativeWindow* window_of(const Job& job) const;
    Job* find(std::uint64_t id);
    void sweep();

    NativePlatform& platform_;
    NotificationRouter& notices_;
    WindowDirectory windows_;
    GestureBudget& gestures_;
    DirectoryResolver directories_;
    OriginCover covered_;
    DownloadWords words_;
    std::map<std::uint64_t, std::unique_ptr<Job>> jobs_;
    std::uint64_t next_id_ = 1;
    // Held weakly by the notices' listeners, which may outlive this object.
    std::shared_ptr<DownloadController*> self_ = std::make_shared<DownloadController*>(this);
};

}  // namespace webshell
