/*
 * Arranges a player's hand in a fixed grid of slots, either by keeping the present arrangement in
 * step with the hand or by rebuilding it from a sort plan. A sort splits the hand into real cards,
 * jokers and other texts, then moves real cards from a pool into groups; what the pool still holds
 * becomes the rest. The plan carries ids and knows nothing of rows. lay_out_plan turns it into
 * slots and ends with _sync_hand_slots over the whole hand, which picks up cards that the plan or
 * the layout left out.
 */
#include "rules/online/hand_sort.h"

#include <algorithm>

namespace vorta::online_rules {

namespace {

// A card's id beside its parsed form: tests and sorting read `card`, while removal from a pool and
// the finished plan go by `id`.
struct Held {
    CardId id;
    ParsedCard card;
};

std::vector<Held> held_cards(Cards ids) {
    std::vector<Held> out;
    out.reserve(ids.size());
    for (const auto& id : ids)
        out.push_back({id, parse_card(id)});
    return out;
}

CardList ids_of(const std::vector<Held>& cards) {
    CardList out;
    out.reserve(cards.size());
    for (const auto& c : cards)
        out.push_back(c.id);
    return out;
}

std::vector<ParsedCard> parsed_of(const std::vector<Held>& cards) {
    std::vector<ParsedCard> out;
    out.reserve(cards.size());
    for (const auto& c : cards)
        out.push_back(c.card);
    return out;
}

// Keys in the order they first occur, each with its cards in list order.
template <class Key>
std::vector<std::vector<Held>> gather_by(const std::vector<Held>& cards, Key key) {
    // keys[i] belongs to out[i], so both must grow together. Suits 2, 0, 2 give the keys 2, 0 and
    // buckets of two cards and one. No bucket is ever empty, which plan_sort_cift relies on when
    // it calls front().
    std::vector<int> keys;
    std::vector<std::vector<Held>> out;
    for (const auto& c : cards) {
        const int k = key(c);
        auto at = std::find(keys.begin(), keys.end(), k);
        if (at == keys.end()) {
            keys.push_back(k);
            out.emplace_back();
            // push_back may reallocate and leave `at` dangling, so it is set anew before its
            // offset picks the bucket.
            at = keys.end() - 1;
        }
        out[static_cast<std::size_t>(at - keys.begin())].push_back(c);
    }
    return out;
}

int suit_key(const Held& c) {
    return c.card.suit;
}
int ord_key(const Held& c) {
    return c.card.ord;
}

void sort_by_ord(std::vector<Held>& cards) {
    // Stable, so copies of one rank keep their hand order and the same hand gives the same plan
    // each time.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const Held& a, const Held& b) { return a.card.ord < b.card.ord; });
}

// The first card of each suit, in list order, at most `limit` of them.
std::vector<Held> one_per_suit(const std::vector<Held>& cards, std::size_t limit) {
    std::vector<Held> out;
    unsigned suits = 0;
    for (const auto& c : cards) {
        if (out.size() >= limit) break;
        // The shift needs a suit of zero or more, so only real cards may be passed in. Suits 1, 3,
        // 1 set the bits 2 and 8, and the third card is skipped.
        const unsigned bit = 1u << c.card.suit;
        if (suits & bit) continue;
        suits |= bit;
        out.push_back(c);
    }
    return out;
}

// Groups drawn from `pool`; what is used leaves the pool.
using Grouping = std::vector<std::vector<Held>>;

void take_out(std::vector<Held>& pool, const std::vector<Held>& used) {
    // Matching goes by id, not by face: a second copy with an id of its own stays in the pool for
    // a later group.
    std::erase_if(pool, [&](const Held& c) {
        return std::any_of(used.begin(), used.end(), [&](const Held& u) { return u.id == c.id; });
    });
}

void runs_from(std::vector<Held>& pool, Grouping& groups) {
    // gather_by returns copies, so the pool can shrink inside the loop without disturbing the
    // walk.
    for (auto suit : gather_by(pool, suit_key)) {
        sort_by_ord(suit);
        std::vector<Held> distinct;
        // A second copy of a rank would break the step of one between neighbours. It is left out
        // here and stays in the pool.
        for (const auto& c : suit)
            if (distinct.empty() || distinct.back().card.ord != c.card.ord) distinct.push_back(c);
        std::size_t start = 0;
        // `i` goes one past the last card so that the final stretch is closed too; the size test
        // must come first, as distinct[i] does not exist there. Ranks 3, 4, 5, 8, 9 end a stretch
        // at i = 3, which gives a group of three, and at i = 5, where two cards are too few.
        for (std::size_t i = 1; i <= distinct.size(); ++i) {
            const bool stretch_ends =
                i == distinct.size() || distinct[i].card.ord != distinct[i - 1].card.ord + 1;
            if (!stretch_ends) continue;
            if (i - start >= 3) {
                groups.emplace_back(distinct.begin() + static_cast<std::ptrdiff_t>(start),
                                    distinct.begin() + static_cast<std::ptrdiff_t>(i));
                take_out(pool, groups.back());
            }
            start = i;
        }
    }
}

void sets_from(std::vector<Held>& pool, Grouping& groups) {
    for (const auto& rank : gather_by(pool, ord_key)) {
        // Each rank yields at most one set. With two copies of suit 0 and one card each of suits 1
        // and 2, the set takes three cards and the second copy stays in the pool.
        auto set = one_per_suit(rank, 4);
        if (set.size() < 3 || !valid_group(parsed_of(set)).valid) continue;
        groups.push_back(set);
        take_out(pool, set);
    }
}

std::size_t cards_in(const Grouping& groups) {
    std::size_t n = 0;
    for (const auto& g : groups)
        n += g.size();
    return n;
}

int laid_points(const std::vector<Held>& cards) {
    const auto r = valid_laid_group(parsed_of(cards));
    // -1 rather than 0 marks a list that is no group, so a valid group worth nothing can still be
    // told apart.
    return r.valid ? r.points : -1;
}

// Put one joker where it gains the most points: at either end of a group, or with two
// loose cards as a new group. False when no place gains anything.
bool place_joker(const Held& joker, Grouping& groups, std::vector<Held>& loose) {
    // Only a strictly higher gain replaces the best, so a tie keeps the place found first: earlier
    // groups before later ones, front before back, and existing groups before new ones.
    int best_gain = 0;
    int best_group = -1; // -1: a new group from `best_new`
    bool best_front = false;
    std::vector<Held> best_new;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const int now = laid_points(groups[g]);
        for (const bool front : {true, false}) {
            auto trial = groups[g];
            trial.insert(front ? trial.begin() : trial.end(), joker);
            const int points = laid_points(trial);
            // Only the difference counts: a group worth 18 that the joker would lift to 26 gains
            // 8.
            if (points >= 0 && points - now > best_gain) {
                best_gain = points - now;
                best_group = static_cast<int>(g);
                best_front = front;
            }
        }
    }
    for (std::size_t i = 0; i < loose.size(); ++i) {
        for (std::size_t j = i + 1; j < loose.size(); ++j) {
            std::vector<Held> two = {loose[i], loose[j]};
            sort_by_ord(two);
            // The laid reading depends on position, so the joker is tried before, between and
            // after the two cards.
            for (const auto& trial : {std::vector<Held>{joker, two[0], two[1]},
                                      std::vector<Held>{two[0], joker, two[1]},
                                      std::vector<Held>{two[0], two[1], joker}}) {
                const int points = laid_points(trial);
                // Loose cards score nothing yet, so the full points of the new group are its gain.
                if (points > best_gain) {
                    best_gain = points;
                    best_group = -1;
                    best_new = trial;
                }
            }
        }
    }
    if (best_gain <= 0) return false;
    if (best_group >= 0) {
        auto& group = groups[static_cast<std::size_t>(best_group)];
        group.insert(best_front ? group.begin() : group.end(), joker);
    } else {
        groups.push_back(best_new);
        // best_new also holds the joker, but `loose` does not, so just the two real cards leave
        // it.
        take_out(loose, best_new);
    }
    return true;
}

struct Split {
    std::vector<Held> jokers, reals, others;
};

Split split_hand(Cards hand) {
    Split out;
    for (auto& c : held_cards(hand)) {
        if (c.card.is_joker())
            out.jokers.push_back(std::move(c));
        else if (c.card.is_real())
            out.reals.push_back(std::move(c));
        else
            out.others.push_back(std::move(c));
    }
    return out;
}

SortPlan to_plan(const Grouping& groups, const std::vector<Held>& rest,
                 const std::vector<Held>& jokers, const std::vector<Held>& others) {
    SortPlan plan;
    for (const auto& g : groups)
        plan.groups.push_back(ids_of(g));
    plan.rest = ids_of(rest);
    plan.jokers = ids_of(jokers);
    plan.others = ids_of(others);
    return plan;
}

// A run longer than a row becomes two runs that each stay valid, the longer one first; a
// group that cannot be split so is cut into rows of ten.
std::vector<CardList> fit_rows(const CardList& group) {
    if (group.size() <= static_cast<std::size_t>(HAND_COLS)) return {group};
    const auto parsed = parse_cards(group);
    const std::span<const ParsedCard> all(parsed);
    // Starts with the longest first part that still leaves three cards for the second. With ten
    // columns, a run of 13 tries 10 + 3 first, and a run of 12 tries 9 + 3.
    for (std::size_t k = std::min<std::size_t>(HAND_COLS, group.size() - 3); k >= 3; --k) {
        // A smaller k only makes the second part longer, so once that part exceeds a row no later
        // k can help.
        if (group.size() - k > static_cast<std::size_t>(HAND_COLS)) break;
        if (valid_laid_group(all.first(k)).valid && valid_laid_group(all.subspan(k)).valid)
            return {CardList(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(k)),
                    CardList(group.begin() + static_cast<std::ptrdiff_t>(k), group.end())};
    }
    std::vector<CardList> rows;
    for (std::size_t i = 0; i < group.size(); i += HAND_COLS) {
        const auto end = std::min(group.size(), i + HAND_COLS);
        rows.emplace_back(group.begin() + static_cast<std::ptrdiff_t>(i),
                          group.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return rows;
}

// A hand longer than the grid is sorted on the cards the grid can show, which also keeps the
// joker search (over every two loose cards) small.
Cards shown_part(Cards hand) {
    return hand.first(std::min<std::size_t>(hand.size(), HAND_SLOT_COUNT));
}

} // namespace

void _sync_hand_slots(HandSlots& hand_slots, Cards hand) {
    // Clearing comes before placing, so slots of departed cards are free for new ones. Cards still
    // in the hand keep their slots.
    for (std::size_t s = 0; s < hand_slots.size(); ++s) {
        auto& id = hand_slots[s];
        if (id.empty()) continue;
        const bool in_hand = std::find(hand.begin(), hand.end(), id) != hand.end();
        // Only earlier slots are searched, so the first slot with an id keeps it and later ones
        // are cleared.
        const bool seen_before =
            std::find(hand_slots.begin(), hand_slots.begin() + static_cast<std::ptrdiff_t>(s),
                      id) != hand_slots.begin() + static_cast<std::ptrdiff_t>(s);
        if (!in_hand || seen_before) id.clear();
    }
    for (const auto& id : hand) {
        // An id listed twice in the hand already has its slot the second time, so it takes only
        // one.
        if (id.empty() || std::find(hand_slots.begin(), hand_slots.end(), id) != hand_slots.end())
            continue;
        bool placed = false;
        // Slots are numbered row by row from the top: with four rows of ten, filling starts at
        // slot 30, and slot 20 follows slot 39.
        for (int row = HAND_ROWS - 1; row >= 0 && !placed; --row) {
            for (int col = 0; col < HAND_COLS && !placed; ++col) {
                auto& slot = hand_slots[static_cast<std::size_t>(row * HAND_COLS + col)];
                if (slot.empty()) {
                    slot = id;
                    placed = true;
                }
            }
        }
        if (!placed) return; // every slot is taken
    }
}

CardList _find_one_per_from(Cards cards) {
    std::vector<Held> reals;
    for (auto& c : held_cards(cards))
        if (c.card.is_real()) reals.push_back(std::move(c));
    for (auto suit : gather_by(reals, suit_key)) {
        sort_by_ord(suit);
        // Written as a sum because size() - 3 is unsigned and would wrap around for a suit of one
        // or two cards.
        for (std::size_t i = 0; i + 3 <= suit.size(); ++i) {
            std::vector<Held> three(suit.begin() + static_cast<std::ptrdiff_t>(i),
                                    suit.begin() + static_cast<std::ptrdiff_t>(i + 3));
            if (valid_group(parsed_of(three)).valid) return ids_of(three);
        }
    }
    for (const auto& rank : gather_by(reals, ord_key)) {
        // The limit of 3 keeps a fourth suit out of the result even when the rank has one.
        const auto three = one_per_suit(rank, 3);
        if (three.size() == 3 && valid_group(parsed_of(three)).valid) return ids_of(three);
    }
    return {};
}

SortPlan plan_sort_duz(Cards hand) {
    const auto split = split_hand(shown_part(hand));

    Grouping groups;
    // Both orders are tried from the same real cards. Each needs its own copy, since grouping
    // takes cards out of the pool.
    auto pool = split.reals;
    runs_from(pool, groups);
    sets_from(pool, groups);

    Grouping alternative;
    auto alt_pool = split.reals;
    sets_from(alt_pool, alternative);
    runs_from(alt_pool, alternative);
    // Suit 0 with 5, 6, 7, 8 and the 8 of suits 1 and 2: runs first lays four cards, sets first
    // lays the three 8s and then 5, 6, 7, so six. On equal counts the runs-first plan stays. The
    // pool must change along with the groups, or cards would be doubled or dropped.
    if (cards_in(alternative) > cards_in(groups)) {
        groups = std::move(alternative);
        pool = std::move(alt_pool);
    }

    std::vector<Held> spare_jokers;
    // Jokers are placed one by one, so a later joker sees the groups and loose cards as the
    // earlier ones left them.
    for (const auto& joker : split.jokers)
        if (!place_joker(joker, groups, pool)) spare_jokers.push_back(joker);

    std::stable_sort(pool.begin(), pool.end(), [](const Held& a, const Held& b) {
        return a.card.suit != b.card.suit ? a.card.suit < b.card.suit : a.card.ord < b.card.ord;
    });
    return to_plan(groups, pool, spare_jokers, split.others);
}

SortPlan plan_sort_cift(Cards hand) {
    const auto split = split_hand(shown_part(hand));
    // One number per face, distinct as long as ranks stay below 16: suit 1 with rank 2 gives 18,
    // suit 0 with rank 13 gives 13.
    auto faces =
        gather_by(split.reals, [](const Held& c) { return c.card.suit * 16 + c.card.ord; });
    std::stable_sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
        const auto& x = a.front().card;
        const auto& y = b.front().card;
        return x.ord != y.ord ? x.ord < y.ord : x.suit < y.suit;
    });
    Grouping groups;
    auto pool = split.reals;
    for (const auto& face : faces) {
        if (face.size() < 2) continue;
        // Only two copies make the pair; a third stays in the pool and may still join the meld of
        // three below.
        groups.push_back({face[0], face[1]});
        take_out(pool, groups.back());
    }
    if (const auto per = _find_one_per_from(ids_of(pool)); !per.empty()) {
        std::vector<Held> three;
        for (const auto& id : per)
            three.push_back({id, parse_card(id)});
        groups.push_back(three);
        take_out(pool, three);
    }
    std::stable_sort(pool.begin(), pool.end(), [](const Held& a, const Held& b) {
        return a.card.ord != b.card.ord ? a.card.ord < b.card.ord : a.card.suit < b.card.suit;
    });
    return to_plan(groups, pool, split.jokers, split.others);
}

