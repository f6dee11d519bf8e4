#include "config/app_context.h"

#include "config/build_settings.h"
#include "config/icon/default_window_icon.h"
#include "config/identity.h"
#include "config/media_settings.h"
#include "config/packaged_files.h"
#include "config/permission_check.h"
#include "webshell/brotli/brotli_decoder.h"

namespace kivro::config {

webshell::Result<webshell::AppContext> build_app_context(std::string_view local_origin) {
    webshell::AppContext context;
    context.identity = {std::string(kProductName), std::string(kVersion), std::string(kIdentifier)};
    context.package = {std::string(kProductName), {1, 1, 0}, std::string(kAuthors), std::string(kDescription),
                       std::string(kPackageName)};
    context.content = webshell::PackagedContent({
        {"/index.html", "text/html", fallback_page_brotli(), KIVRO_FALLBACK_PAGE_SIZE},
        {"/failure.html", "text/html", failure_page_brotli(), KIVRO_FAILURE_PAGE_SIZE},
    }, webshell::brotli_decode);
    context.default_icon = {default_window_icon_rgba(), default_window_icon_size, default_window_icon_size};
    WEBSHELL_TRY_LET(checks, make_capability_checks(local_origin, build_settings::panel_host(),
                                                    build_settings::maker_domain()));
    context.permission = std::move(checks.permission);
    context.covered_origin = std::move(checks.covered_origin);
    context.page_api = true;
    context.page_permissions = media_page_permissions(std::move(checks.covered_page));
    context.engine = media_engine_features();
    return context;
}

}  // namespace kivro::config
