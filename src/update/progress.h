// The figures of the update progress event.
#pragma once

#include <cstdint>
#include <string>

namespace kivro::update {

// 0..100, rounded half away from zero and capped at 100; -1 when no total
// was announced (`total` 0).
int32_t progress_percent(uint64_t received, uint64_t total);

// The event's payload, compact: {"received":N,"total":N,"percent":N}.
std::string progress_payload(uint64_t received, uint64_t total);

}  // namespace kivro::update
