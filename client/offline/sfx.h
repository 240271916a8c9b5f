#pragma once
// The offline game's short sounds and the sound on/off preference. The controller holds
// the prepared players and the preference; these operations act on it. The actual output
// comes from an SfxBackend handed to the controller; without one the game is silent.

#include <QString>
#include <memory>

namespace vorta {

class OfflineGame;

// One prepared clip.
class SfxPlayer {
public:
    virtual ~SfxPlayer() = default;
    virtual void play() = 0; // from the beginning, cutting off a play still sounding
    virtual void stop() = 0;
};

class SfxBackend {
public:
    virtual ~SfxBackend() = default;
    // A player for the clip at path, or null when the clip cannot be loaded.
    virtual std::unique_ptr<SfxPlayer> load(const QString& path) = 0;
    // Mutes or unmutes every player this backend made.
    virtual void set_muted(bool muted) = 0;
};

class Sfx {
public:
    static constexpr const char* DIR = ":/offline/audio/";
    static constexpr const char* CFG = "ayarlar.cfg";

    struct Clip {
        const char* id;
        const char* file;
    };
    static constexpr Clip FILES[] = {
        {"draw", "card-slide.wav"},     {"throw", "card-flip.mp3"},    {"meld", "card-snap.wav"},
        {"open", "card-shuffle.mp3"},   {"double", "card-double.wav"}, {"tick", "clock-tick.wav"},
        {"setend", "short-jingle.wav"},
    };

    static void setup(OfflineGame& m);
    static void play(OfflineGame& m, const char* id);
    static void apply(OfflineGame& m);
    static void load_pref(OfflineGame& m);
    static void save_pref(OfflineGame& m);

    // The preference file in the controller's data folder.
    static QString cfg_path(const OfflineGame& m);
    // Reads the clip header: a RIFF/WAVE file or an MPEG audio stream (with or without ID3).
    static bool looks_playable(const QString& path);
};

} // namespace vorta
