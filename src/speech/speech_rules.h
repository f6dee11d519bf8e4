// The pure rules of the speech commands: how the page's text, language and
// rate become the speech client's arguments. No system calls here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kivro::speech {

// Longest text handed to the client, in Unicode scalar values.
inline constexpr std::size_t kMaxSpokenScalars = 400;

// The page's rate as the commands use it: absent means 1.0, a given number is
// narrowed to single precision.
float narrow_rate(std::optional<double> rate);

// The client's "-r" value: the rate clamped to 0.1..2.0, (rate - 1) * 100 in
// single precision, rounded half away from zero; always -90..100.
std::string rate_text(float rate);

// The part of a language tag before its first "-" or "_" (all of it when it
// holds neither); letter case is kept. May be empty.
std::string language_code(const std::string& lang);

// The first `limit` Unicode scalar values of UTF-8 text (all of it if shorter).
std::string take_scalars(const std::string& text, std::size_t limit);

// True for the code points of the Unicode White_Space property.
bool is_white_space(char32_t c);

// True when UTF-8 text is empty or holds only White_Space characters.
bool is_blank(const std::string& text);

// The speaking run's arguments after the program name: "-r" RATE ["-l" CODE]
// "-w" "--" TEXT. "-w" keeps the client connected until the speech ends, so a
// server it started is not shut down mid-sentence; "--" makes a text that
// begins with "-" text, not an option.
std::vector<std::string> speaking_arguments(const std::string& text, const std::optional<std::string>& lang,
                                            float rate);

}  // namespace kivro::speech
