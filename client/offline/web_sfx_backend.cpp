#include "web_sfx_backend.h"

#include "platform_sfx.h"

// Resources of a static library must be registered by hand.
static void vorta_init_offline_sounds() {
    Q_INIT_RESOURCE(sounds);
}

namespace vorta {

namespace {

class SilentPlayer : public SfxPlayer {
public:
    void play() override {}
    void stop() override {}
};

} // namespace

WebSfxBackend::WebSfxBackend() {
    vorta_init_offline_sounds();
}

std::unique_ptr<SfxPlayer> WebSfxBackend::load(const QString&) {
    return std::make_unique<SilentPlayer>();
}

void WebSfxBackend::set_muted(bool) {}

std::unique_ptr<SfxBackend> make_platform_sfx_backend() {
    return std::make_unique<WebSfxBackend>();
}

} // namespace vorta
