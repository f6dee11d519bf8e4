// Where a navigation or a request for a new window goes. The application
// chooses which origins are its own (the covered origins); everything else
// is the user's web, which opens in the user's browser when the user asks
// for it with a click.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "webshell/core/origin_cover.h"

namespace webshell {

// The origin of a URL as the engine serializes it for a frame showing it:
// "scheme://host[:port]" for any URL with a host (custom schemes included),
// the inner URL's origin for blob URLs, "null" for everything else.
std::string engine_origin(std::string_view url);

// Whether a frame of `frame_origin` is of another site than the page at
// `page_url` (its top document): neither of the page's own origin nor, in a
// covered page, of a covered origin.
bool of_another_site(const OriginCover& covered, std::string_view frame_origin, std::string_view page_url);

enum class NavigationRoute : std::uint8_t {
    proceed,       // the window loads it
    open_outside,  // the user's browser (or mail program) opens it; the window stays
    refuse,        // nobody opens it
};

struct NavigationRequest {
    std::string_view target_url;
    // A click by the user on a link (not a script, a redirect or a form).
    bool user_link_click = false;
};

// A navigation in the window's own frame. Only a user's click on a link to
// an outside web address leaves the window; redirects and script navigations
// proceed wherever they go, since sign-in flows pass through other origins
// and come back.
NavigationRoute route_navigation(const OriginCover& covered, const NavigationRequest& request);

enum class NewWindowRoute : std::uint8_t {
    child_window,  // a window of the application's own, opener kept
    open_outside,
    refuse,
};

// A page asks for a new window (window.open, a link with a target). A click
// on a link to an outside address opens outside; any other request opens a
// child window when the opening page is covered and is refused otherwise.
NewWindowRoute route_new_window(const OriginCover& covered, std::string_view opener_url,
                                const NavigationRequest& request);

}  // namespace webshell
