#include "game_log.h"

#include "offline/rules.h"
#include "offline_game.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <string>

namespace vorta {

namespace {
// The log is built as UTF-8 bytes straight from the card texts: the dumps are written after
// every step of the person's turn, and a whole game is a few hundred of them.
using Bytes = std::string;

const char* flag(bool b) {
    return b ? "true" : "false";
}

Bytes name_of(int seat) {
    return seat == 0 ? Bytes("SEN") : "Oyuncu " + std::to_string(seat + 1);
}

Bytes text_of(const Card& c) {
    return c ? c->text() : Bytes();
}

Bytes utf8(const QString& s) {
    return s.toStdString();
}

void add_hand(const OfflineGame& m, Bytes& out) {
    for (int r = 0; r < OfflineGame::ROWS; ++r) {
        bool any = false;
        for (int c = 0; c < OfflineGame::COLS; ++c)
            any = any || m.grid[r][c];
        if (!any) continue;
        out += "  S" + std::to_string(r) + ": ";
        for (int c = 0; c < OfflineGame::COLS; ++c) {
            if (const auto& v = m.grid[r][c])
                (out += text_of(v->data)) += ' ';
            else
                out += " .   ";
        }
        out += '\n';
    }
}

void add_buttons(const OfflineGame& m, Bytes& out) {
    Bytes off;
    out += "  AKTİF: ";
    off += "  PASİF: ";
    for (const ButtonRecord& b : m.buttons)
        ((b.enabled ? out : off) += utf8(b.id)) += " | ";
    (out += '\n') += off;
}

void add_melds(const OfflineGame& m, Bytes& out) {
    if (m.melds.empty()) {
        out += "  (açılan yok)";
        return;
    }
    for (size_t i = 0; i < m.melds.size(); ++i) {
        out += "  P" + std::to_string(i) + " [" + name_of(m.melds[i].owner) + "]: ";
        bool first = true;
        for (const Card& c : m.melds[i].cards) {
            if (!first) out += ' ';
            out += text_of(c);
            first = false;
        }
        out += '\n';
    }
}

void add_groups(const OfflineGame& m, Bytes& out) {
    for (const GroupInfo& g : m.group_info) {
        if (g.valid)
            out += "[" + g.type + " " + std::to_string(g.points) + "p] ";
        else
            out += "[GEÇERSİZ " + std::to_string(g.size()) + "] ";
    }
}

void write(OfflineGame& m, const Bytes& bytes) {
    m.log_file->write(bytes.data(), qint64(bytes.size()));
    m.log_file->flush();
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
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m.log_file = std::move(file);
        write(m, "=== VORTA OYUN LOGU ===\n");
    }
    qInfo().noquote() << QStringLiteral("LOG DOSYASI: ") + QFileInfo(m.log_path).absoluteFilePath();
}

void GameLog::line(OfflineGame& m, const QString& text) {
    if (!m.log_file) return;
    Bytes bytes = utf8(text);
    bytes += '\n';
    write(m, bytes);
}

void GameLog::state(OfflineGame& m, const QString& action) {
    if (!m.log_file) return;
    Bytes s;
    s.reserve(2048);
    auto add = [&s](const Bytes& l) {
        s += l;
        s += '\n';
    };
    add(Bytes());
    add("--- " + utf8(action) + " ---");
    add("Set " + std::to_string(m.current_set) + "/" + std::to_string(m.set_count) +
        " | Sıra: " + name_of(m.current) + " | Deste:" + std::to_string(m.deck.size()) +
        " Açılan:" + std::to_string(m.discard.size()));
    add("BARAJ: düz=" + std::to_string(m.open_barrier) +
        " | çifte=" + std::to_string(m.need_pairs()) + " çift | KDV=" + flag(m.escalating) +
        " | son açan: " + (m.last_opener.isEmpty() ? Bytes("yok") : utf8(m.last_opener)));
    add("Gösterge: " + (m.indicator ? text_of(m.indicator) : Bytes("?")) +
        " | Elimde: " + flag(m.has_indicator) + " | Beyan: " + flag(m.indicator_declared) +
        " | Alındı: " + flag(m.indicator_taken) + " | Bitti: " + flag(m.indicator_done) +
        " | Alabilir: " + flag(m.can_take_indicator()));
    add("Yerdeki üst: " + (m.discard.empty() ? Bytes("yok") : text_of(m.discard.back())));
    add(Bytes("Durum: çekti=") + flag(m.has_drawn) + " açtı=" + flag(m.has_opened) +
        " çifte=" + flag(m.going_double) + " ilkEl=" + flag(m.is_first_turn));
    if (m.has_opened && !m.going_double)
        add("İşlenebilir kart sayısı: " + std::to_string(m.meldable_count()));
    if (m.ak_card) add("BORÇLU KART: " + text_of(m.ak_card));
    if (m.selected) add("Seçili: " + text_of(m.selected->data));
    add("El (" + std::to_string(m.hand_count()) + " kart):");
    add_hand(m, s);
    s += '\n';
    s += "Gruplar: ";
    add_groups(m, s);
    s += '\n';
    if (m.going_double) add(m.double_desc());
    add("Toplam: " + std::to_string(m.hand_total) + " / baraj " + std::to_string(m.open_barrier));
    add("Açılan perler:");
    add_melds(m, s);
    s += '\n';
    add_buttons(m, s);
    s += '\n';
    write(m, s);
}

QString GameLog::hand_text(const OfflineGame& m) {
    Bytes out;
    add_hand(m, out);
    return QString::fromStdString(out);
}

QString GameLog::buttons_text(const OfflineGame& m) {
    Bytes out;
    add_buttons(m, out);
    return QString::fromStdString(out);
}

QString GameLog::melds_text(const OfflineGame& m) {
    Bytes out;
    add_melds(m, out);
    return QString::fromStdString(out);
}

QString GameLog::groups_text(const OfflineGame& m) {
    Bytes out;
    add_groups(m, out);
    return QString::fromStdString(out);
}

} // namespace vorta
