/*
 * Takes WebKit downloads from their start signal to a row in the window's bar and a desktop
 * notification. A started download becomes a Job in jobs_, and the Job's address is the data of
 * its signal handlers. A save dialog gives the target, the engine writes to a hidden partial file
 * beside it, and only the complete file is moved to its name. A cancel goes to the engine and
 * comes back as "failed" and then "finished", so the cleanup sits in those handlers. Ended jobs
 * are only marked done; the next download's start erases them.
 */
#include "webshell/gtk/downloads.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "webshell/core/browsing/download_naming.h"
#include "handles/glib_handles.h"
#include "webshell/gtk/outside_opener.h"
#include "webshell/gtk/user_directories.h"
#include "webshell/gtk/web_window.h"

namespace webshell::gtk {
namespace {

// The bar's text changes at most this often, however fast data comes.
constexpr gint64 kProgressEveryUs = 200'000;
// A chosen name taken meanwhile: "name (2)" and on, up to this number.
constexpr unsigned kMaxNumbered = 100;
constexpr const char* kPartialSuffix = ".part";
// The engine's own scratch file beside the destination it was given.
constexpr const char* kEngineScratchSuffix = ".wkdownload";

std::string download_folder() {
    if (auto folder = user_directory("download")) return *folder;
    // No folder is set for downloads: ~/Downloads where it exists, else home.
    GCharPtr usual(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
    if (g_file_test(usual.get(), G_FILE_TEST_IS_DIR)) return usual.get();
    return g_get_home_dir();
}

std::string base_name(const std::string& path) { return GCharPtr(g_path_get_basename(path.c_str())).get(); }
std::string folder_of(const std::string& path) { return GCharPtr(g_path_get_dirname(path.c_str())).get(); }

// GLib counts in powers of 1000 here: 1500000 bytes read "1.5 MB" in English.
std::string size_text(guint64 bytes) { return GCharPtr(g_format_size(bytes)).get(); }

// GLib lists the languages by preference, so the first entry decides.
Language user_language() {
    const gchar* const* names = g_get_language_names();
    return webshell::user_language(names != nullptr && names[0] != nullptr ? names[0] : "");
}

// Moves the complete file to its name; without the user's leave to replace,
// never over a file that is there: the next free numbered name instead.
Result<std::string> place(const std::string& partial, const std::string& target, bool replaces) {
    // A rename replaces the old file in one step, so nobody sees a half-written target. It works
    // only within one file system, which is why the partial file lies in the target's own folder.
    if (replaces) {
        if (g_rename(partial.c_str(), target.c_str()) != 0) return error(g_strerror(errno));
        return target;
    }
    const std::string folder = folder_of(target);
    const std::string name = base_name(target);
    // Number 1 is the chosen name itself; if it is taken, the numbers 2 to 100 follow, a hundred
    // tries in all.
    for (unsigned number = 1; number <= kMaxNumbered; ++number) {
        const std::string candidate =
            number == 1 ? target : GCharPtr(g_build_filename(folder.c_str(), numbered_name(name, number).c_str(), nullptr)).get();
        if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) return candidate;
        if (errno == EINVAL) {
            // A file system that cannot refuse to replace in one step.
            if (link(partial.c_str(), candidate.c_str()) == 0) {
                // The link gave the data a second name; dropping the first completes the move.
                g_unlink(partial.c_str());
                return candidate;
            }
        }
        // errno comes from link where that was tried, else from renameat2. A taken name leads on
        // to the next number; any other failure ends the search.
        if (errno != EEXIST) return error(g_strerror(errno));
    }
    return error("no free file name");
}

}  // namespace

// Not copyable: GObject keeps the address of `view` to clear it, and the signal handlers keep the
// address of the Job. The destructor withdraws the weak pointer, or GObject would later write into
// freed memory.
struct Downloads::Job {
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        if (view != nullptr) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    }
    // The view's window is the one to show the download in: the weak
    // pointer turns null when the view goes, and the window leaves the view
    // before it goes itself.
    void attach(WebKitWebView* shown_in) {
        view = shown_in;
        g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    }
    // Looked up at each use instead of kept, since the window may go while the download still
    // runs.
    WebWindow* window() const { return WebWindow::of_view(view); }