HandSlots lay_out_plan(const SortPlan& plan, Cards hand) {
    HandSlots slots;
    int row = 0;
    int col = 0;
    // Checks no bounds itself: each caller must make sure that `row` and `col` lie inside the
    // grid.
    const auto put = [&](const CardId& id) {
        slots[static_cast<std::size_t>(row * HAND_COLS + col)] = id;
        ++col;
    };
    for (const auto& group : plan.groups) {
        for (const auto& part : fit_rows(group)) {
            const int size = static_cast<int>(part.size());
            // fit_rows never returns a part wider than a row, so a fresh row is always wide
            // enough.
            if (row < HAND_ROWS && col + size > HAND_COLS) {
                ++row;
                col = 0;
            }
            // This leaves only the inner loop, but each later group stops here too, as `row` never
            // goes back. Their cards get slots from the sync at the end.
            if (row >= HAND_ROWS) break;
            for (const auto& id : part)
                put(id);
            // The extra step leaves the empty slot between groups. Groups of 3 and 4 fill columns
            // 0-2 and 4-7, and `col` becomes 9; with ten columns a further group of 3 then starts
            // a new row.
            if (++col >= HAND_COLS) {
                ++row;
                col = 0;
            }
        }
    }
    if (row < HAND_ROWS && col > 0) {
        ++row;
        col = 0;
    }
    for (const auto* list : {&plan.rest, &plan.jokers, &plan.others}) {
        for (const auto& id : *list) {
            if (row >= HAND_ROWS) break;
            put(id);
            if (col >= HAND_COLS) {
                ++row;
                col = 0;
            }
        }
    }
    // Needs the whole hand, not the plan's cards, so that cards cut off by shown_part or by a full
    // grid can take slots still free, the gaps between groups included.
    _sync_hand_slots(slots, hand);
    return slots;
}

bool _sort_hand(HandSlots& hand_slots, Cards hand, std::string_view mode) {
    // The old slots play no part in a sort: the new arrangement comes from the hand alone and
    // replaces them whole.
    if (mode == SORT_MODE_DUZ)
        hand_slots = lay_out_plan(plan_sort_duz(hand), hand);
    else if (mode == SORT_MODE_CIFT)
        hand_slots = lay_out_plan(plan_sort_cift(hand), hand);
    else
        return false;
    return true;
}

} // namespace vorta::online_rules
