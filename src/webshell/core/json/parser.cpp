// The reader behind Document::parse: one pass of recursive descent that
// appends each value to the document's node list in document order.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "webshell/core/json/document.h"
#include "webshell/core/text/utf8.h"

namespace webshell::json {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;  // U+FFFD REPLACEMENT CHARACTER
// Multiplying kOnes by a byte value repeats that byte in all eight positions; kHigh selects the
// top bit of each.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// Subtracting one borrows into the top bit of a zero byte, and ~v drops bytes whose top bit was
// already set. A borrow can also mark a 0x01 next to a zero byte, so the result tells whether
// there is a zero, not exactly where.
constexpr std::uint64_t has_zero_byte(std::uint64_t v) { return (v - kOnes) & ~v & kHigh; }

// Nonzero when any of the eight bytes ends a plain run inside a string: '"',
// '\', a control byte, or a byte of a multi-byte UTF-8 sequence (checked apart).
constexpr std::uint64_t attention(std::uint64_t w) {
    // XOR turns the byte looked for into zero. The third term marks bytes below 0x20: 0x0A - 0x20
    // wraps to 0xEA with its top bit set, while 'A' gives 0x21. The last term marks non-ASCII
    // bytes.
    return has_zero_byte(w ^ (kOnes * '"')) | has_zero_byte(w ^ (kOnes * '\\')) |
           ((w - kOnes * 0x20) & ~w & kHigh) | (w & kHigh);
}

// memcpy allows any alignment of `p`. Byte order does not matter, because callers only ask whether
// some byte matches.
std::uint64_t load_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Length of the valid UTF-8 sequence at `p` (first byte >= 0x80), or 0.
std::size_t utf8_length(const char* p, const char* end) {
    const text::Utf8Step step = text::next_utf8(std::string_view(p, static_cast<std::size_t>(end - p)));
    return step.valid ? step.length : 0;
}

// Writes one to four bytes without a bounds check, relying on the escape being longer than its
// result: six source bytes give at most three, a pair of twelve gives four. U+00E9 becomes 0xC3
// 0xA9.
char* put_utf8(char* out, std::uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Fills one Document in a single run. A container's node is pushed before its children and
// completed after them, so every subtree is one contiguous block of nodes. A method that fails has
// set error_ through fail(), and its callers pass the false up unchanged. On success p_ stands
// just past what was read.
class Parser {
  public:
    Parser(std::string_view text, Limits limits, Document& doc)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), limits_(limits), doc_(doc) {}

    Result<void> run() {
        doc_.nodes_.reserve(16);
        if (!parse_value()) return error(std::move(error_));
        skip_space();
        if (p_ != end_) {
            fail("unexpected characters after the value");
            return error(std::move(error_));
        }
        return {};
    }

  private:
    bool fail(std::string_view reason) {
        // The offset is wherever p_ stands now, counted from zero, so code that has read past the
        // culprit moves p_ back before failing.
        error_ = "invalid JSON at byte " + std::to_string(p_ - begin_) + ": ";
        error_.append(reason);
        return false;
    }

    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    std::uint32_t push(Type type) {
        doc_.nodes_.emplace_back();
        doc_.nodes_.back().type = type;
        return static_cast<std::uint32_t>(doc_.nodes_.size() - 1);
    }

    // Must run after the last descendant is pushed. In [1,[2]] the inner array is node 2 and its
    // element node 3, so the inner and the outer array both get end 4; a scalar at index 1 gets
    // end 2.
    void close(std::uint32_t index) {
        doc_.nodes_[index].end = static_cast<std::uint32_t>(doc_.nodes_.size());
    }

    bool parse_value() {
        skip_space();
        if (p_ == end_) return fail("unexpected end of text");
        switch (*p_) {
            case '{': return parse_container(Type::Object);
            case '[': return parse_container(Type::Array);
            case '"': return parse_string();
            case 't': return parse_word("true", Type::Boolean, 1);
            case 'f': return parse_word("false", Type::Boolean, 0);
            case 'n': return parse_word("null", Type::Null, 0);
            default:
                if (*p_ == '-' || is_digit(*p_)) return parse_number();
                return fail("unexpected character");
        }
    }

    // The length test keeps the comparison inside the text. Nothing is asked about the byte after
    // the word: in "truex" the word is accepted and the caller then fails on the 'x'.
    bool parse_word(std::string_view word, Type type, std::uint64_t bits) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
            return fail("unexpected character");
        }
        p_ += word.size();
        const auto index = push(type);
        doc_.nodes_[index].bits = bits;
        close(index);
        return true;
    }

    bool parse_container(Type type) {
        // Bounds the recursion; with the default limit the 1025th nested container fails. Only
        // success lowers depth_ again, since a failure ends the whole parse.
        if (++depth_ > limits_.max_depth) return fail("nested too deeply");
        const bool object = type == Type::Object;
        const char closer = object ? '}' : ']';
        // Kept as an index and not as a reference, because pushing the children can reallocate
        // nodes_.
        const auto index = push(type);
        ++p_;
        skip_space();
        std::uint32_t count = 0;
        // The empty container is handled only here, so a closer after a comma is refused: in
        // "[1,]" parse_value meets ']' and fails.
        if (p_ != end_ && *p_ == closer) {
            ++p_;
        } else {
            for (;;) {
                if (object) {
                    skip_space();
                    if (p_ == end_ || *p_ != '"') return fail("expected a member name");
                    // The name becomes an ordinary String node with the value's node directly
                    // behind it. Member and MemberIterator depend on this layout when they step to
                    // index_ + 1.
                    if (!parse_string()) return false;
                    skip_space();
                    if (p_ == end_ || *p_ != ':') return fail("expected ':'");
                    ++p_;
                }
                if (!parse_value()) return false;
                // Counts a member once, though its name and value take at least two nodes.
                ++count;
                skip_space();
                if (p_ == end_) return fail("unexpected end of text");
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ == closer) {
                    ++p_;
                    break;
                }
                return fail(object ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
        doc_.nodes_[index].size = count;
        close(index);
        --depth_;
        return true;
    }

    // Advances over bytes that need no work: anything but '"', '\', control
    // bytes and invalid UTF-8. Eight bytes at a time while they are plain ASCII.
    const char* scan_plain(const char* p) const {
        for (;;) {
            while (end_ - p >= 32) {
                if ((attention(load_word(p)) | attention(load_word(p + 8)) | attention(load_word(p + 16)) |
                     attention(load_word(p + 24))) != 0) {
                    // Some byte in these 32 needs a look; the eight-byte loop and then the
                    // single-byte steps below close in on it.
                    break;
                }
                p += 32;
            }
            while (end_ - p >= 8 && attention(load_word(p)) == 0) p += 8;
            // The loops above can consume everything, so the end is tested before the byte is
            // read.
            if (p == end_) return p;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20) return p;
            if (c < 0x80) {
                ++p;
                continue;
            }
            // A valid sequence is skipped whole and the fast loops resume. On an invalid one the
            // pointer stays at its first byte, which becomes the offset in the error.
            const std::size_t n = utf8_length(p, end_);
            if (n == 0) return p;
            p += n;
        }
    }

    // Called only when the scan stopped at neither a quote nor a backslash, so after the first two
    // cases only invalid UTF-8 is left.
    bool string_stop_error() {
        if (p_ == end_) return fail("unterminated string");
        if (static_cast<unsigned char>(*p_) < 0x20) return fail("control character in string");
        return fail("invalid UTF-8 in string");
    }

    bool parse_string() {
        ++p_;  // the opening quote
        const char* start = p_;
        p_ = scan_plain(p_);
        if (p_ != end_ && *p_ == '"') {
            const auto index = push(Type::String);
            // No escapes were met, so the node views the input itself.
            doc_.nodes_[index].text = std::string_view(start, static_cast<std::size_t>(p_ - start));
            close(index);
            ++p_;
            return true;
        }
        if (p_ == end_ || *p_ != '\\') return string_stop_error();

        // Escapes: the contents are written out. Unescaped text is never
        // longer than its source, so one buffer the size of the rest of the
        // input holds every escaped string from here on and never moves.
        if (!doc_.unescaped_) {
            unescaped_next_ = new char[static_cast<std::size_t>(end_ - start)];
            // The document owns the buffer. Moving the document moves the pointer and not the
            // characters, so the nodes' views stay valid.
            doc_.unescaped_.reset(unescaped_next_);
        }
        char* const out_start = unescaped_next_;
        char* out = out_start;
        // The plain run before the first escape is copied too, since the contents must be
        // contiguous.
        std::memcpy(out, start, static_cast<std::size_t>(p_ - start));
        out += p_ - start;
        for (;;) {
            if (p_ == end_ || *p_ != '\\') {
                if (p_ != end_ && *p_ == '"') break;
                return string_stop_error();
            }
            // Each round handles one escape and the plain run after it. Between two adjacent
            // escapes that run is empty and the copy moves zero bytes.
            if (!unescape(out)) return false;
            const char* run_end = scan_plain(p_);
            std::memcpy(out, p_, static_cast<std::size_t>(run_end - p_));
            out += run_end - p_;
            p_ = run_end;
        }
        ++p_;
        // The next escaped string is written directly behind this one.
        unescaped_next_ = out;
        const auto index = push(Type::String);
        doc_.nodes_[index].text = std::string_view(out_start, static_cast<std::size_t>(out - out_start));
        close(index);
        return true;
    }

    bool read_hex4(std::uint32_t& value) {
        // Checked first so that the four reads stay inside the text. p_ advances only once all
        // four digits are good; "00E9" gives 233.
        if (end_ - p_ < 4) return fail("bad \\u escape");
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(p_[i]);
            if (digit < 0) return fail("bad \\u escape");
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        p_ += 4;
        return true;
    }

    // One escape at p_ (the backslash), written to `out`.
    bool unescape(char*& out) {
        ++p_;
        if (p_ == end_) return fail("unterminated string");
        const char c = *p_++;
        switch (c) {
            case '"': *out++ = '"'; return true;
            case '\\': *out++ = '\\'; return true;
            case '/': *out++ = '/'; return true;
            case 'b': *out++ = '\b'; return true;
            case 'f': *out++ = '\f'; return true;
            case 'n': *out++ = '\n'; return true;
            case 'r': *out++ = '\r'; return true;
            case 't': *out++ = '\t'; return true;
            case 'u': break;
            // Steps back onto the unknown letter so that the error names its offset: for the text
            // "\q" with its quotes, that is byte 2.
            default: --p_; return fail("unknown escape");
        }
        std::uint32_t cp = 0;
        if (!read_hex4(cp)) return false;
        // A page's strings are UTF-16 and may hold a lone surrogate (a text
        // cut in the middle of a pair); JSON.stringify writes it as an
        // escape, which the grammar allows. It reads as U+FFFD, as when such
        // a string is turned into UTF-8 anywhere else, so the call is not
        // lost over one character.
        if (cp >= 0xDC00 && cp <= 0xDFFF) cp = kReplacement;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            const char* after_high = p_;
            if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                p_ += 2;
                if (!read_hex4(low)) return false;
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
                p_ = after_high;  // whatever follows is read on its own
                cp = kReplacement;
            }
        }
        out = put_utf8(out, cp);
        return true;
    }

    bool parse_number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !is_digit(*p_)) return fail("bad number");
        const char* digits = p_;
        // A leading zero ends the integer part. In "01" the number read is 0, and the caller then
        // fails on the '1'.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        const char* digits_end = p_;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == end_ || !is_digit(*p_)) return fail("bad number");
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !is_digit(*p_)) return fail("bad number");
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }

        detail::Node node;
        node.type = Type::Number;
        node.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        node.kind = NumberKind::Fraction;
        if (integer) {
            std::uint64_t magnitude = 0;
            bool overflow = false;
            for (const char* d = digits; d != digits_end; ++d) {
                const auto digit = static_cast<std::uint64_t>(*d - '0');
                // The bound is rearranged so that the multiplication below cannot wrap. With
                // magnitude 1844674407370955161, a next digit of 5 just fits and gives the largest
                // uint64_t, while a 6 sets overflow.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    overflow = true;
                    break;
                }
                magnitude = magnitude * 10 + digit;
            }
            constexpr auto kInt64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            // The negative range reaches one further than the positive: -9223372036854775808 is
            // still Int64, and the next lower integer is BigInteger.
            if (overflow || (negative && magnitude > kInt64Max + 1)) {
                node.kind = NumberKind::BigInteger;
            } else if (negative) {
                node.kind = NumberKind::Int64;
                // Negating as unsigned avoids signed overflow at the minimum. For -5 the bits hold
                // 2^64 - 5, which int64() casts back to -5.
                node.bits = ~magnitude + 1;  // two's complement of the magnitude
                node.number = -static_cast<double>(magnitude);
            } else {
                node.kind = magnitude > kInt64Max ? NumberKind::Uint64 : NumberKind::Int64;
                node.bits = magnitude;
                node.number = static_cast<double>(magnitude);
            }
        }
        if (node.kind == NumberKind::Fraction || node.kind == NumberKind::BigInteger) {
            // These two kinds leave bits at zero; their value is found only in number and in the
            // literal.
            if (!to_double(start, p_, digits, digits_end, node.number)) return false;
        }
        doc_.nodes_.push_back(node);
        close(static_cast<std::uint32_t>(doc_.nodes_.size() - 1));
        return true;
    }

    // The literal [start, end) as the nearest double. A literal below the
    // smallest double becomes zero; one above the largest is refused.
    bool to_double(const char* start, const char* end, const char* digits, const char* digits_end, double& out) {
        const auto [ptr, ec] = std::from_chars(start, end, out);
        if (ec == std::errc() && ptr == end && std::isfinite(out)) return true;
        // from_chars reports too large and too small with the same code, so overflows() tells them
        // apart: 1e-400 becomes 0, -1e-400 becomes -0.0, and 1e400 is refused.
        if (ec == std::errc::result_out_of_range && !overflows(digits, digits_end, end)) {
            out = *start == '-' ? -0.0 : 0.0;
            return true;
        }
        // Back to the literal's start, so the error names where the number begins.
        p_ = start;
        return fail("number out of range");
    }

    // Whether the literal's decimal magnitude is large (rather than tiny).
    static bool overflows(const char* digits, const char* digits_end, const char* end) {
        long magnitude = 0;  // position of the first significant digit
        const char* p = digits;
        while (p != digits_end && *p == '0') ++p;
        // 1500 gives 4, its count of integer digits. 0.001 gives -2, one less for each zero after
        // the point.
        if (p != digits_end) {
            magnitude = digits_end - p;
        } else if (p != end && *p == '.') {
            ++p;
            while (p != end && *p == '0') {
                ++p;
                --magnitude;
            }
        }
        while (p != end && *p != 'e' && *p != 'E') ++p;
        if (p != end) {
            ++p;
            const bool negative = *p == '-';
            if (*p == '-' || *p == '+') ++p;
            long exponent = 0;
            for (; p != end; ++p) {
                // Digits past this cap are ignored, which holds the exponent at 999999999 or less
                // and within a 32-bit long.
                if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
            }
            magnitude += negative ? -exponent : exponent;
        }
        // Only literals already out of range come here, so the sign is enough: 123e-400 gives -397
        // and is tiny, 0.001e400 gives 398 and is large.
        return magnitude > 0;
    }

    const char* begin_;
    // The next unread byte.
    const char* p_;
    const char* end_;
    Limits limits_;
    Document& doc_;
    std::size_t depth_ = 0;
    // The next free byte in the document's unescaped_ buffer; null until the first string with an
    // escape.
    char* unescaped_next_ = nullptr;
    std::string error_;
};

Result<Document> Document::parse(std::string_view text, Limits limits) {
    // Node indexes, ends and counts are 32-bit. Each node uses up at least one byte of text, so
    // this limit keeps them all in range.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return error("invalid JSON: text too large");
    Document doc;
    Parser parser(text, limits, doc);
    WEBSHELL_TRY(parser.run());
    return doc;
}

}  // namespace webshell::json
