#include "webshell/core/downloads/download_controller.h"
#include "webshell/core/text/user_texts.h"

#include <cstdio>
#include <utility>

#include "webshell/core/browsing/download_naming.h"
#include "webshell/core/browsing/navigation_policy.h"

namespace webshell {
namespace {

constexpr const char* kPartialSuffix = ".part";
// Longer chosen names give the partial file a plain stem, so that its own
// name stays within the file system's limit.
constexpr std::size_t kLongestStem = 200;

}  // namespace

struct DownloadController::Job final : EngineDownloadEvents {
    Job(DownloadController& o, std::uint64_t i, std::string w, StartTimer start)
        : owner(o), id(i), window(std::move(w)), pacing(std::move(start)) {}

    void on_destination_asked(std::string suggested) override {
        if (!over) owner.destination_asked(*this, suggested);
    }
    void on_received() override {
        if (!over) owner.received(*this);
    }
    void on_failed(EngineDownloadFailure failure) override {
        if (!over) owner.failed(*this, failure);
    }
    void on_finished() override {
        if (!over) owner.finished(*this);
    }

    DownloadController& owner;
    const std::uint64_t id;
    const std::string window;  // the label of the window it shows in
    std::string target;        // the chosen file
    std::string partial;       // where the engine writes until it is complete
    bool replaces = false;
    bool row = false;       // a running row is in the strip
    bool failed = false;    // the engine gave up (or was stopped)
    bool reported = false;  // its row says why it failed
    bool over = false;      // nothing more happens to it
    bool unseen_progress = false;
    RestartableTimer pacing;
    std::unique_ptr<ShownDialog> chooser;  // kept until the job goes: its answer may be running
    std::unique_ptr<EngineDownload> download;  // last, so it goes first
};

DownloadController::DownloadController(NativePlatform& platform, NotificationRouter& notices, WindowDirectory windows,
                                       GestureBudget& gestures, DirectoryResolver directories, OriginCover covered)
    : platform_(platform),
      notices_(notices),
      windows_(std::move(windows)),
      gestures_(gestures),
      directories_(std::move(directories)),
      covered_(std::move(covered)),
      words_(user_language(platform.user_locale())) {}

DownloadController::~DownloadController() { finish(); }

void DownloadController::started(NativeWindow* window, std::unique_ptr<EngineDownload> download) {
    sweep();
    const std::uint64_t id = next_id_++;
    auto owned = std::make_unique<Job>(*this, id, window != nullptr ? window->label() : std::string(),
                                       [this](std::chrono::milliseconds delay, std::function<void()> fire) {
                                           return platform_.start_timer(delay, std::move(fire));
                                       });
    Job& job = *owned;
    job.download = std::move(download);
    jobs_.emplace(id, std::move(owned));
    job.download->report_to(job);
    const char* refusal = nullptr;
    if (window == nullptr) refusal = "it belongs to no window";
    else if (platform_.download_files() == nullptr) refusal = "downloads are not available here";
    else if (from_another_site(*job.download, window->page_url()))
        refusal = "it comes from a frame of another site";
    // The budget says why, once per act of the user however many there are.
    if (refusal != nullptr) gestures_.refuse(GestureEffect::save_chooser, refusal);
    if (refusal != nullptr || !gestures_.admit(GestureEffect::save_chooser)) {
        job.over = true;
        job.download->cancel();
    }
}

bool DownloadController::from_another_site(const EngineDownload& download, const std::string& page_url) const {
    // A Blob's address carries the origin of the document that made it; a
    // fetched file's request names the page it comes from, unless that page
    // asked to name none.
    const std::string url = download.url();
    std::string source;
    if (url.starts_with("blob:"))
        source = engine_origin(url);
    else if (const std::string referrer = download.referrer(); !referrer.empty())
        source = engine_origin(referrer);
    return !source.empty() && of_another_site(covered_, source, page_url);
}

void DownloadController::destination_asked(Job& job, const std::string& suggested) {
    NativeWindow* window = window_of(job);
    const std::string name = safe_file_name(suggested);
    if (window != nullptr) {
        job.chooser = window->show_save_chooser(
            SaveQuestion{words_.save_title(name), start_folder(), name},
            [this, id = job.id](std::optional<SaveAnswer> answer) { chosen(id, std::move(answer)); });
    }
    if (!job.chooser) job.download->cancel();  // its window is gone, or cannot ask
}

void DownloadController::chosen(std::uint64_t id, std::optional<SaveAnswer> answer) {
    Job* job = find(id);
    if (job == nullptr) return;
    if (!answer) {
        job->download->cancel();
        return;
    }
    job->target = answer->path;
    job->replaces = answer->replaces;
    const std::string name = path_text::basename(job->target);
    // A hidden file of our own beside the chosen one, reserved here so the
    // engine replaces nothing but it.
    const std::string stem = name.size() > kLongestStem ? std::string("download") : name;
    auto reserved = platform_.download_files()->create_unique(
        path_text::join({path_text::dirname(job->target), "." + stem + ".XXXXXX" + kPartialSuffix}));
    if (!reserved) {
        report_failure(*job, failure_of(reserved.failure), reserved.failure.message());
        job->download->cancel();
        return;
    }
    job->partial = std::move(reserved.value);
    job->download->set_destination(job->partial);
    if (NativeWindow* window = window_of(*job)) {
        window->show_download_row(
            id, DownloadRow{words_.saving(name, std::nullopt, size_text(0), std::nullopt), 0.0,
                            {{std::string(words_.cancel()), [this, id] {
                                  if (Job* running = find(id)) running->download->cancel();
                              }}}});
        job->row = true;
    }
}

void DownloadController::received(Job& job) {
    if (!job.row) return;
    // The first news shows at once; what comes while the pace holds shows
    // when it ends.
    if (job.pacing.pending()) {
        job.unseen_progress = true;
        return;
    }
    show_progress(job);
    pace(job);
}

void DownloadController::pace(Job& job) {
    job.pacing.start(kProgressEvery, [this, id = job.id] {
        Job* running = find(id);
        if (running == nullptr || !running->row || !running->unseen_progress) return;
        running->unseen_progress = false;
        show_progress(*running);
        pace(*running);
    });
}

void DownloadController::show_progress(Job& job) {
    NativeWindow* window = window_of(job);
    if (window == nullptr) return;
    const std::uint64_t received = job.download->received();
    const std::optional<std::uint64_t> total = job.download->expected();
    std::optional<int> percent;
    std::optional<std::string> total_text;
    double fraction = -1;
    if (total && *total > 0) {
        fraction = static_cast<double>(received) / static_cast<double>(*total);
        percent = static_cast<int>(received * 100 / *total);
        total_text = size_text(*total);
    }
    const std::uint64_t id = job.id;
    window->show_download_row(
        id, DownloadRow{words_.saving(path_text::basename(job.target), percent, size_text(received),
                                      total_text ? std::optional<std::string_view>(*total_text) : std::nullopt),
                        fraction,
                        {{std::string(words_.cancel()), [this, id] {
                              if (Job* running = find(id)) running->download->cancel();
                          }}}});
}

void DownloadController::failed(Job& job, const EngineDownloadFailure& failure) {
    job.failed = true;
    job.pacing.cancel();
    remove_partial(job);
    // A cancel, by the user or by us, needs no word (unless we cancelled
    // because of a failure, whose row stays); anything else does.
    if (failure.code == EngineDownloadFailure::Code::cancelled) {
        NativeWindow* window = window_of(job);
        if (window != nullptr && job.row && !job.reported) window->remove_download_row(job.id);
        job.row = false;
    } else {
        report_failure(job, failure_of(failure), failure.detail);
    }
}

void DownloadController::finished(Job& job) {
    job.pacing.cancel();
    if (!job.failed) complete(job);
    job.over = true;
}

DownloadController::Placed DownloadController::place(const Job& job) {
    DownloadFiles& files = *platform_.download_files();
    if (job.replaces) {
        if (auto failed = files.move_over(job.partial, job.target)) return {{}, failure_of(failed), failed.message()};
        return {job.target, std::nullopt, {}};
    }
    const std::string folder = path_text::dirname(job.target);
    const std::string name = path_text::basename(job.target);
    for (unsigned number = 1; number <= kMaxNumbered; ++number) {
        const std::string candidate = number == 1 ? job.target : path_text::join({folder, numbered_name(name, number)});
        auto moved = files.move_unless_taken(job.partial, candidate);
        if (!moved) return {{}, failure_of(moved.failure), moved.failure.message()};
        if (moved.value) return {candidate, std::nullopt, {}};
    }
    return {{}, DownloadFailure::no_free_name, {}};
}

void DownloadController::complete(Job& job) {
    const Placed placed = place(job);
    if (placed.failure) {
        remove_partial(job);
        report_failure(job, *placed.failure, placed.detail);
        return;
    }
    job.partial.clear();
    const std::string& path = placed.path;
    const std::string name = path_text::basename(path);
    const std::string folder = path_text::dirname(path);
    settle_row(job, path == job.target ? words_.saved(name, folder) : words_.saved_instead(path_text::basename(job.target), name),
               true, folder);
    post_notice(name, folder);
}

void DownloadController::post_notice(const std::string& name, const std::string& folder) {
    DesktopNotice notice;
    notice.title = std::string(words_.finished_title());
    notice.body = words_.saved(name, folder);
    notice.icon = notices_.desktop_entry();
    // A click on the notice and its one action both open the folder.
    const std::string label(words_.open_folder());
    notice.actions = {{"default", label}, {"open-folder", label}};
    std::weak_ptr<DownloadController*> weak = self_;
    // Without a notification service the row is the only word.
    notices_.post(std::move(notice),
                  NoticeListener{[weak, folder](std::uint32_t, const std::string&) {
                                     if (auto alive = weak.lock()) (*alive)->open_folder(folder);
                                 },
                                 {}},
                  {});
}

void DownloadController::report_failure(Job& job, DownloadFailure failure, const std::string& detail) {
    // The log has the system's or the engine's own words where they gave
    // some; the row has the shell's, in the user's language.
    const std::string logged = detail.empty() ? std::string(DownloadWords(Language::english).reason(failure)) : detail;
    std::fprintf(stderr, "%s\n", log_texts::download_failed(logged).c_str());
    job.reported = true;
    const std::string name = job.target.empty() ? std::string(words_.unnamed()) : path_text::basename(job.target);
    settle_row(job, words_.failed(name, words_.reason(failure)), false, {});
}

void DownloadController::settle_row(Job& job, const std::string& text, bool offers_folder, const std::string& folder) {
    job.row = false;
    NativeWindow* window = window_of(job);
    if (window == nullptr) return;
    DownloadRow row{text, std::nullopt, {}};
    if (offers_folder) row.buttons.emplace_back(std::string(words_.open_folder()), [this, folder] { open_folder(folder); });
    row.buttons.emplace_back(std::string(words_.dismiss()), [this, id = job.id, label = job.window] {
        if (NativeWindow* shown = windows_.find(label)) shown->remove_download_row(id);
    });
    window->show_download_row(job.id, std::move(row));
}

void DownloadController::open_folder(const std::string& folder) {
    // The user's own click on the shell's row or notice: no page asks here.
    if (DownloadFiles* files = platform_.download_files()) platform_.open_outside(files->uri_of(folder), kOutsideOpenBound);
}

void DownloadController::remove_partial(Job& job) {
    if (job.partial.empty()) return;
    platform_.download_files()->remove(job.partial);
    job.partial.clear();
}

std::string DownloadController::start_folder() const {
    if (directories_) {
        if (auto folder = directories_(BaseDirectory::download)) return *folder;
        // No folder is set for downloads: ~/Downloads where it exists, else home.
        if (auto home = directories_(BaseDirectory::home)) {
            const std::string usual = path_text::join({*home, "Downloads"});
            return platform_.download_files()->is_folder(usual) ? usual : *home;
        }
    }
    return {};
}

NativeWindow* DownloadController::window_of(const Job& job) const {
    return job.window.empty() ? nullptr : windows_.find(job.window);
}

DownloadController::Job* DownloadController::find(std::uint64_t id) {
    auto it = jobs_.find(id);
    return it == jobs_.end() || it->second->over ? nullptr : it->second.get();
}

void DownloadController::sweep() {
    std::erase_if(jobs_, [](const auto& entry) { return entry.second->over; });
}

void DownloadController::finish() {
    for (auto& [id, job] : jobs_) {
        if (job->over) continue;
        job->over = true;  // what the cancel reports is not heard
        job->pacing.cancel();
        job->download->cancel();
        remove_partial(*job);
    }
    jobs_.clear();
}

}  // namespace webshell
