// What one act of the user allows a page: at most a few effects that reach
// past its window (an address opened by another program, a new window, a
// save chooser), counted across every window and frame of the shell since
// the user last pressed a key or a button. What goes past the bound is
// refused without a word to the page; the first refusal of each kind after
// an act is written to the log, so a flood leaves one line, not thousands.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace webshell {

enum class GestureEffect : std::uint8_t { outside_open, child_window, save_chooser };

struct GestureBounds {
    unsigned outside_opens = 1;
    unsigned child_windows = 1;
    // A page may start a handful of downloads from one act (or before the
    // user first acts): an export of several files.
    unsigned save_choosers = 3;
};

class GestureBudget {
  public:
    using Bounds = GestureBounds;
    using Log = std::function<void(std::string_view line)>;

    // The log goes to standard error unless one is given.
    explicit GestureBudget(Bounds bounds = Bounds(), Log log = {});

    // The user pressed a key or a button in one of the shell's windows:
    // every allowance starts afresh.
    void user_acted();
    // The act was the user's in a frame of another site: it allows nothing.
    void spend();
    // Counts the effect; false when it is one too many for this act.
    bool admit(GestureEffect effect);
    // An effect refused for a reason of the caller's, logged in the same way:
    // once per act, whatever the flood.
    void refuse(GestureEffect effect, std::string_view why);

    const Bounds& bounds() const { return bounds_; }

  private:
    struct Count {
        unsigned used = 0;
        bool logged = false;
        bool logged_other = false;  // a refusal of the caller's
    };

    void log_refusal(GestureEffect effect, std::string_view why);

    Bounds bounds_;
    Log log_;
    std::array<Count, 3> counts_{};
    bool spent_ = false;  // by an act in a frame of another site
};

}  // namespace webshell