    Downloads* owner = nullptr;
    std::uint64_t id = 0;
    GObjectPtr<WebKitDownload> download;
    WebKitWebView* view = nullptr;
    std::string target;   // the chosen file
    std::string partial;  // where the engine writes until it is complete
    bool replaces = false;
    bool running = false;  // a row is in the bar
    // Set by on_failed and read by on_finished, which must not place a file after a failure.
    bool failed = false;
    bool reported = false;  // its row says why it failed
    // Over, but still in jobs_ until the next sweep; find() no longer returns it.
    bool done = false;
    gint64 last_progress_us = 0;
    // The dialog lives as long as this pointer, until retire() or the Job's end.
    std::unique_ptr<SaveChooser> chooser;
};

Downloads::Downloads(WebKitWebContext* context, Setup setup)
    : context_(context),
      setup_(std::move(setup)),
      words_(user_language()),
      notices_(NotificationClient::Handlers{
          [this](std::uint32_t id, const std::string&) {
              // Any of its actions, or a click on it: the folder opens.
              if (auto it = notice_folders_.find(id); it != notice_folders_.end()) {
                  GCharPtr uri(g_filename_to_uri(it->second.c_str(), nullptr, nullptr));
                  if (uri) open_outside(uri.get());
              }
          },
          [this](std::uint32_t id, std::uint32_t) { notice_folders_.erase(id); },
      }) {
    g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

// The handlers go first, so the cancels below cannot call back into an object being destroyed.
// on_failed therefore does not run, and the partial files are deleted here instead.
Downloads::~Downloads() {
    g_signal_handlers_disconnect_by_data(context_, this);
    for (auto& [id, job] : jobs_) {
        g_signal_handlers_disconnect_by_data(job->download.get(), job.get());
        if (job->done) continue;
        webkit_download_cancel(job->download.get());
        if (!job->partial.empty()) {
            g_unlink(job->partial.c_str());
            g_unlink((job->partial + kEngineScratchSuffix).c_str());
        }
    }
}

// Gives null for an ended job as well as an unknown id, so late dialog answers and cancel clicks
// fall through harmlessly.
Downloads::Job* Downloads::find(std::uint64_t id) {
    auto it = jobs_.find(id);
    return it == jobs_.end() || it->second->done ? nullptr : it->second.get();
}

// Sweeping here is possible because no handler of an ended job is still connected.
void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self_ptr) {
    auto* self = static_cast<Downloads*>(self_ptr);
    self->sweep();
    auto job = std::make_unique<Job>();
    job->owner = self;
    job->id = self->next_id_++;
    job->download = retain(download);
    WebWindow* window = WebWindow::of_view(webkit_download_get_web_view(download));
    Job* raw = job.get();
    // The map owns the job before any signal is connected, and the handlers are connected before
    // the admission check. A refused download thus ends through on_failed and on_finished like the
    // others and gets retired.
    self->jobs_.emplace(job->id, std::move(job));
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide), raw);
    g_signal_connect(download, "received-data", G_CALLBACK(on_received), raw);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), raw);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), raw);
    if (window == nullptr || !window->admit_download()) {
        // Not from a window of ours, or one too many without the user.
        if (window == nullptr) std::fprintf(stderr, "a download was refused: it belongs to no window\n");
        webkit_download_cancel(download);
        return;
    }
    raw->attach(webkit_download_get_web_view(download));
}

gboolean Downloads::on_decide(WebKitDownload* download, gchar* suggested, gpointer job_ptr) {
    auto* job = static_cast<Job*>(job_ptr);
    Downloads* self = job->owner;
    WebWindow* window = job->window();
    if (window == nullptr || job->done) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // Asked in the background; the engine waits for the destination.
    const std::string name = safe_file_name(suggested != nullptr ? suggested : "");
    // The answer carries the id and not the Job's address: the job may have ended while the dialog
    // was open, and chosen() then finds nothing.
    job->chooser = std::make_unique<SaveChooser>(
        window->window(), self->words_.save_title(name), download_folder(), name,
        [self, id = job->id](std::optional<SaveChoice> choice) { self->chosen(id, std::move(choice)); });
    // TRUE says that the signal is handled, so the engine does not pick a destination of its own.
    return TRUE;
}

