#include "qt_sfx_backend.h"

#include <QAudioOutput>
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
            _media->stop();
            _media->setPosition(0);
            _media->play();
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

QtSfxBackend::QtSfxBackend() {
    vorta_init_offline_sounds();
}

QtSfxBackend::~QtSfxBackend() {
    for (Player* p : _players)
        p->detach();
}

std::unique_ptr<SfxPlayer> QtSfxBackend::load(const QString& path) {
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

} // namespace vorta
