#include "rules/online/lay_off.h"

#include <algorithm>
#include <array>

namespace vorta::online_rules {

namespace {

// No laid group is longer than a run of thirteen; a trial adds one card to such a meld.
constexpr std::size_t MAX_TRIAL = 14;

// The laid reading of a meld's parsed cards; a meld longer than any laid group is not read.
GroupTestResult laid_reading(std::span<const ParsedCard> parsed) {
    return parsed.size() >= MAX_TRIAL ? GroupTestResult{} : valid_laid_group(parsed);
}

// A meld with its reading as laid on the table. `ids` is empty for a meld given parsed: such a
// meld cannot tell copies apart, and its caller sees to it that a card asked about is none of
// its own.
struct MeldView {
    Cards ids;
    std::span<const ParsedCard> parsed;
    GroupTestResult laid;

    bool holds_id(std::string_view id) const {
        return !id.empty() && std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // A card from outside the meld that could join it at all.
    bool may_join(std::string_view id, const ParsedCard& card) const {
        return laid.valid && !card.is_invalid() && parsed.size() < MAX_TRIAL && !holds_id(id);
    }
    // The laid reading of the meld with the card at its front or its back.
    GroupTestResult with(const ParsedCard& card, bool front) const {
        std::array<ParsedCard, MAX_TRIAL> buffer;
        const std::size_t n = parsed.size();
        std::copy(parsed.begin(), parsed.end(), buffer.begin() + (front ? 1 : 0));
        buffer[front ? 0 : n] = card;
        return valid_laid_group(std::span<const ParsedCard>(buffer.data(), n + 1));
    }
};

// A meld given as ids, parsed once; one id twice makes it no group.
class IdMeld {
public:
    explicit IdMeld(Cards cards) {
        GroupTestResult laid;
        if (cards.size() < MAX_TRIAL) {
            _parsed = parse_cards(cards);
            if (!has_repeated_id(cards, _parsed)) laid = valid_laid_group(_parsed);
        }
        _view = {cards, _parsed, laid};
    }
    IdMeld(const IdMeld&) = delete;
    IdMeld& operator=(const IdMeld&) = delete;

