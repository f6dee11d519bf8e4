#include "speech/speech_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "webshell/core/text/utf8.h"

namespace kivro::speech {
namespace {

constexpr float kMinRate = 0.1f;
constexpr float kMaxRate = 2.0f;
constexpr float kDefaultRate = 1.0f;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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
    for (std::string_view rest = text; !rest.empty();) {
        // An ill-formed sequence reads as U+FFFD, which is no white space.
        const webshell::text::Utf8Step step = webshell::text::next_utf8(rest);
        if (!is_white_space(step.scalar)) return false;
        rest.remove_prefix(step.length);
    }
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
