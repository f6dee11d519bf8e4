#include "webshell/core/page_files/file_handover.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <utility>

#include "webshell/core/browsing/navigation_policy.h"
#include "webshell/core/text/user_texts.h"

namespace webshell {

std::string handover_type(std::string_view token) { return "application/x-webshell-handover-" + std::string(token); }

std::string random_handover_token() {
    std::random_device source;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        for (int digit = 0; digit < 8; ++digit, bits >>= 4) token += kDigits[bits & 0xF];
    }
    return token;
}

std::string hand_over_script(std::uint64_t number, const std::optional<HandoverTicket>& ticket) {
    // The accepted type is ours, its token hex digits: nothing to quote.
    std::string script = "webshellHandOver(" + std::to_string(number) + ", ";
    script += ticket ? "'" + handover_type(ticket->token) + "', " + (ticket->several ? "true" : "false") + ")"
                     : "null, false)";
    return script;
}

void FileHandover::drop_being_looked_at(const NativeWindow& window) { ++looking_[&window].drops; }

void FileHandover::outside_drop(NativeWindow& window, bool from_this_program, std::vector<DroppedFile> files) {
    remember_drop(window, from_this_program, std::move(files));
    // The page's drops that waited are answered once no drop is looked at.
    auto looking = looking_.find(&window);
    if (looking == looking_.end()) return;
    if (looking->second.drops > 0) --looking->second.drops;
    if (looking->second.drops == 0) answer_held_drops(window);
}

void FileHandover::remember_drop(const NativeWindow& window, bool from_this_program, std::vector<DroppedFile> files) {
    drops_.erase(&window);
    // A page's own drag names whatever it wrote: never a file to give.
    if (from_this_program) return;
    std::vector<std::string> paths;
    std::set<std::string, std::less<>> seen;
    for (auto& file : files) {
        if (file.plain && seen.insert(file.path).second) paths.push_back(std::move(file.path));
    }
    if (paths.empty()) return;
    const NativeWindow* key = &window;
    auto expiry = seam_.start_timer(seam_.timing.drop_counts_for, [this, key] { drops_.erase(key); });
    drops_[key] = Waiting{std::move(paths), std::move(expiry)};
}

bool FileHandover::may_receive(const NativeWindow& window, std::string_view frame_origin) const {
    if (!seam_.own_window(window)) return false;
    // The top document's origin, and only frames of that very origin.
    const std::string page = engine_origin(window.page_url());
    return frame_origin == page && seam_.covered(page);
}

void FileHandover::page_dropped(NativeWindow& window, std::string_view frame_origin, HandoverAnswer answer) {
    auto looking = looking_.find(&window);
    if (looking == looking_.end() || looking->second.drops == 0) {
        answer(take_drop(window, frame_origin));
        return;
    }
    // Its drop's addresses may still be being looked at: a file system that
    // hangs holds it no longer than the bound, and then it goes on with
    // what there is.
    Looking& waits = looking->second;
    waits.held.push_back(Looking::Held{std::string(frame_origin), std::move(answer)});
    if (!waits.expiry) {
        const NativeWindow* key = &window;
        waits.expiry = seam_.start_timer(kDroppedFilesLookedAtWithin, [this, key] { answer_held_drops(*key); });
    }
}

void FileHandover::answer_held_drops(const NativeWindow& window) {
    auto looking = looking_.find(&window);
    if (looking == looking_.end()) return;
    auto held = std::exchange(looking->second.held, {});
    looking->second.expiry.reset();
    if (looking->second.drops == 0) looking_.erase(looking);
    // In the order the page took them; the first takes the drop.
    for (auto& drop : held) drop.answer(take_drop(window, drop.frame_origin));
}

std::optional<HandoverTicket> FileHandover::take_drop(const NativeWindow& window, std::string_view frame_origin) {
    auto drop = drops_.find(&window);
    if (drop == drops_.end()) return std::nullopt;
    // Each outside drop is taken once, whoever took it.
    std::vector<std::string> paths = std::move(drop->second.paths);
    drops_.erase(drop);
    if (!may_receive(window, frame_origin)) return std::nullopt;
    return issue(window, std::move(paths), true);
}

