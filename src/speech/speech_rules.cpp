#include "speech/speech_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivro::speech {
namespace {

constexpr float kMinRate = 0.1f;
constexpr float kMaxRate = 2.0f;
constexpr float kDefaultRate = 1.0f;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the scalar starting at text[i] and advances i; a malformed sequence
// yields a value that is no white space.
char32_t decode(const std::string& text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || !is_continuation(static_cast<unsigned char>(text[i]))) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return c;
}

}  // namespace

float narrow_rate(std::optional<double> rate) {
    if (!rate || std::isnan(*rate)) return kDefaultRate;
    // Beyond the float range the conversion itself would be undefined; the
    // clamp sends such values to the bounds anyway.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    if (*rate > kFloatMax) return std::numeric_limits<float>::infinity();
    if (*rate < -kFloatMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(*rate);
}

std::string rate_text(float rate) {
    const float clamped = std::clamp(rate, kMinRate, kMaxRate);
    const float shifted = clamped - 1.0f;
    const float scaled = shifted * 100.0f;
    return std::to_string(static_cast<int>(std::round(scaled)));
}

std::string language_code(const std::string& lang) { return lang.substr(0, lang.find_first_of("-_")); }

std::string take_scalars(const std::string& text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen == limit) return text.substr(0, i);
        ++seen;
    }
    return text;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool is_blank(const std::string& text) {
    for (std::size_t i = 0; i < text.size();)
        if (!is_white_space(decode(text, i))) return false;
    return true;
}

std::vector<std::string> speaking_arguments(const std::string& text, const std::optional<std::string>& lang,
                                            float rate) {
    std::vector<std::string> args{"-r", rate_text(rate)};
    if (lang) {
        args.push_back("-l");
        args.push_back(language_code(*lang));
    }
    args.push_back("-w");
    args.push_back("--");
    args.push_back(text);
    return args;
}

}  // namespace kivro::speech
