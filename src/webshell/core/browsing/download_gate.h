// Downloads a page may start without the user doing anything: a handful,
// then none until the user next presses a key or a button in the window.
#pragma once

namespace webshell {

class DownloadGate {
  public:
    static constexpr unsigned kUnasked = 3;

    void user_acted() { since_user_ = 0; }
    // Counts the download; false when it is one too many.
    bool admit() {
        if (since_user_ >= kUnasked) return false;
        ++since_user_;
        return true;
    }

  private:
    unsigned since_user_ = 0;
};

}  // namespace webshell
