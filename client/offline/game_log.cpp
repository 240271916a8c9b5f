/*
 * Turns the state of an OfflineGame into UTF-8 text and writes it to the log file that the game
 * object owns. open creates the file and hands it to the game; line and state do nothing while
 * there is none, so open has to run first. state collects a whole dump in one byte buffer through
 * the add_ helpers and passes it to write in a single call. The functions ending in _text run the
 * same helpers to return one part as a QString, without touching the file.
 */
#include "game_log.h"

#include "client/common/captions.h"
#include "offline_game.h"
#include "rules/offline/rules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <array>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace vorta {

namespace {
// The log is built as UTF-8 bytes straight from the card texts: the dumps are written after
// every step of the person's turn, and a whole game is a few hundred of them.
using Bytes = std::string;

const char* flag(bool b) {
    return b ? "true" : "false";
}

// The longest 64-bit number has 20 characters, so 24 bytes are enough and the error code needs no
// check. to_chars writes no terminator, hence the append up to r.ptr.
void add_num(Bytes& out, long long n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

// Seats count from 0 but are printed from 1: seat 2 reads as Oyuncu 3, the same name player_name
// gives.
void add_name(Bytes& out, int seat) {
    if (seat == 0) {
        out += captions::SEAT_ME;
        return;
    }
    out += "Oyuncu ";
    add_num(out, seat + 1);
}

// The texts of all cards of the game, made once: a dump writes some forty of them.
void add_card(Bytes& out, const CardData& c) {
    // Filled on the first call. A card sits at suit * 13 + rank - 1, so suit 2 with rank 5 is
    // entry 30; entries 0 to 51 are the ordinary cards and 52 is the joker.
    static const std::array<Bytes, 53> texts = [] {
        std::array<Bytes, 53> t;
        for (int suit = CardData::SPADE; suit <= CardData::CLUB; ++suit)
            for (int rank = 1; rank <= 13; ++rank)
                t[static_cast<std::size_t>(suit * 13 + rank - 1)] = CardData(suit, rank).text();
        t[52] = CardData(CardData::JOKER, 0).text();
        return t;
    }();
    // The joker is tested first because its rank of 0 does not fit the index formula. A malformed
    // card builds its own text, as its index could fall outside the table.
    if (c.is_joker())
        out += texts[52];
    else if (is_well_formed(c))
        out += texts[static_cast<std::size_t>(c.suit * 13 + c.rank - 1)];
    else
        out += c.text();
}

void add_card(Bytes& out, const Card& c) {
    if (c) add_card(out, *c);
}

Bytes utf8(const QString& s) {
    return s.toStdString();
}

// Rows without cards are left out, but the others keep their own number, counted from 0.
void add_hand(const OfflineGame& m, Bytes& out) {
    for (int r = 0; r < OfflineGame::ROWS; ++r) {
        bool any = false;
        for (int c = 0; c < OfflineGame::COLS; ++c)
            any = any || m.grid[r][c];
        if (!any) continue;
        out += "  S";
        add_num(out, r);
        out += ": ";
        for (int c = 0; c < OfflineGame::COLS; ++c) {
            if (const auto& v = m.grid[r][c]) {
                add_card(out, v->data);
                out += ' ';
            } else {
                out += " .   ";
            }
        }
        out += '\n';
    }
}

// One pass sorts the buttons: names of enabled ones go straight to out, the rest wait in off and
// follow on a second line. No line break ends the text; state adds it.
void add_buttons(const OfflineGame& m, Bytes& out) {
    Bytes off;
    off.reserve(160);
    out += "  AKTİF: ";
    off += "  PASİF: ";
    for (const ButtonRecord& b : m.buttons)
        ((b.enabled ? out : off) += button_name(b.id)) += " | ";
    (out += '\n') += off;
}

// A meld ends with a line break while the empty notice has none. state adds one in both cases, so
// a blank line follows real melds but not the notice.
void add_melds(const OfflineGame& m, Bytes& out) {
    if (m.melds.empty()) {
        out += "  (açılan yok)";
        return;
    }
    for (size_t i = 0; i < m.melds.size(); ++i) {
        out += "  P";
        add_num(out, static_cast<long long>(i));
        out += " [";
        add_name(out, m.melds[i].owner);
        out += "]: ";
        bool first = true;
        for (const Card& c : m.melds[i].cards) {
            if (!first) out += ' ';
            add_card(out, c);
            first = false;
        }
        out += '\n';
    }
}

// Prints the groups as the last analyze left them: valid ones with type and points, invalid ones
// with their number of cards.
void add_groups(const OfflineGame& m, Bytes& out) {
    for (const GroupInfo& g : m.group_info) {
        if (g.valid) {
            out += '[';
            out += g.type;
            out += ' ';
            add_num(out, g.points);
            out += "p] ";
        } else {
            out += "[GEÇERSİZ ";
            add_num(out, g.size());
            out += "] ";
        }
    }
}

void write(OfflineGame& m, const Bytes& bytes) {
    m.log_file->write(bytes.data(), qint64(bytes.size()));
    m.log_file->flush();
}
} // namespace

// Zero padding keeps the fields at a fixed width, so names sorted as text are also in order of
// time.
QString GameLog::file_name(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::asprintf("oyunlog_%04d%02d%02d_%02d%02d%02d.txt", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

// An earlier file is closed first. log_file is set again after opening has succeeded, so a failure
// leaves it null and later calls skip their work. log_path is set and reported in both cases.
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

// Reads stored results such as group_info, hand_total and the buttons without working them out
// again, so recalc has to run before it or the dump shows the table of an earlier moment.
void GameLog::state(OfflineGame& m, const QString& action) {
    if (!m.log_file) return;
    Bytes s;
    s.reserve(4096);
    s += "\n--- ";
    s += utf8(action);
    s += " ---\nSet ";
    add_num(s, m.current_set);
    s += '/';
    add_num(s, m.set_count);
    s += " | Sıra: ";
    add_name(s, m.current);
    s += " | Deste:";
    add_num(s, static_cast<long long>(m.deck.size()));
    s += " Açılan:";
    add_num(s, static_cast<long long>(m.discard.size()));
    s += "\nBARAJ: düz=";
    add_num(s, m.open_barrier);
    s += " | çifte=";
    add_num(s, m.need_pairs());
    s += " çift | KDV=";
    s += flag(m.escalating);
    s += " | son açan: ";
    s += m.last_opener.isEmpty() ? Bytes("yok") : utf8(m.last_opener);
    s += "\nGösterge: ";
    if (m.indicator)
        add_card(s, m.indicator);
    else
        s += '?';
    s += " | Elimde: ";
    s += flag(m.has_indicator);
    s += " | Beyan: ";
    s += flag(m.indicator_declared);
    s += " | Alındı: ";
    s += flag(m.indicator_taken);
    s += " | Bitti: ";
    s += flag(m.indicator_done);
    s += " | Alabilir: ";
    s += flag(m.can_take_indicator());
    s += "\nYerdeki üst: ";
    if (m.discard.empty())
        s += "yok";
    else
        add_card(s, m.discard.back());
    s += "\nDurum: çekti=";
    s += flag(m.has_drawn);
    s += " açtı=";
    s += flag(m.has_opened);
    s += " çifte=";
    s += flag(m.going_double);
    s += " ilkEl=";
    s += flag(m.is_first_turn);
    s += '\n';
    if (m.has_opened && !m.going_double) {
        s += "İşlenebilir kart sayısı: ";
        add_num(s, m.meldable_count());
        s += '\n';
    }
    if (m.ak_card) {
        s += "BORÇLU KART: ";
        add_card(s, m.ak_card);
        s += '\n';
    }
    if (m.selected) {
        s += "Seçili: ";
        add_card(s, m.selected->data);
        s += '\n';
    }
    s += "El (";
    add_num(s, m.hand_count());
    s += " kart):\n";
    add_hand(m, s);
    s += "\nGruplar: ";
    add_groups(m, s);
    s += '\n';
    if (m.going_double) {
        s += m.double_desc();
        s += '\n';
    }
    s += "Toplam: ";
    add_num(s, m.hand_total);
    s += " / baraj ";
    add_num(s, m.open_barrier);
    s += "\nAçılan perler:\n";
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
