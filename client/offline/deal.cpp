// Deck, deal and the hand grid.
#include "offline_game.h"

#include <QtDebug>
#include <algorithm>

namespace vorta {

namespace {
// Jokers match by kind alone; other cards need equal suit and rank. Both handles must be non-null,
// because they are dereferenced at once.
bool matches(const Card& a, const Card& b) {
    if (a->is_joker() || b->is_joker()) return a->is_joker() && b->is_joker();
    return a->suit == b->suit && a->rank == b->rank;
}

// Removes and returns the first card from the bottom that matches target, or null.
Card take_matching(std::vector<Card>& deck, const Card& target) {
    for (auto it = deck.begin(); it != deck.end(); ++it)
        if (matches(*it, target)) {
            Card c = *it;
            deck.erase(it);
            return c;
        }
    return nullptr;
}
} // namespace

// Two packs of 4 suits by 13 ranks give 104 cards, and two jokers bring the deck to 106. deal
// draws from the back of the vector, so the back is the top of the deck.
void OfflineGame::build_deck() {
    deck.clear();
    deck.reserve(106);
    for (int pack = 0; pack < 2; ++pack)
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 1; rank <= 13; ++rank)
                deck.push_back(make_card(suit, rank));
    deck.push_back(make_joker());
    deck.push_back(make_joker());
    std::shuffle(deck.begin(), deck.end(), rng);
    extra_cards.clear();
}

// Removes one matching copy and reports whether there was one; the card itself is not handed back.
// A null target is refused before matches would dereference it.
bool OfflineGame::take_from_deck(const Card& target) {
    return target && take_matching(deck, target) != nullptr;
}

// Deals from the back of the deck: indicator, person, bots, then one card for the discard pile. It
// adds to the pile and fills grid cells without emptying them first, so start_game and new_set run
// clear_table and build_deck before it.
void OfflineGame::deal() {
    // 1. The indicator.
    if (forced_indicator && !is_well_formed(forced_indicator.get())) forced_indicator = nullptr;
    if (forced_indicator) {
        // The deck's own copy becomes the indicator, so that no card is doubled; a card no
        // longer in the deck is created, and stays in play as an extra card.
        Card own = take_matching(deck, forced_indicator);
        if (own) {
            indicator = own;
        } else {
            indicator = forced_indicator;
            extra_cards.push_back(indicator);
            lg(QStringLiteral("!!! HATA: gösterge %1 destede yok").arg(card_text(indicator)));
        }
        forced_indicator = nullptr;
    } else {
        // Turns up the top card, sending jokers to the bottom. With both jokers on top, the first
        // two passes move them away and the third finds an ordinary card.
        indicator = nullptr;
        // Two jokers at most, so this ends.
        for (int i = 0; i < 3 && !deck.empty(); ++i) {
            Card top = deck.back();
            deck.pop_back();
            if (!top->is_joker()) {
                indicator = top;
                break;
            }
            deck.insert(deck.begin(), top);
        }
    }
    if (indicator) lg(QStringLiteral("GÖSTERGE AÇILDI: ") + card_text(indicator));
    recalc();

    // 2. The person's hand.
    if (!forced_hand.empty()) {
        std::vector<Card> cards;
        for (const Card& want : forced_hand) {
            // Cards beyond the grid would leave the deck without reaching the hand.
            if (cards.size() >= size_t(ROWS * COLS)) break;
            if (!is_well_formed(want.get())) continue;
            Card own = take_matching(deck, want);
            if (!own) {
                own = make_card(want->suit, want->rank);
                extra_cards.push_back(own);
                lg(QStringLiteral("!!! HATA: %1 destede yok — fazladan kart yaratıldı")
                       .arg(card_text(own)));
                qWarning().noquote()
                    << QStringLiteral("Destede olmayan kart dağıtıldı: ") + card_text(own);
            }
            cards.push_back(own);
        }
        // Cards fill the grid row by row: with 12 columns, card index 14 lands in row 1, column 2.
        for (size_t i = 0; i < cards.size(); ++i)
            add_card(cards[i], Slot{int(i) / COLS, int(i) % COLS});
        lg(QStringLiteral(">>> TEST ELİ DAĞITILDI (%1 kart)").arg(cards.size()));
        forced_hand.clear();
    } else {
        for (int i = 0; i < HAND_SIZE && !deck.empty(); ++i) {
            add_card(deck.back(), Slot{i / COLS, i % COLS});
            deck.pop_back();
        }
    }

    // 3. The bots.
    opponents.clear();
    // Seat 0 is the person, so the bot of seat s ends up at index s - 1 of opponents.
    for (int seat = 1; seat < PLAYERS; ++seat) {
        BotRecord bot;
        bot.name = player_name(seat);
        for (int i = 0; i < HAND_SIZE && !deck.empty(); ++i) {
            bot.hand.push_back(deck.back());
            deck.pop_back();
        }
        opponents.push_back(std::move(bot));
    }

    // 4. The discard pile.
    if (!deck.empty()) {
        discard.push_back(deck.back());
        deck.pop_back();
    }

    // 5.-6. Indicator and turn state.
    has_indicator = indicator_in_hand();
    current = 0;
    is_first_turn = true;
    double_pers = 0;
    indicator_declared = indicator_expired = indicator_taken = indicator_done = false;
    indicator_orig = indicator_given = nullptr;
    fresh_card = zoom_card = nullptr;
    // auto_arrange looks for pers in mode 0 and then flips the mode, so the deal shows pers and
    // the next arrangement in this set looks for pairs.
    sort_mode = 0;
    start_timer(draw_time);
    recalc();

    // 7.-9.
    auto_arrange();
    message = QStringLiteral("Desteden ya da açılandan kart al");
    recalc();
    lg(QString());
    lg(QStringLiteral("========== SET %1 DAĞITILDI ==========").arg(current_set));
    log_state(QStringLiteral("DAĞITIM"));
}

