// The web engine's features an application turns on beyond the engine's own
// defaults. Each is off until the application asks for it; the backend maps
// them to its engine's settings.
#pragma once

namespace webshell {

struct EngineFeatures {
    bool media_source = false;     // Media Source Extensions (MSE)
    bool web_codecs = false;       // WebCodecs: audio and video encoders and decoders
    bool media_recorder = false;   // MediaRecorder
    bool media_capture = false;    // media streams: getUserMedia, enumerateDevices
    bool screen_capture = false;   // getDisplayMedia, where the engine has it
    bool web_audio = false;        // AudioContext, decodeAudioData
    bool encrypted_media = false;  // Encrypted Media Extensions
    bool storage_api = false;      // navigator.storage: estimate, persist
    bool autoplay_with_sound = false;  // media may start playing with sound without a click
    bool screen_wake_lock = false;     // navigator.wakeLock; the engine inhibits the screensaver itself
};

}  // namespace webshell
