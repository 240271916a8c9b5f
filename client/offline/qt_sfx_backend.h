#pragma once
// Sound output through Qt Multimedia: WAV clips play through QSoundEffect, MP3 clips
// through a media player. Without an audio device the players stay silent and nothing
// waits for them.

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
};

} // namespace vorta
