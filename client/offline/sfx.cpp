/*
 * Loads the short clips into the controller's player map, starts them by id and keeps the on/off
 * choice in a small text file. setup() fills the map that play() and apply() read, so nothing
 * sounds before it has run. The shared state sits in OfflineGame: load_pref() sets sound_on,
 * save_pref() writes it, and apply() carries a changed value to the backend.
 */
#include "sfx.h"

#include "offline_game.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace vorta {

void Sfx::setup(OfflineGame& m) {
    m.sfx_players.clear();
    if (!m.sfx_backend) return;
    for (const Clip& clip : FILES) {
        const QString path = m.sfx_dir + QString::fromLatin1(clip.file);
        if (!QFileInfo::exists(path)) {
            qInfo().noquote() << QStringLiteral("SES YOK: ") + path;
            continue;
        }
        std::unique_ptr<SfxPlayer> player;
        // A file with an unknown header never reaches the backend; it is logged like a failed load
        // and its id stays out of the map, which play() tolerates.
        if (looks_playable(path)) player = m.sfx_backend->load(path);
        if (!player) {
            qInfo().noquote() << QStringLiteral("SES YÜKLENEMEDİ: ") + path;
            continue;
        }
        m.sfx_players[QString::fromLatin1(clip.id)] = std::move(player);
    }
}

void Sfx::play(OfflineGame& m, const char* id) {
    if (!m.sound_on) return;
    auto it = m.sfx_players.find(QLatin1StringView(id));
    if (it == m.sfx_players.end() || !it->second) return;
    it->second->play();
}

void Sfx::apply(OfflineGame& m) {
    if (m.sfx_backend) m.sfx_backend->set_muted(!m.sound_on);
    if (!m.sound_on)
        for (auto& [id, player] : m.sfx_players)
            if (player) player->stop();
}

QString Sfx::cfg_path(const OfflineGame& m) {
    return QDir(m.data_dir).filePath(QString::fromLatin1(CFG));
}

void Sfx::load_pref(OfflineGame& m) {
    if (m.data_dir.isEmpty()) return;
    QFile f(cfg_path(m));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    const QString first = QString::fromUtf8(f.readLine()).trimmed();
    // Only "0" turns sound off; an empty first line or other text turns it on.
    m.sound_on = first != QLatin1String("0");
}

void Sfx::save_pref(OfflineGame& m) {
    if (m.data_dir.isEmpty()) return;
    // On the first start the data folder may not exist yet.
    QDir().mkpath(m.data_dir);
    QFile f(cfg_path(m));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    f.write(m.sound_on ? "1\n" : "0\n");
}

// WAV needs "RIFF" at byte 0 and "WAVE" at byte 8, hence the 12 bytes read. A bare frame such as
// FF FB passes because FB & E0 is E0.
bool Sfx::looks_playable(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(12);
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") return true;
    if (head.startsWith("ID3")) return true;
    // An MPEG audio frame starts with eleven set sync bits.
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
           (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
}

} // namespace vorta