// Continues on_decide once the user has answered. No choice means a cancel; no file or row exists
// yet, so there is nothing to take back.
void Downloads::chosen(std::uint64_t id, std::optional<SaveChoice> choice) {
    Job* job = find(id);
    if (job == nullptr) return;
    if (!choice) {
        webkit_download_cancel(job->download.get());
        return;
    }
    job->target = choice->path;
    job->replaces = choice->replaces;
    const std::string name = base_name(job->target);
    // A hidden file of our own beside the chosen one, reserved here so the
    // engine replaces nothing but it.
    const std::string stem = name.size() > 200 ? std::string("download") : name;
    GCharPtr reserved(g_build_filename(folder_of(job->target).c_str(), ("." + stem + ".XXXXXX" + kPartialSuffix).c_str(),
                                       nullptr));
    // Creates the file under an unused name and writes that name back into `reserved`. The umask
    // narrows 0666, so the file gets the permissions of any new file of the user.
    const int fd = g_mkstemp_full(reserved.get(), O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        const std::string reason = g_strerror(errno);
        // Reported before the cancel: this sets `reported`, and on_failed then leaves the row with
        // the reason instead of removing it.
        report_failure(*job, reason);
        webkit_download_cancel(job->download.get());
        return;
    }
    close(fd);
    job->partial = reserved.get();
    // The reserved file already exists, so without this the engine would refuse the destination.
    webkit_download_set_allow_overwrite(job->download.get(), TRUE);
    webkit_download_set_destination(job->download.get(), job->partial.c_str());
    if (WebWindow* window = job->window()) {
        window->download_bar().add(id, words_.saving(name, std::nullopt, size_text(0), std::nullopt),
                                   std::string(words_.cancel()), [this, id] { cancel(id); });
        // From now on show_progress() has a row to update, and complete() need not add one.
        job->running = true;
    }
}

// Only asks the engine; the row and the partial file go when on_failed hears of it.
void Downloads::cancel(std::uint64_t id) {
    if (Job* job = find(id)) webkit_download_cancel(job->download.get());
}

void Downloads::on_received(WebKitDownload*, guint64, gpointer job_ptr) {
    auto* job = static_cast<Job*>(job_ptr);
    const gint64 now = g_get_monotonic_time();
    // Limits each job to five updates a second. Data between them is not lost to the display, as
    // the next update reads the running total.
    if (now - job->last_progress_us < kProgressEveryUs) return;
    job->last_progress_us = now;
    job->owner->show_progress(*job);
}

void Downloads::show_progress(Job& job) {
    if (!job.running) return;
    WebWindow* window = job.window();
    if (window == nullptr) return;
    const guint64 received = webkit_download_get_received_data_length(job.download.get());
    WebKitURIResponse* response = webkit_download_get_response(job.download.get());
    // Zero stands for an unknown length: the fraction then stays at -1, which makes the bar pulse,
    // and the text gets neither percent nor total.
    const guint64 total = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
    std::optional<int> percent;
    std::optional<std::string> total_text;
    double fraction = -1;
    if (total > 0) {
        fraction = static_cast<double>(received) / static_cast<double>(total);
        // Whole percents, rounded down: 1999 of 3000 bytes give 66.
        percent = static_cast<int>(received * 100 / total);
        total_text = size_text(total);
    }
    window->download_bar().progress(
        job.id, fraction,
        words_.saving(base_name(job.target), percent, size_text(received),
                      total_text ? std::optional<std::string_view>(*total_text) : std::nullopt));
}

