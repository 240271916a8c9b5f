/*
 * Translates between the engine's card indices and the records the bot strategy reads, chooses a
 * seat's throw, and answers the strategy's questions about the table. Indices become records
 * through one fixed array, and records coming back are looked up in that same array.
 * discard_choice marks the cards the hand's own groups use, filters the hand by the online throw
 * rule and lets AI::choose_discard pick from what remains. BotTable converts the melds once, in
 * its constructor, so a new one is needed after the melds change.
 */
#include "bot_cards.h"

#include "rules/offline/ai.h"
#include "rules/online/lay_off.h"
#include "rules/online/throw_rule.h"

#include <algorithm>
#include <array>

namespace vorta::engine {

namespace {

const std::array<Card, CARD_COUNT>& records() {
    // Built on the first call and kept for the life of the process, so each index has the same
    // record every time and bot_card_index can find it again by equality.
    static const std::array<Card, CARD_COUNT> cards = [] {
        std::array<Card, CARD_COUNT> a;
        for (CardIx c = 0; c < CARD_COUNT; ++c) {
            const CardInfo& ci = card_info(c);
            a[static_cast<size_t>(c)] = ci.joker ? make_joker() : make_card(ci.suit, ci.rank);
        }
        return a;
    }();
    return cards;
}

} // namespace

const Card& bot_card(CardIx c) {
    return records()[static_cast<size_t>(c)];
}

CardIx bot_card_index(const Card& card) {
    const auto& a = records();
    // A linear search over the 106 records; the first equal one wins.
    for (CardIx c = 0; c < CARD_COUNT; ++c)
        if (a[static_cast<size_t>(c)] == card) return c;
    return NO_CARD;
}

std::vector<Card> bot_hand(const std::vector<CardIx>& hand) {
    std::vector<Card> out;
    out.reserve(hand.size());
    for (CardIx c : hand)
        out.push_back(bot_card(c));
    return out;
}

std::vector<CardIx> bot_indices(const std::vector<Card>& cards) {
    std::vector<CardIx> out;
    out.reserve(cards.size());
    for (const Card& c : cards)
        out.push_back(bot_card_index(c));
    return out;
}

CardIx discard_choice(const std::vector<CardIx>& hand, const std::vector<Meld>& melds,
                      bool went_double) {
    if (hand.empty()) return NO_CARD;
    const BotTable table(melds);
    // cards keeps the order of hand, so position i means the same card in hand, cards, grouped and
    // throwable.
    const std::vector<Card> cards = bot_hand(hand);
    // The hand's own groups, as the bots find them for opening.
    std::vector<bool> grouped(cards.size(), false);
    const HandMelds found = AI::hand_melds(cards);
    for (std::size_t m = 0; m < found.count(); ++m) {
        // A group that counts no points does not protect its cards from being thrown.
        if (found.points[m] <= 0) continue;
        for (const std::size_t at : found.positions_of(m))
            grouped[at] = true;
    }
    // After going double, pairs are worth keeping too. They come back as records rather than
    // positions, so each card is looked up in the hand.
    if (went_double)
        for (const auto& pair : AI::find_pairs_data(cards))
            for (const Card& c : pair)
                grouped[static_cast<std::size_t>(std::find(cards.begin(), cards.end(), c) -
                                                 cards.begin())] = true;
    const std::vector<bool> throwable =
        online_rules::throwable_cards(Faces(hand).view(), table.rules());
    // The cards the throw rule lets go, those outside the hand's groups first; a group is
    // broken only when nothing else may go.
    const auto candidates = [&](bool loose_only) {
        // With loose_only, jokers are held back as well as grouped cards; without it, the throw
        // rule is the only filter.
        std::vector<Card> out;
        out.reserve(cards.size());
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (throwable[i] && (!loose_only || (!grouped[i] && !is_joker(hand[i]))))
                out.push_back(cards[i]);
        return out;
    };
    std::vector<Card> choice = candidates(true);
    if (choice.empty()) choice = candidates(false);
    // The throw rule always lets some card go; the guard keeps a broken state from throwing
    // nothing.
    if (choice.empty()) return hand.front();
    return bot_card_index(AI::choose_discard(choice, table).card);
}

BotTable::BotTable(const std::vector<Meld>& melds) : _table(online_melds(melds)) {}

std::vector<LayOffOption> BotTable::options(const CardData& card) const {
    std::vector<LayOffOption> out;
    const rules_core::CardFace face = card_face(&card);
    for (std::size_t i = 0; i < _table.size(); ++i) {
        // A card that fits both ends of a meld gives two options, front first.
        if (_table.fits_front(i, face))
            out.push_back({static_cast<int>(i), std::string(online_rules::POS_BAS)});
        if (_table.fits_back(i, face))
            out.push_back({static_cast<int>(i), std::string(online_rules::POS_SON)});
    }
    return out;
}

bool BotTable::any(const CardData& card) const {
    return _table.can_meld_any(card_face(&card));
}

bool BotTable::first(const CardData& card, LayOffOption& opt) const {
    const rules_core::CardFace face = card_face(&card);
    for (std::size_t i = 0; i < _table.size(); ++i) {
        // The lowest meld index wins, and within a meld the front wins over the back; opt is left
        // untouched when nothing fits.
        const bool front = _table.fits_front(i, face);
        if (front || _table.fits_back(i, face)) {
            opt = {static_cast<int>(i),
                   std::string(front ? online_rules::POS_BAS : online_rules::POS_SON)};
            return true;
        }
    }
    return false;
}

// What the joker adds to the meld's points where it is laid: the card of the place it takes.
int BotTable::joker_value(const LayOffOption& place) const {
    // A meld index outside the table, or a position that is neither end, counts 0.
    if (place.meld < 0 || static_cast<std::size_t>(place.meld) >= _table.size()) return 0;
    const auto meld = static_cast<std::size_t>(place.meld);
    const bool front = place.pos == online_rules::POS_BAS;
    if (!front && place.pos != online_rules::POS_SON) return 0;
    // The joker's worth is the difference between two readings of the meld: if it counts 18 now
    // and 26 with the joker added, the joker is worth 8.
    const online_rules::GroupTestResult with =
        _table.with_card(meld, rules_core::CardFace::joker(), front);
    const online_rules::GroupTestResult& now = _table.reading(meld);
    return with.valid && now.valid ? with.points - now.points : 0;
}

} // namespace vorta::engine
