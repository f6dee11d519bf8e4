// The basic URL parser: one pass of a state machine over the cleaned input.
#include <string>
#include <vector>

#include "webshell/core/url/chars.h"
#include "webshell/core/url/host.h"
#include "webshell/core/text/utf8.h"
#include "webshell/core/url/percent_encode.h"
#include "webshell/core/url/url.h"

namespace webshell::url {

namespace {

// Real bytes come out of at() as 0 to 255, so -1 can't collide with one, and a NUL byte in the
// input isn't taken for the end. Code that casts c to char rules this value out first.
constexpr int kEof = -1;

enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// Accepts both "C:" and the older spelling "C|"; the path state rewrites the second to the first
// before storing it.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && chars::is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// Stricter than the test above: stored segments already have ':', so a '|' here means an ordinary
// segment.
bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && chars::is_ascii_alpha(s[0]) && s[1] == ':';
}

// The two characters must be the whole segment: "C|/x" and "C:" match, while "C|x" doesn't.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (chars::to_ascii_lower(a[i]) != chars::to_ascii_lower(b[i])) return false;
    }
    return true;
}

// Segments are tested after percent-encoding, but the path encode set leaves '%' and '.' alone, so
// "%2e" or "%2E" arrives here just as it was typed and still counts as a dot.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

// The leading and trailing C0 controls and spaces go, and so do all tabs and
// newlines inside.
std::string clean_input(std::string_view input) {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && chars::is_c0_control_or_space(input[begin])) ++begin;
    while (end > begin && chars::is_c0_control_or_space(input[end - 1])) --end;
    std::string out;
    out.reserve(end - begin);
    // Removing characters before the state machine starts lets it look ahead and step back by
    // plain byte counts, without skipping anything.
    for (std::size_t i = begin; i < end; ++i) {
        if (!chars::is_tab_or_newline(input[i])) out += input[i];
    }
    return out;
}

// The inverse of the join in Parser::finish(). A trailing slash gives a last empty segment:
// "/a/b/" becomes "a", "b", "", and "/" becomes a single "". An empty or opaque path gives no
// segments at all, which differs from one empty segment.
std::vector<std::string> split_path(const Url& url) {
    std::vector<std::string> segments;
    if (url.opaque_path || url.path.empty()) return segments;
    std::size_t start = 1;  // a list path always starts with '/'
    while (true) {
        const std::size_t slash = url.path.find('/', start);
        if (slash == std::string::npos) {
            segments.push_back(url.path.substr(start));
            return segments;
        }
        segments.push_back(url.path.substr(start, slash - start));
        start = slash + 1;
    }
}

// Holds the state for one parse. run() fills url_ directly, except for the path, which grows in
// path_ or opaque_path_ until finish() turns it into text. finish() moves the results out, so an
// object can run only once. The base is borrowed and must outlive run(); it may be null, and the
// states that read it without a check are entered only where it was found non-null.
class Parser {
  public:
    Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

    Result<Url> run();

  private:
    // The cast to unsigned char keeps bytes from 0x80 up from turning negative and being confused
    // with kEof.
    int at(std::ptrdiff_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < input_.size()
                   ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                   : kEof;
    }
    // The text after the current byte, used to look ahead. At the end of the input pointer_ + 1
    // lies past the size, hence the bounds test before substr.
    std::string_view remaining() const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    // Unlike remaining(), this includes the current byte, as the drive letter tests need the text
    // from its first letter.
    std::string_view from_pointer() const {
        const auto here = static_cast<std::size_t>(pointer_);
        return here < input_.size() ? std::string_view(input_).substr(here) : std::string_view();
    }
    bool special() const { return url_.special(); }

    void shorten_path() {
        if (url_.scheme == "file" && path_.size() == 1 && is_normalized_windows_drive_letter(path_[0])) {
            return;
        }
        if (!path_.empty()) path_.pop_back();
    }

    // Copies neither the path nor the query, because the callers differ in which of those they
    // inherit.
    void copy_base_authority() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }

    Url finish();

    std::string input_;
    const Url* base_;
    Url url_;
    // Segments are kept without slashes and already percent-encoded. No entries means an empty
    // path, while one empty entry means "/".
    std::vector<std::string> path_;
    std::string opaque_path_;
    // Signed, because states step back by one even at index 0, and the loop's increment then
    // brings it back.
    std::ptrdiff_t pointer_ = 0;
};

