// The person's turn: timer, drawing, giving back, throwing and passing the turn.
#include "offline_game.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

namespace vorta {

// Resetting tick_last to -1, which no whole second equals, lets a new countdown tick from its
// first second in range.
void OfflineGame::start_timer(double secs) {
    time_left = secs;
    timer_active = true;
    tick_last = -1;
}

// Ticks once per whole second in the last five: 4.9 rounds up to 5 and ticks, 4.2 is still 5 and
// stays quiet, 3.9 gives 4 and ticks again. One long call plays at most one tick.
void OfflineGame::tick_timer(double seconds) {
    time_left -= seconds;
    if (time_left > 0 && time_left <= 5) {
        const int whole = int(std::ceil(time_left));
        if (whole != tick_last) {
            tick_last = whole;
            Sfx::play(*this, "tick");
        }
    } else {
        tick_last = -1;
    }
    if (time_left <= 0) {
        // Switched off before the action, because the action may start a new timer that a later
        // reset would cancel.
        timer_active = false;
        take_timer_action();
    }
}

// Each expiry moves the turn on by one stage: draw if nothing was drawn, else give back an owed
// discard card, else throw. A person who does nothing therefore gets a draw at one expiry and a
// throw at the next.
void OfflineGame::take_timer_action() {
    if (!has_drawn) {
        draw_from_deck();
        // An empty deck ended the set; its end text stays.
        if (!set_over) {
            start_timer(throw_time);
            message = QStringLiteral("Süre doldu — otomatik çekildi");
            lg(QStringLiteral(">>> SÜRE DOLDU: otomatik çekildi"));
        }
    } else {
        // throw_card() refuses while an indicator is held without an opening, so it is undone
        // before the forced throw.
        if (indicator_taken && !has_opened) {
            lg(QStringLiteral(">>> SÜRE DOLDU: gösterge geri veriliyor"));
            undo_indicator();
        }
        // An owed card also blocks throw_card(). return_ak() draws a replacement, and the person
        // gets half the throw time before the next expiry throws.
        if (ak_card) {
            return_ak();
            if (!set_over) {
                start_timer(throw_time / 2);
                message = QStringLiteral("Süre doldu — kart geri verildi");
                lg(QStringLiteral(">>> SÜRE DOLDU: kart geri verildi"));
            }
        } else {
            lg(QStringLiteral(">>> SÜRE DOLDU: otomatik atılıyor"));
            forced_throw();
        }
    }
    recalc();
}

void OfflineGame::draw_from_deck() {
    if (deck.empty()) {
        end_set(QStringLiteral("Deste bitti"));
        return;
    }
    // The slot is found before the deck is touched, so a full grid returns without losing a card.
    const Slot s = first_empty_slot();
    if (!s.valid()) return;
    expire_indicator();
    Card c = deck.back();
    deck.pop_back();
    add_card(c, s);
    fresh_card = c;
    has_drawn = true;
    drew_from_ak = false;
    ak_card = nullptr;
    start_timer(throw_time);
    Sfx::play(*this, "draw");
    message = QStringLiteral("Desteden çektin");
    recalc();
    if (logging()) log_state(QStringLiteral("DESTEDEN ÇEKİLDİ: ") + card_text(c));
}

void OfflineGame::draw_from_ak() {
    if (discard.empty()) return;
    const Slot s = first_empty_slot();
    if (!s.valid()) return;
    expire_indicator();
    Card c = discard.back();
    discard.pop_back();
    add_card(c, s);
    fresh_card = c;
    has_drawn = true;
    start_timer(throw_time);
    Sfx::play(*this, "draw");
    // On the first turn or when going double the taken card carries no obligation. Otherwise
    // ak_card remembers it, and throw_card() refuses until it is cleared.
    if (is_first_turn || going_double) {
        ak_card = nullptr;
        drew_from_ak = false;
        message = going_double ? QStringLiteral("Yerden aldın — çiftede borç yok")
                               : QStringLiteral("Yerden aldın");
    } else {
        ak_card = c;
        drew_from_ak = true;
        message = has_opened ? QStringLiteral("Bu kartı işlemelisin — ya da GERİ VER")
                             : QStringLiteral("Bu kartı perde kullanmalısın — ya da GERİ VER");
    }
    recalc();
    if (logging()) log_state(QStringLiteral("AÇILANDAN ALINDI: ") + card_text(c));
}

// Puts the owed card back on the discard and draws from the deck in its place. If the card has
// already left the hand, only the marker is cleared and nothing is drawn.
void OfflineGame::return_ak() {
    if (!ak_card) return;
    CardView* v = find_in_hand(ak_card);
    if (!v) {
        clear_ak_if_gone();
        return;
    }
    const Card c = v->data;
    remove_view(v);
    discard.push_back(c);
    ak_card = nullptr;
    drew_from_ak = false;
    has_drawn = false;
    fresh_card = nullptr;
    draw_from_deck();
    // The replacement draw may find the deck empty and end the set; its end text must not be
    // overwritten.
    if (set_over) return;
    message = QStringLiteral("Geri verildi — desteden çekildi");
    recalc();
    if (logging()) log_state(QStringLiteral("GERİ VERİLDİ: ") + card_text(c));
}

std::vector<LayOffOption> OfflineGame::can_meld(const Card& card) const {
    if (!card || melds.empty()) return {};
    return Rules::can_meld(*card, melds);
}

// These ask the table about every card of the hand: its melds are read once for all of them.
bool OfflineGame::throwable(const Card& card) const {
    // A card that fits a table meld may be thrown only if every other card in the hand fits too.
    // With two fitting cards and one that does not, only the latter may go; with no melds, any
    // card may.
    if (melds.empty()) return true;
    const LayoffTable& fit = table_fit();
    const auto fits = [&fit](const Card& c) { return c && fit.any(*c); };
    if (!fits(card)) return true;
    for (const auto& row : grid)
        for (const auto& cell : row)
            if (cell && cell->data != card && !fits(cell->data)) return false;
    return true;
}

int OfflineGame::meldable_count() const {
    if (!may_process() || melds.empty()) return 0;
    const LayoffTable& fit = table_fit();
    int n = 0;
    for (const auto& row : grid)
        for (const auto& cell : row)
            if (cell && cell->data && fit.any(*cell->data)) ++n;
    return n;
}

void OfflineGame::throw_card() {
    // An owed discard card, or an indicator taken without opening, must be settled before a throw.
    if (!selected || ak_card || (indicator_taken && !has_opened)) return;
    const Card c = selected->data;
    if (!throwable(c)) {
        message = QStringLiteral("Bu kart masaya işleniyor — atamazsın");
        lg(QStringLiteral(">>> ATIŞ ENGELLENDİ: %1 işlenebilir").arg(card_text(c)));
        recalc();
        return;
    }
    // The local copy c goes to the discard, the zoom and the log, so the selected view is not
    // needed after remove_view().
    discard.push_back(c);
    zoom_card = c;
    zoom_time = ZOOM_SECS;
    zoom_who = QStringLiteral("SEN ATTIN");
    Sfx::play(*this, "throw");
    remove_view(selected);
    selected = nullptr;
    timer_active = false;
    fresh_card = nullptr;
    recalc();
    if (logging()) log_state(QStringLiteral("KAĞIT ATILDI: ") + card_text(c));
    // Counted after the card has left the hand: throwing the last one wins the set for seat 0
    // instead of passing the turn.
    if (hand_count() == 0)
        end_set(QStringLiteral("SEN BİTTİN!"), 0);
    else
        next_turn();
}

void OfflineGame::forced_throw() {
    // Non-jokers by points, reading order kept on ties: the first that fits no table meld is
    // the smallest such card, found without asking the table about every card. Each card goes
    // in after the last of equal or fewer points, a stable sort of the hand's few cards in a
    // buffer on the stack.
    CardView* first = nullptr;
    std::array<CardView*, ROWS * COLS> sorted{};
    std::size_t count = 0;
    for (const auto& row : grid)
        for (const auto& cell : row) {
            CardView* v = cell.get();
            if (!v) continue;
            if (!first) first = v;
            // Jokers stay out of the sorted buffer; first still remembers one, for a hand that
            // holds nothing else.
            if (v->data->is_joker()) continue;
            const int points = v->data->points();
            std::size_t at = count++;
            // The strict comparison keeps equal cards in reading order: points 10, 5, 10 become 5,
            // 10, 10 with the earlier 10 still ahead. The buffer has one place per grid cell, so
            // it cannot overflow.
            for (; at > 0 && sorted[at - 1]->data->points() > points; --at)
                sorted[at] = sorted[at - 1];
            sorted[at] = v;
        }
    if (!first) return;
    const std::span<CardView* const> by_points(sorted.data(), count);
    CardView* pick = nullptr;
    QString reason;
    const LayoffTable* fit = melds.empty() ? nullptr : &table_fit();
    for (CardView* v : by_points)
        if (!fit || !v->data || !fit->any(*v->data)) {
            pick = v;
            reason = QStringLiteral("işlenemeyen en küçük");
            break;
        }
    // Every non-joker fits a meld, so the one with fewest points is offered. throw_card() still
    // applies its own rule to the pick.
    if (!pick && !by_points.empty()) {
        pick = by_points.front();
        reason = QStringLiteral("hepsi işler — mecburen");
    }
    if (!pick) {
        pick = first;
        reason = QStringLiteral("sadece joker kaldı");
    }
    selected = pick;
    message = QStringLiteral("Süre doldu — otomatik atıldı");
    if (logging())
        lg(QStringLiteral(">>> OTOMATİK ATILDI: %1 (%2 puan) — %3")
               .arg(card_text(pick->data))
               .arg(pick->data->points())
               .arg(reason));
    throw_card();
}

void OfflineGame::next_turn() {
    // Must read is_first_turn before it is cleared below: a person who passes the first turn
    // undeclared closes the indicator for this set.
    if (current == 0 && is_first_turn && !indicator_declared && !indicator_done) {
        indicator_done = true;
        lg(QStringLiteral(">>> İLK EL BEYANSIZ GEÇTİ — gösterge bu set için kapandı"));
    }
    has_drawn = drew_from_ak = false;
    ak_card = fresh_card = nullptr;
    is_first_turn = false;
    indicator_expired = true;
    // Wraps from the last seat to the person: with four seats, seat 3 is followed by 0.
    current = (current + 1) % PLAYERS;
    if (set_over) return;
    if (current == 0) {
        message = QStringLiteral("Sıra sende — kart al");
        if (indicator_declared && !indicator_taken && !indicator_done && !has_opened)
            message = going_double ? QStringLiteral("Sıra sende — göstergeyi alabilirsin")
                                   : QStringLiteral("Sıra sende — göstergeyi almak için ÇİFTE GİT");
        start_timer(draw_time);
        recalc();
        log_state(QStringLiteral("SIRA SANA GELDİ"));
    } else {
        timer_active = false;
        message = QStringLiteral("Sıra: ") + player_name(current);
        recalc();
        ai_timer.start(AI_DELAY);
    }
}

// Returns a cached lay-off table, rebuilt when the melds no longer match the stored key. The
// reference holds only until the next rebuild replaces the table, so fetch it again after changing
// a meld.
const LayoffTable& OfflineGame::table_fit() const {
    if (_table_fit && table_fit_current()) return *_table_fit;
    _table_fit.emplace(melds);
    _table_fit_key.clear();
    _table_fit_key.push_back(melds.size());
    for (const TableMeld& m : melds) {
        // The key holds the address and size of each card list, then each card's address and face.
        // Suit 2 with rank 5 gives 2 * 64 + 5 = 133, so a changed face is noticed even in the same
        // record. One meld of three cards makes 1 + 2 + 6 = 9 entries.
        _table_fit_key.push_back(reinterpret_cast<std::uintptr_t>(&m.cards));
        _table_fit_key.push_back(m.cards.size());
        for (const Card& c : m.cards) {
            _table_fit_key.push_back(reinterpret_cast<std::uintptr_t>(c.get()));
            _table_fit_key.push_back(c ? std::uintptr_t(c->suit * 64 + c->rank) : 0);
        }
    }
    return *_table_fit;
}

// Walks the melds in the order table_fit() wrote the key and stops at the first difference,
// without building a second key. Any new key entry must be added in both places.
bool OfflineGame::table_fit_current() const {
    const std::vector<std::uintptr_t>& key = _table_fit_key;
    std::size_t k = 0;
    const auto next = [&](std::uintptr_t v) { return k < key.size() && key[k++] == v; };
    if (!next(melds.size())) return false;
    for (const TableMeld& m : melds) {
        if (!next(reinterpret_cast<std::uintptr_t>(&m.cards)) || !next(m.cards.size()))
            return false;
        for (const Card& c : m.cards)
            if (!next(reinterpret_cast<std::uintptr_t>(c.get())) ||
                !next(c ? std::uintptr_t(c->suit * 64 + c->rank) : 0))
                return false;
    }
    return k == key.size();
}

bool OfflineGame::ak_card_in_hand() const {
    return ak_card && find_in_hand(ak_card);
}

// Drops the obligation once the taken card is no longer in the hand, so that throw_card() stops
// refusing because of it.
void OfflineGame::clear_ak_if_gone() {
    if (ak_card && !find_in_hand(ak_card)) {
        ak_card = nullptr;
        drew_from_ak = false;
    }
}

} // namespace vorta
