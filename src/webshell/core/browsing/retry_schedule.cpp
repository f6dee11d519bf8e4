#include "webshell/core/browsing/retry_schedule.h"

namespace webshell {

std::chrono::seconds retry_delay(unsigned attempt) {
    constexpr std::chrono::seconds cap{60};
    if (attempt >= 6) return cap;  // 2^6 s is past the cap already
    const std::chrono::seconds delay{1u << attempt};
    return delay < cap ? delay : cap;
}

}  // namespace webshell
