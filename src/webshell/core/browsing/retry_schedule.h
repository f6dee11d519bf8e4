// When to try a failed load again: a delay that doubles from one second and
// stops growing at a minute.
#pragma once

#include <chrono>

namespace webshell {

// The delay before attempt `attempt` (0 for the first retry).
std::chrono::seconds retry_delay(unsigned attempt);

}  // namespace webshell
