#include "webshell/core/loop_handle.h"

#include <string>

namespace webshell {

bool LoopHandle::emit(std::string_view event, std::string payload_json) {
    if (platform_.on_loop_thread()) {
        // Delivered now, so the event reaches the pages before the reply of
        // the command that emitted it.
        bus_.emit(std::string(event), payload_json);
        return true;
    }
    platform_.run_on_loop([bus = &bus_, event = std::string(event), payload = std::move(payload_json)] {
        bus->emit(event, payload);
    });
    return true;
}

void LoopHandle::exit(int status) {
    status_.store(status);
    platform_.quit_when_idle();
}

}  // namespace webshell