// Puts a new view for the card into the cell, destroying a view already there. The grid owns the
// view, so the returned pointer is good while the grid keeps it. A slot outside the grid yields
// null and stores nothing.
CardView* OfflineGame::add_card(const Card& card, Slot slot) {
    if (!slot.valid() || slot.row >= ROWS || slot.col >= COLS) return nullptr;
    auto view = std::make_unique<CardView>(card);
    view->grabbed = [this](CardView& v) { _on_grab(v); };
    view->changed = [this] { redraw(); };
    view->slot = slot;
    view->scale = card_w > 0 ? card_w / CardView::W : 1.0;
    view->pos = slot_pos(slot.row, slot.col);
    CardView* raw = view.get();
    grid[slot.row][slot.col] = std::move(view);
    // A new record may sit where a discarded one was; the cell check alone would miss it.
    _analysis_valid = false;
    return raw;
}

// Searches the bottom row first, left to right. A full grid gives a default Slot, which has to be
// tested with valid() before it is used as an index.
Slot OfflineGame::first_empty_slot() const {
    for (int r = ROWS - 1; r >= 0; --r)
        for (int c = 0; c < COLS; ++c)
            if (!grid[r][c]) return Slot{r, c};
    return Slot{};
}

int OfflineGame::hand_count() const {
    int n = 0;
    for (const auto& row : grid)
        for (const auto& cell : row)
            n += cell ? 1 : 0;
    return n;
}

std::vector<CardView*> OfflineGame::hand_views() const {
    std::vector<CardView*> out;
    out.reserve(16);
    for (const auto& row : grid)
        for (const auto& cell : row)
            if (cell) out.push_back(cell.get());
    return out;
}

std::vector<Card> OfflineGame::hand_datas() const {
    std::vector<Card> out;
    out.reserve(16);
    for (const auto& row : grid)
        for (const auto& cell : row)
            if (cell) out.push_back(cell->data);
    return out;
}

CardView* OfflineGame::find_in_hand(const Card& card) const {
    if (!card) return nullptr;
    for (const auto& row : grid)
        for (const auto& cell : row)
            if (cell && Rules::is_same(cell->data, card)) return cell.get();
    return nullptr;
}

// Compares suit and rank rather than the record, because the turned-up card has a twin in the
// other pack and it is the twin that can be in the hand.
bool OfflineGame::indicator_in_hand() const {
    if (!indicator) return false;
    for (const auto& row : grid)
        for (const auto& cell : row)
            if (cell && cell->data && !cell->data->is_joker() &&
                cell->data->suit == indicator->suit && cell->data->rank == indicator->rank)
                return true;
    return false;
}

// Tests the place where a view is drawn now, not its slot, so a dragged card is found where the
// pointer has taken it. Where cards overlap, the first in reading order wins.
CardView* OfflineGame::card_at(QPointF point) const {
    for (const auto& row : grid)
        for (const auto& cell : row)
            if (cell && QRectF(cell->pos, QSizeF(card_w, card_h)).contains(point))
                return cell.get();
    return nullptr;
}

CardView* OfflineGame::view_at(Slot s) const {
    if (!s.valid() || s.row >= ROWS || s.col >= COLS) return nullptr;
    return grid[s.row][s.col].get();
}

void OfflineGame::remove_view(CardView* view) {
    if (!view) return;
    // Both pointers are cleared before the view is destroyed, since they would otherwise point at
    // freed memory.
    if (selected == view) selected = nullptr;
    if (dragging == view) dragging = nullptr;
    for (auto& row : grid)
        for (auto& cell : row)
            if (cell.get() == view) {
                cell.reset();
                return;
            }
}

} // namespace vorta