void FileHandover::page_pasted(NativeWindow& window, std::string_view frame_origin, HandoverAnswer answer) {
    if (seam_.clipboard == nullptr || seam_.pasted_folder.empty() || !may_receive(window, frame_origin)) {
        answer(std::nullopt);
        return;
    }
    // Only one shell runs at a time: what is there before its first paste
    // is an earlier run's.
    if (!std::exchange(leftovers_removed_, true)) seam_.clipboard->remove_leftovers(seam_.pasted_folder);
    const std::string label = window.label();
    const std::uint64_t document = documents_[&window];
    const std::weak_ptr<FileHandover*> alive = self_;
    ClipboardImages* clipboard = seam_.clipboard;
    auto written = [this, alive, clipboard, label, document, answer = std::move(answer)](Result<std::string> path) {
        // The shell ended while the image was written: only the file goes.
        if (alive.expired()) {
            if (path) clipboard->remove(path.value());
            return;
        }
        if (!path) {
            std::fprintf(stderr, "%s\n", desktop_texts::cannot_keep_pasted_image(path.error()).c_str());
            answer(std::nullopt);
            return;
        }
        // The window or its document may have gone while the image was written.
        NativeWindow* window = seam_.find_window ? seam_.find_window(label) : nullptr;
        auto now = window == nullptr ? documents_.end() : documents_.find(window);
        if (now == documents_.end() || now->second != document) {
            clipboard->remove(path.value());
            answer(std::nullopt);
            return;
        }
        pasted_[window].push_back(path.value());
        answer(issue(*window, {std::move(path).value()}, false));
    };
    clipboard->save_image(seam_.pasted_folder, std::move(written));
}

HandoverTicket FileHandover::issue(const NativeWindow& window, std::vector<std::string> paths, bool several) {
    std::string token = seam_.make_token();
    const NativeWindow* key = &window;
    auto expiry = seam_.start_timer(seam_.timing.ticket_lasts, [this, key, token] {
        auto found = tickets_.find(key);
        if (found == tickets_.end()) return;
        std::erase_if(found->second, [&](const Ticket& ticket) { return ticket.token == token; });
    });
    tickets_[key].push_back(Ticket{token, std::move(paths), std::move(expiry)});
    return HandoverTicket{std::move(token), several};
}

std::optional<std::vector<std::string>> FileHandover::chooser_opened(NativeWindow& window,
                                                                     const std::vector<std::string>& types) {
    const std::string prefix = handover_type("");
    const bool names_a_handover =
        std::any_of(types.begin(), types.end(), [&](const std::string& type) { return type.starts_with(prefix); });
    if (!names_a_handover) return std::nullopt;
    auto found = tickets_.find(&window);
    if (found == tickets_.end() || types.size() != 1) return std::vector<std::string>{};
    auto& tickets = found->second;
    auto ticket = std::find_if(tickets.begin(), tickets.end(),
                               [&](const Ticket& t) { return handover_type(t.token) == types.front(); });
    if (ticket == tickets.end()) return std::vector<std::string>{};
    std::vector<std::string> paths = std::move(ticket->paths);
    tickets.erase(ticket);  // a token answers one chooser
    return paths;
}

void FileHandover::remove_pasted(const NativeWindow& window) {
    auto found = pasted_.find(&window);
    if (found == pasted_.end()) return;
    for (const auto& path : found->second) seam_.clipboard->remove(path);
    pasted_.erase(found);
}

void FileHandover::document_changed(const NativeWindow& window) {
    drops_.erase(&window);
    // The drops still looked at stay counted: their reports come all the same.
    if (auto looking = looking_.find(&window); looking != looking_.end()) {
        looking->second.held.clear();
        looking->second.expiry.reset();
    }
    tickets_.erase(&window);
    // The page's File objects go with its document, and with them the
    // need for their files.
    remove_pasted(window);
    ++documents_[&window];
}

void FileHandover::window_gone(const NativeWindow& window) {
    document_changed(window);
    looking_.erase(&window);
    documents_.erase(&window);
}

void FileHandover::finish() {
    while (!pasted_.empty()) remove_pasted(*pasted_.begin()->first);
}

FileHandover::~FileHandover() { finish(); }

}  // namespace webshell
