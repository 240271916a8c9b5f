#include "web_sfx_backend.h"

#include "platform_sfx.h"

#include <QFile>
#include <emscripten/val.h>

// Resources of a static library must be registered by hand.
static void vorta_init_offline_sounds() {
    Q_INIT_RESOURCE(sounds);
}

namespace vorta {

namespace {

// The page's sound, or undefined when the page has none.
emscripten::val page_sound() {
    return emscripten::val::global("window")["vortaSound"];
}

class SilentPlayer : public SfxPlayer {
public:
    void play() override {}
    void stop() override {}
};

// A clip the page holds under its number.
class PagePlayer : public SfxPlayer {
public:
    explicit PagePlayer(int clip) : _clip(clip) {}
    void play() override { call("play"); }
    void stop() override { call("stop"); }

private:
    void call(const char* what) const {
        const emscripten::val sound = page_sound();
        if (!sound.isUndefined()) sound.call<void>(what, _clip);
    }
    int _clip;
};

} // namespace

WebSfxBackend::WebSfxBackend() {
    vorta_init_offline_sounds();
}

std::unique_ptr<SfxPlayer> WebSfxBackend::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = f.readAll();
    const emscripten::val sound = page_sound();
    if (sound.isUndefined()) return std::make_unique<SilentPlayer>();
    const int clip = _next_clip++;
    // The page copies the bytes out of the program's memory before this returns.
    sound.call<void>(
        "load", clip,
        emscripten::val(emscripten::typed_memory_view(
            std::size_t(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()))));
    return std::make_unique<PagePlayer>(clip);
}

void WebSfxBackend::set_muted(bool muted) {
    const emscripten::val sound = page_sound();
    if (!sound.isUndefined()) sound.call<void>("mute", muted);
}

std::unique_ptr<SfxBackend> make_platform_sfx_backend() {
    return std::make_unique<WebSfxBackend>();
}

} // namespace vorta
