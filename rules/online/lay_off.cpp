#include "online/lay_off.h"

#include <algorithm>

namespace vorta::online {

namespace {

// A meld parsed once, with its reading as laid on the table.
struct MeldView {
    Cards ids;
    std::vector<ParsedCard> parsed;
    MeldResult laid;

    explicit MeldView(Cards cards)
        : ids(cards), parsed(parse_cards(cards)), laid(valid_laid_group(cards)) {}

    bool holds_id(std::string_view id) const {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // A card from outside the meld that could join it at all.
    bool may_join(std::string_view id, const ParsedCard& card) const {
        return laid.valid && !card.is_invalid() && !holds_id(id);
    }
};

bool front_fits(const MeldView& meld, std::string_view id) {
    const auto card = parse_card(id);
    if (meld.ids.size() < 3 || !meld.laid.is_run() || !meld.may_join(id, card)) return false;
    std::vector<ParsedCard> trial;
    trial.reserve(meld.parsed.size() + 1);
    trial.push_back(card);
    trial.insert(trial.end(), meld.parsed.begin(), meld.parsed.end());
    return valid_laid_group(trial).is_run();
}

bool back_fits_run(const MeldView& meld, std::string_view id) {
    const auto card = parse_card(id);
    if (meld.ids.size() < 3 || !meld.laid.is_run() || !meld.may_join(id, card)) return false;
    auto trial = meld.parsed;
    trial.push_back(card);
    return valid_laid_group(trial).is_run();
}

bool back_fits_set(const MeldView& meld, std::string_view id) {
    const auto card = parse_card(id);
    if (meld.ids.size() < 3 || !meld.laid.is_set() || !meld.may_join(id, card)) return false;
    auto trial = meld.parsed;
    trial.push_back(card);
    return valid_laid_group(trial).is_set();
}

bool back_fits(const MeldView& meld, std::string_view id) {
    return back_fits_run(meld, id) || back_fits_set(meld, id);
}

std::string stands_for(const MeldView& meld, std::size_t place) {
    if (!meld.laid.valid || place >= meld.parsed.size() || !meld.parsed[place].is_joker())
        return {};
    const auto& cards = meld.parsed;
    const auto real = std::find_if(cards.begin(), cards.end(), [](auto& c) { return c.is_real(); });
    if (real == cards.end()) return {}; // two jokers as a pair stand for nothing in particular
    if (meld.laid.is_run()) {
        const int base = straight_seq_base(cards);
        return face_text(real->suit, base + static_cast<int>(place));
    }
    if (meld.laid.is_pair()) return face_text(real->suit, real->ord);
    // A küt: the joker is one card only when exactly one suit of the rank is missing.
    unsigned suits = 0;
    for (const auto& c : cards)
        if (c.is_real()) suits |= 1u << c.suit;
    int missing = -1;
    for (int s = 0; s < 4; ++s) {
        if (suits & (1u << s)) continue;
        if (missing >= 0) return {};
        missing = s;
    }
    return face_text(missing, real->ord);
}

int place_for(const MeldView& meld, std::string_view id) {
    const auto card = parse_card(id);
    if (!card.is_real() || !meld.may_join(id, card)) return -1;
    const auto face = face_of(id);
    for (std::size_t i = 0; i < meld.parsed.size(); ++i)
        if (meld.parsed[i].is_joker() && stands_for(meld, i) == face) return static_cast<int>(i);
    return -1;
}

} // namespace

bool fits_run_front(Cards meld, std::string_view card) {
    return front_fits(MeldView(meld), card);
}
bool fits_run_back(Cards meld, std::string_view card) {
    return back_fits_run(MeldView(meld), card);
}
bool fits_set(Cards meld, std::string_view card) {
    return back_fits_set(MeldView(meld), card);
}
bool fits_front(Cards meld, std::string_view card) {
    return fits_run_front(meld, card);
}
bool fits_back(Cards meld, std::string_view card) {
    return back_fits(MeldView(meld), card);
}

bool could_lay_off(std::string_view card, Melds melds) {
    return std::any_of(melds.begin(), melds.end(), [&](const TableMeld& m) {
        const MeldView view(m.cards);
        return front_fits(view, card) || back_fits(view, card);
    });
}

bool _can_meld_any(std::string_view card, Melds melds) {
    return could_lay_off(card, melds);
}

LaidMeld lay_off(Cards meld, std::string_view card, std::string_view pos) {
    const MeldView view(meld);
    LaidMeld out;
    if (pos == POS_BAS && front_fits(view, card)) {
        out.cards.reserve(meld.size() + 1);
        out.cards.emplace_back(card);
        out.cards.insert(out.cards.end(), meld.begin(), meld.end());
        out.ok = true;
    } else if (pos == POS_SON && back_fits(view, card)) {
        out.cards.assign(meld.begin(), meld.end());
        out.cards.emplace_back(card);
        out.ok = true;
    }
    return out;
}

std::string joker_stands_for(Cards meld, std::size_t place) {
    return stands_for(MeldView(meld), place);
}

int joker_place_for(Cards meld, std::string_view card) {
    return place_for(MeldView(meld), card);
}

bool may_take_joker(Cards meld, std::string_view card) {
    return joker_place_for(meld, card) >= 0;
}

JokerSwap take_joker(Cards meld, std::string_view card) {
    JokerSwap out;
    const int place = joker_place_for(meld, card);
    if (place < 0) return out;
    out.ok = true;
    out.place = place;
    out.cards.assign(meld.begin(), meld.end());
    out.joker = out.cards[static_cast<std::size_t>(place)];
    out.cards[static_cast<std::size_t>(place)] = CardId(card);
    return out;
}

std::vector<LayOffOption> _find_all_melds_for(std::string_view card, Melds melds) {
    std::vector<LayOffOption> out;
    for (std::size_t i = 0; i < melds.size(); ++i) {
        const auto& cards = melds[i].cards;
        if (cards.size() < 2) continue;
        const MeldView view(cards);
        const auto offer = [&](std::string_view pos) {
            out.push_back({static_cast<int>(i), std::string(pos), cards});
        };
        if (place_for(view, card) >= 0) offer(POS_JOKER);
        if (front_fits(view, card)) offer(POS_BAS);
        if (back_fits(view, card)) offer(POS_SON);
    }
    return out;
}

} // namespace vorta::online
