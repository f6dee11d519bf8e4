/*
 * Holds one counter record per kind of effect: admit compares its use with the bound, user_acted
 * empties the records and spend fills them up. A kind's number indexes both the records and the
 * refusal texts, so the enum and the texts must keep the same order.
 */
#include "webshell/core/browsing/gesture_budget.h"

#include <cstdio>
#include <string>

namespace webshell {
namespace {

// The log lines; the download one is older than the others and kept as it was.
constexpr std::string_view kRefused[] = {
    "an outside address was not opened: one per user action",
    "a new window was refused: one per user action",
    "a download was refused: too many without the user acting",
};

}  // namespace

GestureBudget::GestureBudget(Bounds bounds, Log log) : bounds_(bounds), log_(std::move(log)) {
    if (!log_) {
        log_ = [](std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); };
    }
}

void GestureBudget::user_acted() {
    // Clears the logged flags along with the counts, so each kind may write a refusal again after
    // this act.
    counts_ = {};
    spent_ = false;
}

void GestureBudget::spend() {
    // The largest unsigned value makes `used < bound` false for any bound, until the next
    // user_acted.
    for (Count& count : counts_) count.used = ~0u;
    spent_ = true;
}

bool GestureBudget::admit(GestureEffect effect) {
    const auto index = static_cast<std::size_t>(effect);
    const unsigned bound = effect == GestureEffect::outside_open   ? bounds_.outside_opens
                           : effect == GestureEffect::child_window ? bounds_.child_windows
                                                                   : bounds_.save_choosers;
    Count& count = counts_[index];
    if (count.used < bound) {
        ++count.used;
        return true;
    }
    if (!count.logged) {
        count.logged = true;
        if (spent_) log_refusal(effect, "the user acted in a frame of another site");
        else log_(kRefused[index]);
    }
    return false;
}

void GestureBudget::refuse(GestureEffect effect, std::string_view why) {
    Count& count = counts_[static_cast<std::size_t>(effect)];
    if (count.logged_other) return;
    count.logged_other = true;
    log_refusal(effect, why);
}

void GestureBudget::log_refusal(GestureEffect effect, std::string_view why) {
    const std::string_view line = kRefused[static_cast<std::size_t>(effect)];
    // Keeps the text through the colon and the space after it, as in "a new window was refused: ",
    // then adds `why`; each text therefore needs a colon.
    log_(std::string(line.substr(0, line.find(':') + 2)) + std::string(why));
}

}  // namespace webshell
