#include "webshell/core/tray/tray_publication.h"

#include <cstdio>

#include "webshell/core/text/user_texts.h"

namespace webshell {

std::string tray_fault_text(const TrayBusFault& fault) {
    // The watcher or the bus went away mid-way: as good as no tray.
    if (fault.no_owner) return std::string(desktop_texts::kNoTrayHost);
    if (fault.message.empty()) return std::string(desktop_texts::kBusSilent);
    return fault.message;
}

void TrayPublication::failed(std::string reason) { finish(error(std::move(reason))); }

bool TrayPublication::host_answered(TrayHostAnswer answer, const std::optional<TrayBusFault>& fault) {
    if (fault) {
        finish(error(tray_fault_text(*fault)));
        return false;
    }
    switch (answer) {
        case TrayHostAnswer::no_watcher:
        case TrayHostAnswer::host: return true;
        case TrayHostAnswer::no_host:
        case TrayHostAnswer::unreadable: break;
    }
    // Asked first, so a desktop without a tray gets a clear answer and no
    // half-made icon.
    finish(error(std::string(desktop_texts::kNoTrayHost)));
    return false;
}

bool TrayPublication::name_answered(std::optional<bool> ours, std::string_view name, const TrayBusFault& fault) {
    if (!ours) {
        finish(error(tray_fault_text(fault)));
        return false;
    }
    if (!*ours) {
        finish(error(desktop_texts::tray_name_taken(name)));
        return false;
    }
    return true;
}

void TrayPublication::watcher_absent() { finish({}); }

void TrayPublication::registration_answered(const std::optional<TrayBusFault>& refusal) {
    if (!pending()) {
        if (refusal) std::fprintf(stderr, "%s\n", desktop_texts::tray_refused_later(tray_fault_text(*refusal)).c_str());
        return;
    }
    finish(refusal ? Result<void>(error(tray_fault_text(*refusal))) : Result<void>());
}

void TrayPublication::finish(Result<void> outcome) {
    if (!published_) return;
    // Moved out first: a refusal takes the icon, and its backend with this
    // publication, away.
    TrayHost::Published published = std::move(published_);
    published_ = nullptr;
    published(std::move(outcome));
}

}  // namespace webshell