void Downloads::on_failed(WebKitDownload*, GError* failure, gpointer job_ptr) {
    auto* job = static_cast<Job*>(job_ptr);
    job->failed = true;
    // Empty while no destination was reserved, so there is nothing to delete. Otherwise both the
    // reserved file and the engine's scratch file may be there.
    if (!job->partial.empty()) {
        g_unlink(job->partial.c_str());
        g_unlink((job->partial + kEngineScratchSuffix).c_str());
    }
    // A cancel, by the user or by us, needs no word (unless we cancelled
    // because of a failure, whose row stays); anything else does.
    if (g_error_matches(failure, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        WebWindow* window = job->window();
        // Harmless without a row: the bar ignores an id it does not know.
        if (window != nullptr && !job->reported) window->download_bar().remove(job->id);
    } else {
        job->owner->report_failure(*job, failure != nullptr ? failure->message : "unknown error");
    }
}

// Last signal of a download, so the job is retired here and not in on_failed, whose flag is still
// needed.
void Downloads::on_finished(WebKitDownload*, gpointer job_ptr) {
    auto* job = static_cast<Job*>(job_ptr);
    // The engine says "finished" after "failed" too.
    if (!job->failed) job->owner->complete(*job);
    job->owner->retire(*job);
}

// Moves the finished file into place, then tells the user where it is. The text depends on the
// name it really got: if the chosen one was taken, it names both.
void Downloads::complete(Job& job) {
    const std::string chosen = base_name(job.target);
    auto placed = place(job.partial, job.target, job.replaces);
    if (!placed) {
        g_unlink(job.partial.c_str());
        report_failure(job, placed.error());
        return;
    }
    const std::string& path = placed.value();
    const std::string name = base_name(path);
    const std::string folder = folder_of(path);
    const std::string text =
        path == job.target ? words_.saved(name, folder) : words_.saved_instead(chosen, name);
    if (WebWindow* window = job.window()) {
        auto& bar = window->download_bar();
        // settle() needs a row, and none was added if the window was missing earlier. The cancel
        // button made here has no action and is replaced at once by the next call.
        if (!job.running) bar.add(job.id, text, std::string(words_.cancel()), {});
        // The button's action holds its own copy of the folder, because the row can stay long
        // after the job is swept.
        bar.settle(job.id, text,
                   {{std::string(words_.open_folder()),
                     [folder] {
                         GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
                         if (uri) open_outside(uri.get());
                     }}},
                   std::string(words_.dismiss()));
    }
    announce(name, folder);
}

// The reason goes to stderr even when there is no window to show it in. Before a file is chosen
// the target is empty and a general name stands in.
void Downloads::report_failure(Job& job, const std::string& reason) {
    const std::string name = job.target.empty() ? std::string("download") : base_name(job.target);
    std::fprintf(stderr, "a download failed: %s\n", reason.c_str());
    job.reported = true;
    WebWindow* window = job.window();
    if (window == nullptr) return;
    auto& bar = window->download_bar();
    const std::string text = words_.failed(name, reason);
    if (!job.running) bar.add(job.id, text, std::string(words_.cancel()), {});
    // Stops show_progress() from writing over the reason with a late update.
    job.running = false;
    bar.settle(job.id, text, {}, std::string(words_.dismiss()));
}

void Downloads::announce(const std::string& name, const std::string& folder) {
    NotificationClient::Notice notice;
    notice.app_name = setup_.app_name;
    notice.title = std::string(words_.finished_title());
    notice.body = words_.saved(name, folder);
    notice.icon = setup_.app_id;
    notice.desktop_entry = setup_.app_id;
    notice.actions = {{"default", std::string(words_.open_folder())}, {"open-folder", std::string(words_.open_folder())}};
    // The id is known only once the service answers, so the folder is filed then. The closed
    // handler in the constructor removes the entry again.
    notices_.show(notice, [this, folder](Result<std::uint32_t> id) {
        // Without a notification service the bar's row is the only word.
        if (id) notice_folders_[id.value()] = folder;
    });
}

// Does not erase the job, since its caller is a signal handler that was given the job's address.
// Resetting the chooser drops a dialog that is still open.
void Downloads::retire(Job& job) {
    job.done = true;
    job.chooser.reset();
    g_signal_handlers_disconnect_by_data(job.download.get(), &job);
}

// Destroying a Job releases its download and its weak pointer, so this runs from on_started,
// before the new job is made, and never from a job's own handlers.
void Downloads::sweep() {
    std::erase_if(jobs_, [](const auto& entry) { return entry.second->done; });
}

}  // namespace webshell::gtk
