/*
 * Works out one move per call for a bot's seat. next_move goes through the stages of a turn in
 * order (draw or take the discard, open, settle the card taken under obligation, lay off, throw)
 * and returns at the first stage that yields a move, so it has to be called again once that move
 * has been made. The flags bot_open_tried and bot_melds_done in the engine state carry over
 * between calls and keep a fruitless search from being repeated. Opening plans come from the
 * offline strategy and are returned only after passing the table's own group test.
 */
#include "bot_driver.h"

#include "bot_cards.h"
#include "rules/core/turn.h"
#include "rules/offline/ai.h"
#include "rules/offline/rules.h"
#include "rules/online/hand_groups.h"

#include <algorithm>

namespace vorta::engine {

namespace {

// The strategy's groups as the table wants them: runs in run order, jokers in place.
std::vector<std::vector<CardIx>> table_groups(std::vector<std::vector<Card>> groups) {
    // The groups are taken by value because sort_run reorders them in place before they are turned
    // into indices.
    std::vector<std::vector<CardIx>> out;
    for (auto& g : groups) {
        if (Rules::meld_kind(g) == "run") Rules::sort_run(g);
        out.push_back(bot_indices(g));
    }
    return out;
}

// Used to make sure an opening really lays down the card taken under obligation.
bool holds(const std::vector<std::vector<CardIx>>& groups, CardIx c) {
    for (const auto& g : groups)
        if (std::find(g.begin(), g.end(), c) != g.end()) return true;
    return false;
}

// Would these groups open by points over the barrier? Checked on the table's own
// group test, since the strategy judges with the offline checker.
bool opens_by_points(const std::vector<std::vector<CardIx>>& groups, size_t hand_size,
                     int barrier) {
    // Every group must be valid and none may be a pair. The points are summed for the barrier, and
    // the cards are counted so that the opening still leaves one in the hand.
    size_t laid = 0;
    int total = 0;
    for (const auto& g : groups) {
        const online_rules::GroupTestResult r = test_group(g);
        if (!r.valid || r.is_pair()) return false;
        total += r.points;
        laid += g.size();
    }
    return !groups.empty() && rules_core::keeps_a_card(hand_size, laid) &&
           rules_core::reaches_barrier(total, barrier);
}

// Here pairs and other valid groups are counted separately, and double_fault judges the two counts
// against need; points play no part.
bool opens_double(const std::vector<std::vector<CardIx>>& groups, size_t hand_size, int need) {
    size_t laid = 0;
    online_rules::PairsPers counts;
    for (const auto& g : groups) {
        const online_rules::GroupTestResult r = test_group(g);
        if (!r.valid) return false;
        ++(r.is_pair() ? counts.pairs : counts.pers);
        laid += g.size();
    }
    return rules_core::keeps_a_card(hand_size, laid) &&
           online_rules::double_fault(counts, need) == rules_core::DoubleFault::none;
}

} // namespace

Move BotDriver::fallback_move() const {
    const EngineState& st = _e.state();
    Move m;
    // The order matters: drawing comes first, then whatever the seat must hand back, and the throw
    // only when nothing is owed. Each call gives a single move, so a seat owing both the indicator
    // and the AK card needs one call for each.
    if (!st.turn_drawn) {
        m.action = Action::DKAL;
    } else if (st.gosterge_taken && st.gosterge_seat == _seat &&
               !st.players[static_cast<size_t>(_seat)].opened) {
        m.action = Action::GOSTGERIAL;
    } else if (st.ak_card != NO_CARD) {
        m.action = Action::GERIAL;
    } else {
        m.action = Action::KAGITAT;
        m.card = _e.auto_throw_card(_seat);
    }
    return m;
}

void BotDriver::drop_plan() {
    // Only counts. The caller still has to choose another move or go on to the next stage.
    ++_e._bot_tally.dropped;
}

void BotDriver::give_up_plans() {
    EngineState& st = _e.mutable_state();
    // With both flags set, next_move skips the opening and the free lay-offs. A card held under
    // obligation is still settled, since that stage reads neither flag.
    st.bot_open_tried = true;
    st.bot_melds_done = true;
}

Move BotDriver::next_move() {
    EngineState& st = _e.mutable_state();
    const PlayerState& p = st.players[static_cast<size_t>(_seat)];
    const std::vector<Card> hand = bot_hand(p.hand);
    const BotTable table(st.melds);
    Move m;

    if (!st.turn_drawn) {
        // Drawing from the deck is the default; the checks below only replace it when taking the
        // discard is allowed, wanted and can be followed up.
        m.action = Action::DKAL;
        if (st.discard.empty() || st.deck.empty()) return m;
        const DiscardEntry& top = st.discard.back();
        if (top.locked || !rules_core::may_take_discard_of(top.by_double, p.went_double)) return m;
        if (!AI::should_take_discard(hand, bot_card(top.card), table, p.opened)) return m;
        // A free take brings no obligation, so no plan for the card is needed.
        if (rules_core::free_take(p.played_turn, p.went_double)) {
            m.action = Action::YAKAL;
        } else if (p.opened) {
            // Under obligation: take it only when it can be laid off at once.
            if (can_meld_any(top.card, table.rules()))
                m.action = Action::AKAL;
            else
                drop_plan();
        } else {
            // The opening is planned as if the card were already in the hand: with 14 cards held,
            // the plan and its checks work with 15.
            std::vector<Card> with = hand;
            with.push_back(bot_card(top.card));
            const OpenPlan plan = AI::plan_open(with, st.open_barrier);
            if (plan.ok) {
                const auto groups = table_groups(plan.pers);
                // A plan that does not use the top card is no reason to take it. That case is not
                // counted as dropped, since the table would not have refused the plan.
                if (holds(groups, top.card)) {
                    if (opens_by_points(groups, with.size(), st.open_barrier))
                        m.action = Action::AKAL;
                    else
                        drop_plan();
                }
            }
        }
        return m;
    }

    if (!p.opened && !st.bot_open_tried) {
        // A seat that went double is not given a points plan and goes straight to the double plan
        // below.
        const OpenPlan plan = p.went_double ? OpenPlan{} : AI::plan_open(hand, st.open_barrier);
        if (plan.ok) {
            m.groups = table_groups(plan.pers);
            const bool opens = opens_by_points(m.groups, hand.size(), st.open_barrier);
            // While an AK card is held, a points opening counts only if it lays that card. One
            // that passes the rules but leaves the card out falls through to the double plan
            // without being counted as dropped.
            if (opens && (st.ak_card == NO_CARD || holds(m.groups, st.ak_card))) {
                m.action = Action::ELAC;
                return m;
            }
            if (!opens) drop_plan();
        }
        const int need = rules_core::double_need(st.double_level);
        const DoublePlan dplan = AI::plan_double(hand, need);
        if (dplan.ok) {
            m.groups = table_groups(dplan.groups);
            if (opens_double(m.groups, hand.size(), need)) {
                // Opening double takes two moves: CIFTGIT is sent first, without groups, and a
                // later call that finds went_double set plans again and sends the groups with
                // ELAC.
                if (!p.went_double) {
                    m.groups.clear();
                    m.action = Action::CIFTGIT;
                    return m;
                }
                m.action = Action::ELAC;
                m.mode_cift = true;
                return m;
            }
            drop_plan();
        }
        // Reached only when no opening was returned. The groups of a rejected plan are cleared so
        // that they don't travel with a later move.
        st.bot_open_tried = true;
        m.groups.clear();
    }

    if (st.ak_card != NO_CARD) {
        // The card taken under obligation: lay it off, or give it back.
        m.card = st.ak_card;
        // The first meld that takes the card is used, its front tried before its back. A seat that
        // has not opened, or would be left without a card, cannot lay it off and falls to
        // fallback_move.
        if (p.opened && rules_core::keeps_a_card(p.hand.size(), 1)) {
            for (size_t i = 0; i < st.melds.size(); ++i) {
                const bool bas = fits_bas(m.card, st.melds[i]);
                if (bas || fits_son(m.card, st.melds[i])) {
                    m.action = Action::ISLE;
                    m.meld = static_cast<int>(i);
                    m.place = bas ? Place::Bas : Place::Son;
                    return m;
                }
            }
        }
        return fallback_move();
    }

    // A bot lays nothing off in the turn it opens, nor ever after going double.
    if (p.opened && !st.turn_opened && !p.went_double && !st.bot_melds_done &&
        rules_core::keeps_a_card(p.hand.size(), 1)) {
        // One lay-off per call; the flag is set only once the strategy finds nothing more to lay.
        const MeldPlan plan = AI::next_meld(hand, table);
        if (plan.ok) {
            m.action = Action::ISLE;
            m.card = bot_card_index(plan.card);
            m.meld = plan.opt.meld;
            m.place = plan.opt.pos == "bas" ? Place::Bas : Place::Son;
            return m;
        }
        st.bot_melds_done = true;
    }

    // With no card to choose from, fallback_move decides, which also covers an indicator still to
    // be given back.
    if (hand.empty()) return fallback_move();
    // The throw is the one a timeout makes: a card the throw rule allows, out of the hand's
    // own melds while another may go.
    m.action = Action::KAGITAT;
    m.card = _e.auto_throw_card(_seat);
    return m;
}

} // namespace vorta::engine
