#pragma once
// Sound output through Qt Multimedia: WAV clips play through QSoundEffect, MP3 clips
// through a media player. Without an audio output at start the clips are silent stand-ins,
// so nothing waits for a device that is not there.

#include "sfx.h"

#include <vector>

namespace vorta {

class QtSfxBackend : public SfxBackend {
public:
    QtSfxBackend();
    ~QtSfxBackend() override;

    std::unique_ptr<SfxPlayer> load(const QString& path) override;
    void set_muted(bool muted) override;

    // Called by the players this backend made, so that muting reaches only live ones.
    void forget(SfxPlayer* player);

    class Player;

private:
    std::vector<Player*> _players;
    bool _muted = false;
    bool _has_output = false;
};

} // namespace vorta
