#include "config/media_settings.h"

namespace kivro::config {

webshell::EngineFeatures media_engine_features() {
    webshell::EngineFeatures features;
    features.media_source = true;
    features.web_codecs = true;
    features.media_capture = true;
    features.web_audio = true;
    features.storage_api = true;
    // An editor renders previews and effects in workers.
    features.web_gl_in_workers = true;
    // Where the system's GStreamer can record (1.24 and later); elsewhere
    // the shell keeps it off, since a recording there kills or freezes the
    // page, and a page that finds no MediaRecorder falls back on WebCodecs.
    features.media_recorder = true;
    // An editor's preview starts from the panel's own scripts (after a
    // fetch, on a key), not only straight from a click.
    features.autoplay_with_sound = true;
    // Screen capture needs the desktop portal's screen-cast service, and
    // encrypted media needs a key system; neither exists here. The engine's
    // origin-private file system keeps folders but cannot write a file's
    // contents (docs/media.md).
    features.screen_capture = false;
    features.encrypted_media = false;
    features.file_system = false;
    // An export keeps the screen awake; the engine asks the desktop's
    // screensaver service itself while a page holds a screen wake lock.
    features.screen_wake_lock = true;
    return features;
}

webshell::PagePermissions media_page_permissions(webshell::PageCoverage covered) {
    webshell::PagePermissions permissions;
    permissions.covered = std::move(covered);
    // A desktop program tells the user when a render is done without asking
    // first; the desktop's notification settings stay the user's control.
    // Persistent storage only keeps the panel's own data from eviction. A
    // screen wake lock only keeps the screen on while the page is shown.
    permissions.without_prompt = {webshell::PermissionKind::notifications, webshell::PermissionKind::persistent_storage,
                                  webshell::PermissionKind::screen_wake_lock};
    return permissions;
}

}  // namespace kivro::config
