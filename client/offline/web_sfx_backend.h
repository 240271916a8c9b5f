#pragma once
// Sound output in a browser page. Qt Multimedia has no player there; until the page's own
// audio is wired in, every clip is a silent stand-in, so the game runs the same with sound
// on or off. The packaged clips are registered all the same, so the game finds them.

#include "sfx.h"

namespace vorta {

class WebSfxBackend : public SfxBackend {
public:
    WebSfxBackend();

    std::unique_ptr<SfxPlayer> load(const QString& path) override;
    void set_muted(bool muted) override;
};

} // namespace vorta
