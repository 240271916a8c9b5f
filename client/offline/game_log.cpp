#include "game_log.h"

#include "offline/rules.h"
#include "offline_game.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace vorta {

namespace {
const char* flag(bool b) {
    return b ? "true" : "false";
}
} // namespace

QString GameLog::file_name(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::asprintf("oyunlog_%04d%02d%02d_%02d%02d%02d.txt", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

void GameLog::open(OfflineGame& m) {
    m.log_file.reset();
    const QDateTime now = m.clock ? m.clock() : QDateTime::currentDateTime();
    QDir().mkpath(m.log_dir);
    m.log_path = QDir(m.log_dir).filePath(file_name(now));
    auto file = std::make_unique<QFile>(m.log_path);
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file->write("=== VORTA OYUN LOGU ===\n");
        file->flush();
        m.log_file = std::move(file);
    }
    qInfo().noquote() << QStringLiteral("LOG DOSYASI: ") + QFileInfo(m.log_path).absoluteFilePath();
}

void GameLog::line(OfflineGame& m, const QString& text) {
    if (!m.log_file) return;
    QByteArray bytes = text.toUtf8();
    bytes.append('\n');
    m.log_file->write(bytes);
    m.log_file->flush();
}

void GameLog::state(OfflineGame& m, const QString& action) {
    if (!m.log_file) return;
    QString s;
    s.reserve(1500);
    auto add = [&s](const QString& l) {
        s += l;
        s += QLatin1Char('\n');
    };
    add(QString());
    add(QStringLiteral("--- ") + action + QStringLiteral(" ---"));
    add(QStringLiteral("Set %1/%2 | Sıra: %3 | Deste:%4 Açılan:%5")
            .arg(m.current_set)
            .arg(m.set_count)
            .arg(m.player_name(m.current))
            .arg(m.deck.size())
            .arg(m.discard.size()));
    add(QStringLiteral("BARAJ: düz=%1 | çifte=%2 çift | KDV=%3 | son açan: %4")
            .arg(m.open_barrier)
            .arg(m.need_pairs())
            .arg(QLatin1String(flag(m.escalating)))
            .arg(m.last_opener.isEmpty() ? QStringLiteral("yok") : m.last_opener));
    add(QStringLiteral("Gösterge: %1 | Elimde: %2 | Beyan: %3 | Alındı: %4 | Bitti: %5 | "
                       "Alabilir: %6")
            .arg(m.indicator ? card_text(m.indicator) : QStringLiteral("?"))
            .arg(QLatin1String(flag(m.has_indicator)))
            .arg(QLatin1String(flag(m.indicator_declared)))
            .arg(QLatin1String(flag(m.indicator_taken)))
            .arg(QLatin1String(flag(m.indicator_done)))
            .arg(QLatin1String(flag(m.can_take_indicator()))));
    add(QStringLiteral("Yerdeki üst: %1")
            .arg(m.discard.empty() ? QStringLiteral("yok") : card_text(m.discard.back())));
    add(QStringLiteral("Durum: çekti=%1 açtı=%2 çifte=%3 ilkEl=%4")
            .arg(QLatin1String(flag(m.has_drawn)))
            .arg(QLatin1String(flag(m.has_opened)))
            .arg(QLatin1String(flag(m.going_double)))
            .arg(QLatin1String(flag(m.is_first_turn))));
    if (m.has_opened && !m.going_double)
        add(QStringLiteral("İşlenebilir kart sayısı: %1").arg(m.meldable_count()));
    if (m.ak_card) add(QStringLiteral("BORÇLU KART: ") + card_text(m.ak_card));
    if (m.selected) add(QStringLiteral("Seçili: ") + card_text(m.selected->data));
    add(QStringLiteral("El (%1 kart):").arg(m.hand_count()));
    add(hand_text(m));
    add(QStringLiteral("Gruplar: ") + groups_text(m));
    if (m.going_double) add(QString::fromStdString(m.double_desc()));
    add(QStringLiteral("Toplam: %1 / baraj %2").arg(m.hand_total).arg(m.open_barrier));
    add(QStringLiteral("Açılan perler:"));
    add(melds_text(m));
    add(buttons_text(m));
    m.log_file->write(s.toUtf8());
    m.log_file->flush();
}

QString GameLog::hand_text(const OfflineGame& m) {
    QString out;
    for (int r = 0; r < OfflineGame::ROWS; ++r) {
        bool any = false;
        for (int c = 0; c < OfflineGame::COLS; ++c)
            any = any || m.grid[r][c];
        if (!any) continue;
        out += QStringLiteral("  S%1: ").arg(r);
        for (int c = 0; c < OfflineGame::COLS; ++c) {
            if (const auto& v = m.grid[r][c])
                out += card_text(v->data) + QLatin1Char(' ');
            else
                out += QLatin1String(" .   ");
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QString GameLog::buttons_text(const OfflineGame& m) {
    QString on = QStringLiteral("  AKTİF: ");
    QString off = QStringLiteral("  PASİF: ");
    for (const ButtonRecord& b : m.buttons)
        (b.enabled ? on : off) += b.id + QLatin1String(" | ");
    return on + QLatin1Char('\n') + off;
}

QString GameLog::melds_text(const OfflineGame& m) {
    if (m.melds.empty()) return QStringLiteral("  (açılan yok)");
    QString out;
    for (size_t i = 0; i < m.melds.size(); ++i) {
        QStringList cards;
        for (const Card& c : m.melds[i].cards)
            cards << card_text(c);
        out += QStringLiteral("  P%1 [%2]: %3\n")
                   .arg(i)
                   .arg(m.player_name(m.melds[i].owner), cards.join(QLatin1Char(' ')));
    }
    return out;
}

QString GameLog::groups_text(const OfflineGame& m) {
    QString out;
    for (const GroupInfo& g : m.group_info) {
        if (g.valid)
            out += QStringLiteral("[%1 %2p] ").arg(QString::fromStdString(g.type)).arg(g.points);
        else
            out += QStringLiteral("[GEÇERSİZ %1] ").arg(g.size());
    }
    return out;
}

} // namespace vorta
