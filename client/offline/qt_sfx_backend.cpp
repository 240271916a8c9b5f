#include "qt_sfx_backend.h"

#include "platform_sfx.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>
#include <algorithm>

// Resources of a static library must be registered by hand.
static void vorta_init_offline_sounds() {
    Q_INIT_RESOURCE(sounds);
}

namespace vorta {

class QtSfxBackend::Player : public SfxPlayer {
public:
    Player(QtSfxBackend* owner, const QString& path) : _owner(owner) {
        const QUrl url = path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path)
                                                           : QUrl::fromLocalFile(path);
        if (path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
            _effect = std::make_unique<QSoundEffect>();
            _effect->setSource(url);
        } else {
            _output = std::make_unique<QAudioOutput>();
            _media = std::make_unique<QMediaPlayer>();
            _media->setAudioOutput(_output.get());
            _media->setSource(url);
        }
    }
    ~Player() override {
        if (_owner) _owner->forget(this);
    }
    void play() override {
        if (_effect) {
            _effect->stop();
            _effect->play();
        } else if (_media) {
            // Rewinding restarts a clip that still sounds; stopping first would wait for the
            // pipeline to wind down.
            _media->setPosition(0);
            if (_media->playbackState() != QMediaPlayer::PlayingState) _media->play();
        }
    }
    void stop() override {
        if (_effect) _effect->stop();
        if (_media) _media->stop();
    }
    void set_muted(bool muted) {
        if (_effect) _effect->setMuted(muted);
        if (_output) _output->setMuted(muted);
    }
    void detach() { _owner = nullptr; }

private:
    QtSfxBackend* _owner;
    std::unique_ptr<QSoundEffect> _effect;
    std::unique_ptr<QAudioOutput> _output;
    std::unique_ptr<QMediaPlayer> _media;
};

// Stands in for every clip on a machine without an audio output: the media pipeline would
// otherwise stall each stop and restart while it fails to reach a device.
class SilentPlayer : public SfxPlayer {
public:
    void play() override {}
    void stop() override {}
};

QtSfxBackend::QtSfxBackend() : _has_output(!QMediaDevices::audioOutputs().isEmpty()) {
    vorta_init_offline_sounds();
}

QtSfxBackend::~QtSfxBackend() {
    for (Player* p : _players)
        p->detach();
}

std::unique_ptr<SfxPlayer> QtSfxBackend::load(const QString& path) {
    if (!_has_output) return std::make_unique<SilentPlayer>();
    auto player = std::make_unique<Player>(this, path);
    player->set_muted(_muted);
    _players.push_back(player.get());
    return player;
}

void QtSfxBackend::set_muted(bool muted) {
    _muted = muted;
    for (Player* p : _players)
        p->set_muted(muted);
}

void QtSfxBackend::forget(SfxPlayer* player) {
    _players.erase(std::remove(_players.begin(), _players.end(), player), _players.end());
}

std::unique_ptr<SfxBackend> make_platform_sfx_backend() {
    return std::make_unique<QtSfxBackend>();
}

} // namespace vorta
