/*
 * Works out a rounded percentage from two byte counts and writes all three figures as JSON text.
 */
#include "update/progress.h"

#include <cmath>

namespace kivro::update {

int32_t progress_percent(uint64_t received, uint64_t total) {
    if (total == 0) return -1;
    const double percent = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    // The cap comes before the cast, so a huge ratio cannot overflow int32_t; 1 of 8 is 12.5 and
    // gives 13.
    return percent >= 100.0 ? 100 : static_cast<int32_t>(percent);
}

std::string progress_payload(uint64_t received, uint64_t total) {
    std::string json = "{\"received\":";
    json += std::to_string(received);
    json += ",\"total\":";
    json += std::to_string(total);
    json += ",\"percent\":";
    json += std::to_string(progress_percent(received, total));
    json += '}';
    return json;
}

}  // namespace kivro::update
