// The web engine's features an application decides on. The backend sets
// every one of them on or off explicitly, so the engine's own defaults never
// decide for the application; each is off until the application asks for it.
#pragma once

#include <chrono>

namespace webshell {

struct EngineFeatures {
    bool media_source = false;     // Media Source Extensions (MSE), managed media source included
    bool web_codecs = false;       // WebCodecs: audio and video encoders and decoders
    // MediaRecorder, where the system's media framework can record; where it
    // cannot, pages see none, whatever is asked here.
    bool media_recorder = false;
    bool media_capture = false;    // media streams: getUserMedia, enumerateDevices
    bool screen_capture = false;   // getDisplayMedia, where the engine has it
    bool web_audio = false;        // AudioContext, decodeAudioData
    bool encrypted_media = false;  // Encrypted Media Extensions
    bool storage_api = false;      // navigator.storage: estimate, persist
    bool file_system = false;      // navigator.storage.getDirectory, the origin-private file system
    bool web_gl_in_workers = false;  // WebGL contexts of an OffscreenCanvas in a worker
    bool autoplay_with_sound = false;  // media may start playing with sound without a click
    bool screen_wake_lock = false;     // navigator.wakeLock; the engine inhibits the screensaver itself
};

// How long a window of an application that asks for MediaRecorder may wait,
// as it is made, for the system to say whether its media framework can
// record: past it, that window's pages (and its children's) get no recorder,
// the safe side. A first run's scan of every plugin took about 220 ms here, a
// warm read about 7 ms.
inline constexpr std::chrono::milliseconds kRecorderAnswerBound{5000};

}  // namespace webshell