    const MeldView& view() const { return _view; }

private:
    std::vector<ParsedCard> _parsed;
    MeldView _view;
};

MeldView parsed_view(std::span<const ParsedCard> meld) {
    return {{}, meld, laid_reading(meld)};
}

// The card's places on one meld: only a laid run of three or more has a front, and a
// laid run or küt of three or more a back.
bool front_fits(const MeldView& meld, std::string_view id, const ParsedCard& card) {
    return meld.parsed.size() >= 3 && meld.laid.is_run() && meld.may_join(id, card) &&
           meld.with(card, true).is_run();
}

bool back_fits_run(const MeldView& meld, std::string_view id, const ParsedCard& card) {
    return meld.parsed.size() >= 3 && meld.laid.is_run() && meld.may_join(id, card) &&
           meld.with(card, false).is_run();
}

bool back_fits_set(const MeldView& meld, std::string_view id, const ParsedCard& card) {
    return meld.parsed.size() >= 3 && meld.laid.is_set() && meld.may_join(id, card) &&
           meld.with(card, false).is_set();
}

bool back_fits(const MeldView& meld, std::string_view id, const ParsedCard& card) {
    return back_fits_run(meld, id, card) || back_fits_set(meld, id, card);
}

// The card the joker at this place stands for, or no card.
ParsedCard stands_for(const MeldView& meld, std::size_t place) {
    if (!meld.laid.valid || place >= meld.parsed.size() || !meld.parsed[place].is_joker())
        return {};
    const auto& cards = meld.parsed;
    const auto real = std::find_if(cards.begin(), cards.end(), [](auto& c) { return c.is_real(); });
    if (real == cards.end()) return {}; // two jokers as a pair stand for nothing in particular
    if (meld.laid.is_run()) {
        const int base = straight_seq_base(cards);
        return ParsedCard::real(real->suit, base + static_cast<int>(place));
    }
    if (meld.laid.is_pair()) return *real;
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
    return ParsedCard::real(missing, real->ord);
}

int place_for(const MeldView& meld, std::string_view id, const ParsedCard& card) {
    if (!card.is_real() || !meld.may_join(id, card)) return -1;
    for (std::size_t i = 0; i < meld.parsed.size(); ++i)
        if (meld.parsed[i].is_joker() && stands_for(meld, i) == card) return static_cast<int>(i);
    return -1;
}

} // namespace

bool fits_run_front(Cards meld, std::string_view card) {
    return front_fits(IdMeld(meld).view(), card, parse_card(card));
}
bool fits_run_back(Cards meld, std::string_view card) {
    return back_fits_run(IdMeld(meld).view(), card, parse_card(card));
}
bool fits_set(Cards meld, std::string_view card) {
    return back_fits_set(IdMeld(meld).view(), card, parse_card(card));
}
bool fits_front(Cards meld, std::string_view card) {
    return fits_run_front(meld, card);
}
bool fits_back(Cards meld, std::string_view card) {
    return back_fits(IdMeld(meld).view(), card, parse_card(card));
}

bool _can_meld_any(std::string_view card, Melds melds) {
    const auto parsed = parse_card(card);
    return std::any_of(melds.begin(), melds.end(), [&](const TableMeld& m) {
        const IdMeld meld(m.cards);
        return front_fits(meld.view(), card, parsed) || back_fits(meld.view(), card, parsed);
    });
}

LaidMeld lay_off(Cards meld, std::string_view card, std::string_view pos) {
    const IdMeld view(meld);
    const auto parsed = parse_card(card);
    LaidMeld out;
    if (pos == POS_BAS && front_fits(view.view(), card, parsed)) {
        out.cards.reserve(meld.size() + 1);
        out.cards.emplace_back(card);
        out.cards.insert(out.cards.end(), meld.begin(), meld.end());
        out.ok = true;
    } else if (pos == POS_SON && back_fits(view.view(), card, parsed)) {
        out.cards.assign(meld.begin(), meld.end());
        out.cards.emplace_back(card);
        out.ok = true;
    }
    return out;
}

std::string joker_stands_for(Cards meld, std::size_t place) {
    const ParsedCard face = stands_for(IdMeld(meld).view(), place);
    return face.is_real() ? face_text(face.suit, face.ord) : std::string();
}

int joker_place_for(Cards meld, std::string_view card) {
    return place_for(IdMeld(meld).view(), card, parse_card(card));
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
    const auto parsed = parse_card(card);
    for (std::size_t i = 0; i < melds.size(); ++i) {
        const auto& cards = melds[i].cards;
        if (cards.size() < 2) continue;
        const IdMeld meld(cards);
        const auto offer = [&](std::string_view pos) {
            out.push_back({static_cast<int>(i), std::string(pos), cards});
        };
        if (place_for(meld.view(), card, parsed) >= 0) offer(POS_JOKER);
        if (front_fits(meld.view(), card, parsed)) offer(POS_BAS);
        if (back_fits(meld.view(), card, parsed)) offer(POS_SON);
    }
    return out;
}

// --- parsed cards

bool fits_front(std::span<const ParsedCard> meld, const ParsedCard& card) {
    return front_fits(parsed_view(meld), {}, card);
}
bool fits_back(std::span<const ParsedCard> meld, const ParsedCard& card) {
    return back_fits(parsed_view(meld), {}, card);
}
int joker_place_for(std::span<const ParsedCard> meld, const ParsedCard& card) {
    return place_for(parsed_view(meld), {}, card);
}

LaidTable::LaidTable(std::vector<std::vector<ParsedCard>> melds) : _melds(std::move(melds)) {
    _laid.reserve(_melds.size());
    for (const auto& m : _melds)
        _laid.push_back(laid_reading(m));
}

bool LaidTable::fits_front(std::size_t meld, const ParsedCard& card) const {
    return front_fits({{}, _melds[meld], _laid[meld]}, {}, card);
}

bool LaidTable::fits_back(std::size_t meld, const ParsedCard& card) const {
    return back_fits({{}, _melds[meld], _laid[meld]}, {}, card);
}

bool LaidTable::can_meld_any(const ParsedCard& card) const {
    for (std::size_t i = 0; i < _melds.size(); ++i)
        if (fits_front(i, card) || fits_back(i, card)) return true;
    return false;
}

GroupTestResult LaidTable::with_card(std::size_t meld, const ParsedCard& card, bool front) const {
    return MeldView{{}, _melds[meld], _laid[meld]}.with(card, front);
}

} // namespace vorta::online_rules
