// The bots' turns: every decision comes from AI; this applies it to the table.
#include "offline_game.h"
#include "rules/offline/ai.h"

#include <algorithm>
#include <optional>

namespace vorta {

namespace {
void order_if_run(std::vector<Card>& cards) {
    if (Rules::meld_kind(cards) == "run") Rules::sort_run(cards);
}

// Removes the very records of cards from hand; false when one is not there.
bool remove_cards(std::vector<Card>& hand, const std::vector<Card>& cards) {
    for (const Card& c : cards) {
        auto it = std::find(hand.begin(), hand.end(), c);
        if (it == hand.end()) return false;
        hand.erase(it);
    }
    return true;
}
// AI::should_take_discard, except that a bot that has not opened hands back the melds of its
// hand with the top card: when it takes the card, those are the melds it opens from. `potential`
// gives open_potential of the hand.
template <typename Potential>
bool should_take(BotRecord& bot, const Card& top, const LayoffTable& fit,
                 const Potential& potential, std::optional<HandMelds>& with_top) {
    if (!is_well_formed(top.get())) return false;
    if (bot.opened) return fit.any(*top);
    if (!AI::may_join(bot.hand, top)) return false;
    // Tried at the end of the hand itself, where it goes when taken, rather than in a copy.
    bot.hand.push_back(top);
    HandMelds found = AI::hand_melds(bot.hand);
    bot.hand.pop_back();
    if (found.potential <= potential()) return false;
    with_top = std::move(found);
    return true;
}

std::uintptr_t record_key(const Card& c) {
    return reinterpret_cast<std::uintptr_t>(c.get());
}
std::uintptr_t shape_key(const Card& c) {
    return c ? std::uintptr_t(c->suit * 64 + c->rank) : 0;
}
} // namespace

void OfflineGame::run_ai_turn() {
    if (set_over || current == 0 || current >= PLAYERS || current > int(opponents.size())) return;
    const int seat = current;
    BotRecord& bot = opponents[seat - 1];
    const QString who = player_name(seat);

    const Card top = discard.empty() ? nullptr : discard.back();
    // The melds of the hand as the turn finds it, when they had to be worked out: a drawn card
    // that joins none of its cards leaves them as they are.
    std::optional<HandMelds> own_melds;
    const auto potential = [&] {
        if (const std::optional<int> kept = kept_potential(seat)) return *kept;
        own_melds = AI::hand_melds(bot.hand);
        return own_melds->potential;
    };
    // The melds of the hand with the top card, kept for opening when the bot takes it.
    std::optional<HandMelds> taken_melds;
    bool drawn_joins_nothing = false;
    if (top && should_take(bot, top, table_fit(), potential, taken_melds)) {
        discard.pop_back();
        bot.hand.push_back(top);
        if (logging()) lg(who + QStringLiteral(" yerden aldı: ") + card_text(top));
    } else {
        if (deck.empty()) {
            end_set(QStringLiteral("Deste bitti"));
            return;
        }
        drawn_joins_nothing = own_melds && !AI::may_join(bot.hand, deck.back());
        bot.hand.push_back(deck.back());
        deck.pop_back();
    }

    // The melds of the hand the bot throws from, while it has not opened.
    std::optional<HandMelds> turn_melds;
    if (!bot.opened) {
        // A drawn card that joins nothing is appended where it adds no meld and moves none.
        turn_melds = taken_melds           ? std::move(*taken_melds)
                     : drawn_joins_nothing ? std::move(*own_melds)
                                           : AI::hand_melds(bot.hand);
        const HandMelds& hand_melds = *turn_melds;
        const OpenPlan plan = AI::plan_open(bot.hand, open_barrier, hand_melds);
        if (plan.ok) {
            ai_open(seat, plan);
        } else {
            const DoublePlan dplan = AI::plan_double(bot.hand, need_pairs(), hand_melds);
            if (dplan.ok) ai_open_double(seat, dplan);
        }
    } else {
        ai_process(seat);
    }

    if (bot.hand.empty()) {
        end_set(who + QStringLiteral(" bitti"), seat);
        return;
    }

    const DiscardChoice choice = AI::choose_discard(bot.hand, table_fit());
    auto it = std::find(bot.hand.begin(), bot.hand.end(), choice.card);
    // A choice outside the hand would create a card; throw the last card instead.
    const Card thrown = it != bot.hand.end() ? *it : bot.hand.back();
    bot.hand.erase(std::find(bot.hand.begin(), bot.hand.end(), thrown));
    if (!bot.opened && turn_melds && !AI::may_join(bot.hand, thrown))
        keep_potential(seat, turn_melds->potential);
    discard.push_back(thrown);
    zoom_card = thrown;
    zoom_time = ZOOM_SECS;
    zoom_who = who + QStringLiteral(" attı");
    Sfx::play(*this, "throw");
    if (logging())
        lg(QStringLiteral("%1 attı: %2 — %3")
               .arg(who, card_text(thrown), QString::fromStdString(choice.reason)));

    if (bot.hand.empty()) {
        end_set(who + QStringLiteral(" bitti"), seat);
        return;
    }
    next_turn();
}

std::optional<int> OfflineGame::kept_potential(int seat) const {
    const KeptPotential& kept = _kept_potential[std::size_t(seat)];
    const std::vector<Card>& hand = opponents[std::size_t(seat - 1)].hand;
    if (kept.hand.size() != 2 * hand.size()) return std::nullopt;
    for (std::size_t i = 0; i < hand.size(); ++i)
        if (kept.hand[2 * i] != record_key(hand[i]) || kept.hand[2 * i + 1] != shape_key(hand[i]))
            return std::nullopt;
    return kept.potential;
}

void OfflineGame::keep_potential(int seat, int potential) {
    KeptPotential& kept = _kept_potential[std::size_t(seat)];
    const std::vector<Card>& hand = opponents[std::size_t(seat - 1)].hand;
    kept.hand.clear();
    for (const Card& c : hand) {
        kept.hand.push_back(record_key(c));
        kept.hand.push_back(shape_key(c));
    }
    kept.potential = potential;
}

void OfflineGame::ai_open(int seat, const OpenPlan& plan) {
    BotRecord& bot = opponents[seat - 1];
    // Check the whole plan first: a group naming a card the hand does not hold would create one.
    std::vector<Card> check = bot.hand;
    for (const auto& per : plan.pers)
        if (!remove_cards(check, per)) return;
    if (check.empty()) return;
    for (const auto& per : plan.pers) {
        TableMeld meld;
        meld.owner = seat;
        meld.cards = per;
        remove_cards(bot.hand, per);
        order_if_run(meld.cards);
        melds.push_back(std::move(meld));
    }
    bot.opened = true;
    last_opener = QStringLiteral("Oyuncu %1 (%2)").arg(seat + 1).arg(plan.points);
    Sfx::play(*this, "open");
    lg(QStringLiteral(">>> OYUNCU %1 AÇTI — %2 puan, %3 per")
           .arg(seat + 1)
           .arg(plan.points)
           .arg(plan.pers.size()));
    raise_barrier(rules_core::barrier_after_opening(open_barrier, plan.points, escalating));
}

void OfflineGame::ai_open_double(int seat, const DoublePlan& plan) {
    BotRecord& bot = opponents[seat - 1];
    std::vector<Card> check = bot.hand;
    for (const auto& g : plan.groups)
        if (!remove_cards(check, g)) return;
    if (check.empty()) return;
    for (const auto& g : plan.groups) {
        TableMeld meld;
        meld.owner = seat;
        meld.is_double = true;
        meld.cards = g;
        remove_cards(bot.hand, g);
        order_if_run(meld.cards);
        melds.push_back(std::move(meld));
    }
    bot.opened = bot.is_double = true;
    double_level = rules_core::double_level_after_double(double_level);
    last_opener = QStringLiteral("Oyuncu %1 (çifte)").arg(seat + 1);
    Sfx::play(*this, "double");
    lg(QStringLiteral(">>> OYUNCU %1 ÇİFTE AÇTI — %2 çift + 1 per, sonraki çifte %3 çift")
           .arg(seat + 1)
           .arg(plan.pairs)
           .arg(need_pairs()));
    raise_barrier(rules_core::barrier_after_double(open_barrier));
}

void OfflineGame::ai_process(int seat) {
    BotRecord& bot = opponents[seat - 1];
    if (bot.is_double) return;
    while (bot.hand.size() > 1) {
        const MeldPlan plan = AI::next_meld(bot.hand, table_fit());
        if (!plan.ok) break;
        auto it = std::find(bot.hand.begin(), bot.hand.end(), plan.card);
        if (it == bot.hand.end() || plan.opt.meld < 0 || plan.opt.meld >= int(melds.size())) break;
        bot.hand.erase(it);
        place_in_meld(melds[plan.opt.meld], plan.card, plan.opt.pos);
        Sfx::play(*this, "meld");
        if (logging())
            lg(QStringLiteral("Oyuncu %1 işledi: %2 → P%3")
                   .arg(seat + 1)
                   .arg(card_text(plan.card))
                   .arg(plan.opt.meld));
    }
}

} // namespace vorta
