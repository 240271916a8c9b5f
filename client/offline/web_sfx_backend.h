#pragma once
// Sound output in a browser page. Qt Multimedia has no player there: each clip is handed to
// the page's sound (window.vortaSound in client/web/web_page.js), which decodes it once
// with the browser's audio API and plays it from there. A page without it, or a browser
// without audio, leaves the clips silent, and the game runs the same.

#include "sfx.h"

namespace vorta {

class WebSfxBackend : public SfxBackend {
public:
    WebSfxBackend();

    std::unique_ptr<SfxPlayer> load(const QString& path) override;
    void set_muted(bool muted) override;

private:
    int _next_clip = 0;
};

} // namespace vorta
