#include "shell/content_choice.h"

#include "webshell/core/url/url.h"

namespace kivro::shell {

webshell::Result<webshell::WindowContent> choose_content(std::string_view panel_url) {
    // A byte comparison on purpose: "HTTPS://..." or " https://..." is not a
    // panel URL, and "https" passes.
    if (panel_url.size() < 4 || panel_url.substr(0, 4) != "http") {
        return webshell::WindowContent{webshell::PackagedPath{"index.html"}};
    }
    WEBSHELL_TRY_LET(url, webshell::url::parse(panel_url));
    return webshell::WindowContent{webshell::RemoteUrl{url.href()}};
}

}  // namespace kivro::shell