Url Parser::finish() {
    if (url_.opaque_path) {
        url_.path = std::move(opaque_path_);
    } else {
        url_.path.clear();
        // The slash goes before each segment, which is why split_path can rely on a leading '/':
        // "a", "" gives "/a/".
        for (const std::string& segment : path_) {
            url_.path += '/';
            url_.path += segment;
        }
    }
    return std::move(url_);
}

Result<Url> Parser::run() {
    State state = State::scheme_start;
    // Collects the piece being read: scheme, credentials, host, port or path segment. Each state
    // must leave it empty for the next one, except where file_host passes on a drive letter.
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;

    // Each turn hands one byte, or kEof, to the current state. A state that wants its successor to
    // see the same byte decrements pointer_, which cancels this increment; an extra ++pointer_
    // skips a byte that was already checked by looking ahead.
    for (pointer_ = 0;; ++pointer_) {
        const int c = at(pointer_);
        switch (state) {
            case State::scheme_start:
                if (c != kEof && chars::is_ascii_alpha(static_cast<char>(c))) {
                    buffer += chars::to_ascii_lower(static_cast<char>(c));
                    state = State::scheme;
                } else {
                    state = State::no_scheme;
                    --pointer_;
                }
                break;

            case State::scheme:
                if (c != kEof && (chars::is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' ||
                                  c == '-' || c == '.')) {
                    buffer += chars::to_ascii_lower(static_cast<char>(c));
                } else if (c == ':') {
                    url_.scheme = std::move(buffer);
                    buffer.clear();
                    // The file scheme is special too, so it has to be tested before the two
                    // special() branches, which would send it to the wrong states.
                    if (url_.scheme == "file") {
                        state = State::file;
                    } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
                        state = State::special_relative_or_authority;
                    } else if (special()) {
                        state = State::special_authority_slashes;
                    } else if (remaining().starts_with('/')) {
                        state = State::path_or_authority;
                        // Skips the slash just seen, so the next state looks at the byte after it:
                        // another '/' starts an authority, anything else a path.
                        ++pointer_;
                    } else {
                        // No slash after the colon, as in "mailto:x", so the rest is one text that
                        // is never split into segments.
                        url_.opaque_path = true;
                        state = State::opaque_path;
                    }
                } else {
                    buffer.clear();
                    state = State::no_scheme;
                    // What looked like a scheme wasn't one, as in "a/b", so reading starts again
                    // from the first byte; the increment turns -1 into 0.
                    pointer_ = -1;
                }
                break;

            case State::no_scheme:
                // This check covers the later relative states, which use base_ without testing it.
                if (base_ == nullptr) return error("relative URL without a base");
                if (base_->opaque_path && c != '#') return error("relative URL with an opaque base");
                if (base_->opaque_path) {
                    url_.scheme = base_->scheme;
                    url_.opaque_path = true;
                    // Only the fragment changes here, so the path is copied as text. It goes into
                    // opaque_path_ because finish() overwrites url_.path from there.
                    opaque_path_ = base_->path;
                    url_.query = base_->query;
                    url_.fragment = "";
                    state = State::fragment;
                } else if (base_->scheme != "file") {
                    state = State::relative;
                    --pointer_;
                } else {
                    state = State::file;
                    --pointer_;
                }
                break;

            // Two slashes start a new authority; anything else falls back to a relative reference,
            // with the current byte read again.
            case State::special_relative_or_authority:
                if (c == '/' && remaining().starts_with('/')) {
                    state = State::special_authority_ignore_slashes;
                    ++pointer_;
                } else {
                    state = State::relative;
                    --pointer_;
                }
                break;

            case State::path_or_authority:
                if (c == '/') {
                    state = State::authority;
                } else {
                    state = State::path;
                    --pointer_;
                }
                break;

            case State::relative:
                // Must come before the special() calls below: a reference without a scheme arrives
                // here with an empty one, and '\\' would then not count as a slash.
                url_.scheme = base_->scheme;
                if (c == '/' || (special() && c == '\\')) {
                    state = State::relative_slash;
                } else {
                    copy_base_authority();
                    path_ = split_path(*base_);
                    // For an empty reference this copy is the final result: path and query of the
                    // base stay, and its fragment isn't taken over.
                    url_.query = base_->query;
                    if (c == '?') {
                        url_.query = "";
                        state = State::query;
                    } else if (c == '#') {
                        url_.fragment = "";
                        state = State::fragment;
                    } else if (c != kEof) {
                        url_.query.reset();
                        shorten_path();
                        state = State::path;
                        --pointer_;
                    }
                }
                break;

            case State::relative_slash:
                if (special() && (c == '/' || c == '\\')) {
                    state = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    state = State::authority;
                } else {
                    copy_base_authority();
                    state = State::path;
                    --pointer_;
                }
                break;

            case State::special_authority_slashes:
                state = State::special_authority_ignore_slashes;
                if (c == '/' && remaining().starts_with('/')) {
                    ++pointer_;
                } else {
                    --pointer_;
                }
                break;

            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --pointer_;
                }
                break;

            case State::authority:
                if (c == '@') {
                    // An earlier '@' turned out to belong to the credentials, so it is put back in
                    // encoded form. In "a@b@h" the second '@' finds "b" in the buffer and appends
                    // "%40b", making the username "a%40b". The userinfo set leaves '%' alone, so
                    // this isn't encoded twice.
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char b : buffer) {
                        // Only the first ':' separates; later ones are encoded as part of the
                        // password, so "u:p:q@" gives "u" and "p%3Aq". The flag outlives this
                        // loop, so text before a further '@' goes to the password as well.
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        append_percent_encoded(password_token_seen ? url_.password : url_.username, b,
                                               EncodeSet::userinfo);
                    }
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    // Credentials need a host after them whatever the scheme. Without credentials
                    // an empty one is left to the host state to judge.
                    if (at_sign_seen && buffer.empty()) return error("empty host");
                    // Only now is it known that the buffer was host and port, not credentials, so
                    // it is read again. For "u@h:1/" the buffer is "h:1"; going back 4 from '/'
                    // lands on '@', and the increment then moves to 'h'.
                    pointer_ -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    state = State::host;
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::host:
                // Colons within brackets belong to an IPv6 address, so in "[::1]:80" only the last
                // one ends the host.
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return error("empty host");
                    // The second argument asks for an opaque host, the kind used by schemes that
                    // aren't special.
                    WEBSHELL_TRY_LET(host, parse_host(buffer, !special()));
                    url_.host = std::move(host);
                    buffer.clear();
                    state = State::port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    --pointer_;
                    if (special() && buffer.empty()) return error("empty host");
                    if (buffer.empty()) {
                        // An empty host is still a host: it makes href() write "//", which nullopt
                        // would not.
                        url_.host = "";
                    } else {
                        WEBSHELL_TRY_LET(host, parse_host(buffer, !special()));
                        url_.host = std::move(host);
                    }
                    buffer.clear();
                    state = State::path_start;
                } else {
                    if (c == '[') inside_brackets = true;
                    if (c == ']') inside_brackets = false;
                    buffer += static_cast<char>(c);
                }
                break;

            case State::port:
                if (c != kEof && chars::is_ascii_digit(static_cast<char>(c))) {
                    buffer += static_cast<char>(c);
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    if (!buffer.empty()) {
                        unsigned long port = 0;
                        for (char d : buffer) {
                            port = port * 10 + static_cast<unsigned long>(d - '0');
                            // Testing after each digit keeps the value at 65535 or less before the
                            // next multiplication, so a long run of digits can't overflow. Leading
                            // zeros are harmless: "00080" is 80.
                            if (port > 65535) return error("invalid port number");
                        }
                        const auto value = static_cast<std::uint16_t>(port);
                        if (default_port(url_.scheme) == value) {
                            url_.port.reset();
                        } else {
                            url_.port = value;
                        }
                        buffer.clear();
                    }
                    state = State::path_start;
                    --pointer_;
                } else {
                    return error("invalid port number");
                }
                break;

            case State::file:
                url_.scheme = "file";
                // Set before any branch, so a file URL has a host, if only an empty one, whichever
                // way it goes on.
                url_.host = "";
                if (c == '/' || c == '\\') {
                    state = State::file_slash;
                } else if (base_ != nullptr && base_->scheme == "file") {
                    url_.host = base_->host;
                    path_ = split_path(*base_);
                    url_.query = base_->query;
                    if (c == '?') {
                        url_.query = "";
                        state = State::query;
                    } else if (c == '#') {
                        url_.fragment = "";
                        state = State::fragment;
                    } else if (c != kEof) {
                        url_.query.reset();
                        if (!starts_with_windows_drive_letter(from_pointer())) {
                            shorten_path();
                        } else {
                            path_.clear();
                        }
                        state = State::path;
                        --pointer_;
                    }
                } else {
                    state = State::path;
                    --pointer_;
                }
                break;

            case State::file_slash:
                if (c == '/' || c == '\\') {
                    state = State::file_host;
                } else {
                    if (base_ != nullptr && base_->scheme == "file") {
                        url_.host = base_->host;
                        const std::vector<std::string> base_path = split_path(*base_);
                        if (!starts_with_windows_drive_letter(from_pointer()) && !base_path.empty() &&
                            is_normalized_windows_drive_letter(base_path[0])) {
                            path_.push_back(base_path[0]);
                        }
                    }
                    state = State::path;
                    --pointer_;
                }
                break;

            case State::file_host:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --pointer_;
                    if (is_windows_drive_letter(buffer)) {
                        // The buffer is kept: it becomes the path's first segment.
                        state = State::path;
                    } else if (buffer.empty()) {
                        url_.host = "";
                        state = State::path_start;
                    } else {
                        WEBSHELL_TRY_LET(host, parse_host(buffer, false));
                        url_.host = host == "localhost" ? "" : std::move(host);
                        buffer.clear();
                        state = State::path_start;
                    }
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::path_start:
                if (special()) {
                    state = State::path;
                    if (c != '/' && c != '\\') --pointer_;
                } else if (c == '?') {
                    url_.query = "";
                    state = State::query;
                } else if (c == '#') {
                    url_.fragment = "";
                    state = State::fragment;
                } else if (c != kEof) {
                    state = State::path;
                    if (c != '/') --pointer_;
                }
                break;

            case State::path:
                if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
                    const bool slash = c == '/' || (special() && c == '\\');
                    if (is_double_dot_segment(buffer)) {
                        shorten_path();
                        // A dot segment at the end still names a directory, so an empty segment
                        // keeps the final slash: "/a/b/.." gives "/a/". When a slash follows, the
                        // next segment supplies it.
                        if (!slash) path_.emplace_back();
                    } else if (is_single_dot_segment(buffer)) {
                        if (!slash) path_.emplace_back();
                    } else {
                        // Only the first segment can be a drive. The '|' is still there to be
                        // replaced, as the path encode set doesn't include it.
                        if (url_.scheme == "file" && path_.empty() && is_windows_drive_letter(buffer)) {
                            buffer[1] = ':';
                        }
                        path_.push_back(std::move(buffer));
                    }
                    // Needed after the move above as well, since a moved-from string has no
                    // guaranteed content.
                    buffer.clear();
                    if (c == '?') {
                        url_.query = "";
                        state = State::query;
                    } else if (c == '#') {
                        url_.fragment = "";
                        state = State::fragment;
                    }
                } else {
                    // Encoding happens as bytes are collected, so segments go into path_ in their
                    // final form.
                    append_percent_encoded(buffer, static_cast<char>(c), EncodeSet::path);
                }
                break;

            case State::opaque_path:
                if (c == '?') {
                    url_.query = "";
                    state = State::query;
                } else if (c == '#') {
                    url_.fragment = "";
                    state = State::fragment;
                } else if (c == ' ') {
                    const std::string_view rest = remaining();
                    // A space right before the query or fragment is encoded, so
                    // that dropping those never leaves a trailing space.
                    opaque_path_ += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
                } else if (c != kEof) {
                    append_percent_encoded(opaque_path_, static_cast<char>(c), EncodeSet::c0_control);
                }
                break;

            case State::query:
                if (c == '#') {
                    url_.fragment = "";
                    state = State::fragment;
                } else if (c != kEof) {
                    // The dereference relies on every transition to this state having set the
                    // query to "" first; fragment has the same rule. A new transition must do so
                    // too.
                    append_percent_encoded(*url_.query, static_cast<char>(c),
                                           special() ? EncodeSet::special_query : EncodeSet::query);
                }
                break;

            case State::fragment:
                if (c != kEof) {
                    append_percent_encoded(*url_.fragment, static_cast<char>(c), EncodeSet::fragment);
                }
                break;
        }
        // Tested after the state has run, so each URL gets a turn with kEof. A state that stepped
        // back there keeps the loop going for one more turn, in which its successor sees kEof too.
        if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
    }
    return finish();
}

}  // namespace

Result<Url> parse(std::string_view input, const Url* base) {
    // Repair comes after cleaning, because taking out a tab or newline can bring bytes together
    // that were apart.
    Parser parser(text::repair_utf8(clean_input(input)), base);
    return parser.run();
}

}  // namespace webshell::url
