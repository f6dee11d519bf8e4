/*
 * Decides routes from two facts: whether the user clicked a link, and whether an origin is
 * covered. Both routing functions reduce addresses with engine_origin before asking the cover, so
 * covered origins must be written in that form. A new window asked for by a click passes through
 * route_navigation first, and its opener matters only if that says proceed.
 */
#include "webshell/core/browsing/navigation_policy.h"

#include "webshell/core/url/url.h"

namespace webshell {
namespace {

enum class Kind : std::uint8_t { web, mail, inner, other };

// What a link target is: a web address, a mail address, a document that only
// exists inside the engine (about:, blob:, data:, javascript:), or anything else.
Kind kind_of(const url::Url& target) {
    const std::string& scheme = target.scheme;
    if (scheme == "http" || scheme == "https") return Kind::web;
    if (scheme == "mailto") return Kind::mail;
    if (scheme == "about" || scheme == "blob" || scheme == "data" || scheme == "javascript") return Kind::inner;
    return Kind::other;
}

}  // namespace

std::string engine_origin(std::string_view text) {
    auto parsed = url::parse(text);
    if (!parsed) return "null";
    const url::Url& target = parsed.value();
    if (target.scheme == "blob" || target.special()) return target.origin();
    if (!target.host || target.host->empty()) return "null";
    std::string origin = target.scheme + "://" + *target.host;
    if (target.port) origin += ":" + std::to_string(*target.port);
    return origin;
}

bool of_another_site(const OriginCover& covered, std::string_view frame_origin, std::string_view page_url) {
    const std::string page = engine_origin(page_url);
    // Compared before the cover is asked, so a frame of the page's own origin is never foreign,
    // even on an uncovered page or when both are "null".
    if (frame_origin == page) return false;
    // Both must be covered: a covered frame inside an uncovered page is still of another site.
    return !(covered(page) && covered(frame_origin));
}

NavigationRoute route_navigation(const OriginCover& covered, const NavigationRequest& request) {
    if (!request.user_link_click) return NavigationRoute::proceed;
    auto parsed = url::parse(request.target_url);
    if (!parsed) return NavigationRoute::proceed;  // the engine reports its own error
    switch (kind_of(parsed.value())) {
        case Kind::web:
            return covered(engine_origin(request.target_url)) ? NavigationRoute::proceed
                                                              : NavigationRoute::open_outside;
        case Kind::mail:
            return NavigationRoute::open_outside;
        case Kind::inner:
            return NavigationRoute::proceed;
        case Kind::other:
            // Our own scheme stays; other programs' schemes are not ours to start.
            return covered(engine_origin(request.target_url)) ? NavigationRoute::proceed : NavigationRoute::refuse;
    }
    // Reached by none of the four kinds; an unknown value is refused.
    return NavigationRoute::refuse;
}

NewWindowRoute route_new_window(const OriginCover& covered, std::string_view opener_url,
                                const NavigationRequest& request) {
    // Without a click the target is not examined: a script in a covered page gets a child window
    // even for an outside address.
    if (request.user_link_click) {
        switch (route_navigation(covered, request)) {
            case NavigationRoute::open_outside:
                return NewWindowRoute::open_outside;
            case NavigationRoute::refuse:
                return NewWindowRoute::refuse;
            case NavigationRoute::proceed:
                // The target may load in a window of the shell; whether one opens now depends on
                // the opener.
                break;
        }
    }
    return covered(engine_origin(opener_url)) ? NewWindowRoute::child_window : NewWindowRoute::refuse;
}

}  // namespace webshell
