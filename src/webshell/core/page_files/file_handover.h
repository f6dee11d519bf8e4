// Files the user brings into a window from other programs (files dropped
// from a file manager, an image pasted from the clipboard) become the page's
// own File objects, backed by the files on disk. Where the engine gives the
// page no files of its own accord (a drop; a pasted image, on some
// releases), the backend's page side catches the page's drop or paste, asks
// here, and opens one file chooser of its own that this
// controller answers with the files.
//
// Decided here: which pages get files (the application's own windows, a
// document of a covered origin, in its top frame or a frame of the same
// origin: never another origin's frame, a window a page opened or an
// outside page); which drops count (one that just came from another
// program's drag, never a drag that began in the shell's own views, each
// drop once; a page's drop waits, within a bound, while the view looks at
// what a drop's addresses name); which files go (plain files, each once, in
// the order dropped); that the chooser answered is the one the hand-over opened (a one-time
// token in its accepted types, for a short time only); and where a pasted
// image is written (a folder of its own under the application's cache
// folder) and that it goes with the document it was pasted into.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/loop_timer.h"
#include "webshell/core/native_window.h"
#include "webshell/core/origin_cover.h"
#include "webshell/core/page_files/clipboard_images.h"

namespace webshell {

// A file named by a drop, as the backend found it on disk.
struct DroppedFile {
    std::string path;
    bool plain = false;  // a plain file: not a folder, a device, a socket, or gone
};

// What the page side is told to do with a hand-over: open its chooser with
// the accepted type `handover_type(token)`, for one file or several.
struct HandoverTicket {
    std::string token;
    bool several = false;
};

// The type a hand-over's chooser accepts, which names it among the page's
// own choosers.
std::string handover_type(std::string_view token);

// A fresh token that no page can guess: 128 random bits in hex.
std::string random_handover_token();

// The answer to the page side's held-back event `number`
// (PageScript::file_handover): the backend evaluates it in the shell's own
// script world of the top document as the user's act, so that the
// ticket's chooser may open, and leaves the page no activation. Without a
// ticket, the event goes on without files.
std::string hand_over_script(std::uint64_t number, const std::optional<HandoverTicket>& ticket);

// How long the page side's held-back drop waits while the backend looks at
// what a drop's addresses name (off the loop, between
// on_drop_being_looked_at and on_drop_received): a local disk answers at
// once; a mount that hangs past it, and the page gets its drop without files.
inline constexpr std::chrono::milliseconds kDroppedFilesLookedAtWithin{1'000};

// Gets the ticket a page's held-back drop or paste is answered with, or
// none; now or later.
using HandoverAnswer = std::function<void(std::optional<HandoverTicket>)>;

struct HandoverTiming {
    // A page's drop counts for an outside drop this recent.
    std::chrono::milliseconds drop_counts_for{3'000};
    // A ticket's chooser must open within this time.
    std::chrono::milliseconds ticket_lasts{5'000};
};

class FileHandover {
  public:
    struct Seam {
        OriginCover covered;
        // True for the application's own windows, false for those pages opened.
        std::function<bool(const NativeWindow&)> own_window;
        StartTimer start_timer;
        std::function<std::string()> make_token = random_handover_token;
        HandoverTiming timing{};
        // Where pasted images go (null: pages get none), a folder of the
        // application's own, and the windows by label, for answers that
        // come later.
        ClipboardImages* clipboard = nullptr;
        std::string pasted_folder;
        std::function<NativeWindow*(const std::string& label)> find_window;
    };
    explicit FileHandover(Seam seam) : seam_(std::move(seam)) {}
    ~FileHandover();
    FileHandover(const FileHandover&) = delete;
    FileHandover& operator=(const FileHandover&) = delete;

    // A drag ended in a drop on `window`'s view, and the backend looks at
    // what its addresses name: outside_drop follows once it has.
    void drop_being_looked_at(const NativeWindow& window);
    // A drag ended in a drop on `window`'s view, naming `files`;
    // `from_this_program` when the drag began in one of the shell's own
    // views (a page's own drag, which may name any file it likes).
    void outside_drop(NativeWindow& window, bool from_this_program, std::vector<DroppedFile> files);
    // The page took a drop of file addresses in a frame of `frame_origin`:
    // `answer` gets the ticket that brings it the files of the outside
    // drop, or none; at once, or while a drop's addresses are looked at,
    // once they all have been or kDroppedFilesLookedAtWithin has passed.
    void page_dropped(NativeWindow& window, std::string_view frame_origin, HandoverAnswer answer);
    // Whether a frame of `frame_origin` in `window` may be given files at all.
    bool may_receive(const NativeWindow& window, std::string_view frame_origin) const;
    // The page took a paste while the clipboard holds an image, in a frame
    // of `frame_origin`: `answer` gets the ticket that brings it the image
    // as a file, or none; later, once the image is written.
    void page_pasted(NativeWindow& window, std::string_view frame_origin, HandoverAnswer answer);
    // A file chooser opened in `window`, accepting `types`: the files it is
    // answered with when it is a ticket's; an empty list (it is cancelled,
    // never shown) when it names a hand-over no ticket holds (one taken, or
    // too late); none for every other chooser (the page's own, which the
    // user answers).
    std::optional<std::vector<std::string>> chooser_opened(NativeWindow& window, const std::vector<std::string>& types);
    // The window's document changed, or the window went: what waited for it
    // goes (a held drop unanswered: its document is gone).
    void document_changed(const NativeWindow& window);
    void window_gone(const NativeWindow& window);
    // The shell ends: every pasted image's file goes.
    void finish();

  private:
    struct Waiting {
        std::vector<std::string> paths;
        std::unique_ptr<LoopTimer> expiry;
    };
    struct Ticket {
        std::string token;
        std::vector<std::string> paths;
        std::unique_ptr<LoopTimer> expiry;
    };
    // The drops a window's view has reported but not yet looked at, and
    // the page's drops that wait for them, at most until `expiry`.
    struct Looking {
        int drops = 0;
        struct Held {
            std::string frame_origin;
            HandoverAnswer answer;
        };
        std::vector<Held> held;
        std::unique_ptr<LoopTimer> expiry;
    };
    void remember_drop(const NativeWindow& window, bool from_this_program, std::vector<DroppedFile> files);
    std::optional<HandoverTicket> take_drop(const NativeWindow& window, std::string_view frame_origin);
    void answer_held_drops(const NativeWindow& window);
    HandoverTicket issue(const NativeWindow& window, std::vector<std::string> paths, bool several);
    void remove_pasted(const NativeWindow& window);

    Seam seam_;
    std::map<const NativeWindow*, Waiting> drops_;                    // the last outside drop of each window
    std::map<const NativeWindow*, Looking> looking_;                  // drops still being looked at
    std::map<const NativeWindow*, std::vector<Ticket>> tickets_;      // tickets not yet answered
    std::map<const NativeWindow*, std::vector<std::string>> pasted_;  // the files of each window's document
    std::map<const NativeWindow*, std::uint64_t> documents_;          // each window's documents so far
    bool leftovers_removed_ = false;  // what an earlier run left, once, before this run's first paste
    // Writes still running hold it weakly: they touch nothing of this once it is gone.
    std::shared_ptr<FileHandover*> self_ = std::make_shared<FileHandover*>(this);
};

}  // namespace webshell
