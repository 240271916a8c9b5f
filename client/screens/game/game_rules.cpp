/*
 * Decides what the player may do at one moment and builds the move to send. The functions keep no
 * state: they read the facts they are given, ask the shared rule functions for the limits, and
 * return buttons, refusal texts or move requests. In a refusal the order of the checks matters,
 * because the first one that fails supplies the text the player sees. An opening goes through two
 * steps: the check judges the hand's groups and hands out their cards, and the move builder later
 * packs such groups into the payload.
 */
#include "game_rules.h"

#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "game_texts.h"
#include "rules/core/turn.h"
#include "rules/online/throw_rule.h"

#include <QJsonArray>
#include <algorithm>

namespace vorta::game {
namespace {

namespace move_key = protocol::move_key;

QString qs(const CardId& id) {
    return QString::fromStdString(id);
}

// An unset seat never matches, and neither does a viewer without a seat, even if both numbers are
// negative.
bool seat_is_me(const std::optional<int>& seat, int me) {
    return seat && me >= 0 && *seat == me;
}

// The own seat took the indicator and has not opened: no throw until it opens or gives it back.
bool indicator_held(const TurnFacts& f) {
    // `gosterge_taken` does not say who took it, so the seat is compared as well; another player's
    // indicator must not block the own throw.
    return rules_core::indicator_blocks_throw(
        f.e().gosterge_taken && seat_is_me(f.e().gosterge_seat, f.doc.my_seat), f.opened());
}

// The hand holds the other copy of the indicator's face.
bool holds_indicator_twin(const TurnFacts& f) {
    return std::any_of(f.doc.my_hand.begin(), f.doc.my_hand.end(),
                       [&](const CardId& c) { return online_rules::same_face(c, f.e().gosterge); });
}

QString throw_rule_refusal() {
    return u8(texts::ISLER_NO_THROW);
}

// Asked by both the take button and the tap on the pile, so that the two apply the same rule.
bool double_take_refused(const TurnFacts& f) {
    return !rules_core::may_take_discard_of(f.e().last_discard_by_double, f.dbl());
}

// With nothing selected the search is skipped and the list is empty, so callers need no check of
// their own.
std::vector<online_rules::LayOffOption> options_for(const TurnFacts& f) {
    if (!f.one_selected()) return {};
    return online_rules::_find_all_melds_for(f.selected, f.e().melds);
}

// When this gives false, `isle_refusal` looks for the reason; a condition added here needs its
// text there.
bool isle_enabled(const TurnFacts& f) {
    if (!f.my_turn() || !f.drawn() || !f.opened() || !f.one_selected()) return false;
    if (!rules_core::keeps_a_card(size_t(f.slot_count()), 1)) return false;
    if (!rules_core::may_lay_off_more(f.dbl(), f.e().isleme_this_turn)) return false;
    return !options_for(f).empty();
}

// Shares the conditions on valid cards, the card kept back and the `ak_card` with `open_check`,
// but asks for no barrier and no number of pairs, as the seat has already opened.
bool devam_enabled(const TurnFacts& f) {
    if (!f.my_turn() || !f.drawn() || !f.opened()) return false;
    const int valid = f.valid_count();
    if (valid <= 0 || !rules_core::keeps_a_card(size_t(f.slot_count()), size_t(valid)))
        return false;
    if (!online_rules::_ak_in_valid_groups(f.analysis.groups, f.e().ak_card)) return false;
    // A double hand is also limited in pers: those already counted for the player are weighed
    // together with the ones these groups would add.
    if (f.dbl() &&
        !rules_core::double_pers_allowed(f.doc.me().double_pers,
                                         online_rules::_count_pairs_pers(f.analysis.groups).pers))
        return false;
    return true;
}

bool meld_has_joker(const TableMeld& m) {
    return std::any_of(m.cards.begin(), m.cards.end(),
                       [](const CardId& c) { return online_rules::_is_joker(c); });
}

} // namespace

// Empty ids are gaps in the hand, so the number of slots is not the number of cards: 16 slots with
// 3 gaps hold 13.
int TurnFacts::slot_count() const {
    return int(std::count_if(hand_slots.begin(), hand_slots.end(),
                             [](const CardId& c) { return !c.empty(); }));
}

// Counts slots, not groups: a group of 3 and one of 4 give 7, the number of cards that would leave
// the hand.
int TurnFacts::valid_count() const {
    return int(analysis.valid_slots.count());
}

// The button that gives the indicator back shows exactly as long as holding it blocks the throw.
bool gost_back_shown(const TurnFacts& f) {
    return indicator_held(f);
}

std::vector<ActionButton> action_buttons(const TurnFacts& f) {
    const bool mine = f.my_turn(), drawn = f.drawn();
    std::vector<ActionButton> b;
    b.reserve(7);
    // The first place changes with the turn: it draws until a card is drawn and throws afterwards.
    // Throwing also waits while `ak()` holds, and that same flag enables the cancel button below.
    if (!drawn)
        b.push_back({ZoneId::DKAL, texts::BTN_DRAW, mine && f.deck() > 0});
    else
        b.push_back({ZoneId::AT, captions::THROW,
                     mine && f.one_selected() && !f.ak() && !indicator_held(f)});
    b.push_back({ZoneId::AL, texts::BTN_TAKE,
                 mine && !drawn && !f.e().discard.empty() && f.deck() > 0 &&
                     !f.e().discard_locked && !double_take_refused(f)});
    b.push_back({ZoneId::ISLE, captions::LAY_OFF, isle_enabled(f)});
    // The opening button gives way to the further-opening one once the seat has opened, so the
    // number of places stays the same.
    if (!f.opened())
        b.push_back({ZoneId::ELAC, captions::OPEN, mine && drawn});
    else
        b.push_back({ZoneId::DEVAM, texts::BTN_DEVAM, devam_enabled(f)});
    // Going double does not depend on having drawn, but it is closed once the seat has opened or
    // gone double.
    b.push_back({ZoneId::CIFT, texts::BTN_DOUBLE, mine && !f.dbl() && !f.opened()});
    b.push_back({ZoneId::IPTAL, texts::BTN_CANCEL_AK, mine && f.ak()});
    if (gost_back_shown(f)) b.push_back({ZoneId::GOSTGERIAL, texts::BTN_GOST_BACK, mine});
    return b;
}

// The two controls exclude each other: the first needs the indicator's seat to be the own one, the
// second needs that seat to be unset. In all other states there is no control.
std::optional<ActionButton> indicator_button(const TurnFacts& f) {
    const EngineDoc& e = f.e();
    if (seat_is_me(e.gosterge_seat, f.doc.my_seat) && !e.gosterge_taken && !f.opened())
        return ActionButton{ZoneId::GOSTAL, texts::BTN_GOSTAL,
                            f.my_turn() && f.drawn() && f.dbl() && f.one_selected()};
    // Enabled exactly when there is no refusal, so the button and its explanation cannot disagree.
    if (!e.gosterge_seat && !e.gosterge_done)
        return ActionButton{ZoneId::GOSTBENDE, texts::BTN_GOSTBENDE,
                            gostbende_refusal(f).isEmpty()};
    return std::nullopt;
}

// Both takes carry an empty payload; the action's name alone tells the free one apart.
MoveRequest take_discard_move(const TurnFacts& f) {
    const PlayerDoc& me = f.doc.me();
    return {
        u8(rules_core::free_take(me.played_turn, me.went_double) ? actions::YAKAL : actions::AKAL),
        {}};
}

// On another player's turn with an empty deck the answer is `NOT_YOUR_TURN`, as the turn is asked
// first.
QString deck_tap_refusal(const TurnFacts& f) {
    if (!f.my_turn()) return u8(texts::NOT_YOUR_TURN);
    if (f.drawn()) return u8(texts::ALREADY_DREW);
    if (f.deck() <= 0) return u8(texts::DECK_EMPTY);
    return {};
}

QString yer_tap_refusal(const TurnFacts& f) {
    if (!f.my_turn()) return u8(texts::NOT_YOUR_TURN);
    if (f.drawn()) return u8(texts::ALREADY_DREW);
    if (f.e().discard.empty()) return u8(texts::DISCARD_EMPTY);
    if (f.e().discard_locked) return u8(texts::DISCARD_LOCKED);
    if (double_take_refused(f)) return u8(texts::DISCARD_BY_DOUBLE);
    return {};
}

// Meant for a disabled control: there is no empty result, and the last text is what remains when
// every earlier condition is met.
QString isle_refusal(const TurnFacts& f) {
    if (!f.my_turn()) return u8(texts::NOT_YOUR_TURN);
    if (!f.drawn()) return u8(texts::DRAW_FIRST_ISLE);
    if (!f.opened()) return u8(texts::OPEN_FIRST);
    if (!rules_core::may_lay_off_more(f.dbl(), f.e().isleme_this_turn))
        return u8(texts::DOUBLE_ONE_ISLE);
    if (!f.one_selected()) return u8(texts::ISLE_PICK_ONE);
    if (!rules_core::keeps_a_card(f.doc.my_hand.size(), 1)) return u8(texts::KEEP_ONE_CARD);
    return u8(texts::FITS_NOWHERE);
}

// Gives a text in every case too. Going double is asked before the turn, so a player who has not
// done so learns that first; the last line is left for a missing selection.
QString gostal_refusal(const TurnFacts& f) {
    if (!f.dbl()) return u8(texts::GOSTERGE_NEEDS_DOUBLE);
    if (!f.my_turn()) return u8(texts::GOSTAL_WAIT_TURN);
    if (!f.drawn()) return u8(texts::DRAW_FIRST_GOSTERGE);
    return u8(texts::GOSTERGE_PICK_CARD);
}

QString gostbende_refusal(const TurnFacts& f) {
    if (!f.my_turn()) return u8(texts::NOT_YOUR_TURN);
    // Has to come before the twin search, which would otherwise compare the hand with an empty id.
    if (f.e().gosterge.empty()) return u8(texts::NO_GOSTERGE);
    if (!rules_core::may_declare_indicator(f.doc.me().played_turn, f.drawn()))
        return u8(texts::GOSTERGE_FIRST_TURN);
    if (!holds_indicator_twin(f)) return u8(texts::GOSTERGE_NO_TWIN);
    return {};
}

// Judges the dropped card, which need not be the selected one, and checks the turn, the draw and
// the held indicator itself because no button state has done so.
QString drop_throw_refusal(const TurnFacts& f, const CardId& card) {
    if (!f.my_turn()) return u8(texts::NOT_YOUR_TURN);
    if (!f.drawn()) return u8(texts::DRAW_FIRST_THROW);
    if (indicator_held(f)) return u8(texts::GOSTERGE_HELD);
    if (!online_rules::_throwable_ok(card, f.doc.my_hand, f.e().melds)) return throw_rule_refusal();
    return {};
}

// Turn, draw, selection and held indicator are already covered by the button being enabled in
// `action_buttons`; called in another situation this would miss them.
QString at_press_refusal(const TurnFacts& f) {
    if (!online_rules::_throwable_ok(f.selected, f.doc.my_hand, f.e().melds))
        return throw_rule_refusal();
    return {};
}

bool locks_pile(const TurnFacts& f, const CardId& card) {
    return online_rules::_holds_both(card, f.doc.my_hand) &&
           online_rules::_can_meld_any(card, f.e().melds);
}

// The selection is tested first, so an empty id never reaches the search over the melds.
bool lock_hint_shown(const TurnFacts& f) {
    return f.one_selected() && f.my_turn() && f.drawn() && locks_pile(f, f.selected);
}

MoveRequest throw_move(const CardId& card) {
    return {u8(actions::KAGITAT), {{QLatin1String(move_key::card_id), qs(card)}}};
}

// A joker swap is a different action: it names the card as the one given and sends no position,
// while a lay-off sends the position the option names.
MoveRequest lay_off_move(const online_rules::LayOffOption& option, const CardId& card) {
    if (option.pos == online_rules::POS_JOKER)
        return {u8(actions::JOKERAL),
                {{QLatin1String(move_key::meld_idx), option.idx},
                 {QLatin1String(move_key::give_card), qs(card)}}};
    return {u8(actions::ISLE),
            {{QLatin1String(move_key::card_id), qs(card)},
             {QLatin1String(move_key::meld_idx), option.idx},
             {QLatin1String(move_key::position), QString::fromStdString(option.pos)}}};
}

// The first option for the tapped meld wins, so the order in which the search lists them decides
// between a swap and a lay-off.
MoveRequest meld_tap_move(const TurnFacts& f, int meld_idx) {
    for (const online_rules::LayOffOption& o : options_for(f))
        if (o.idx == meld_idx) return lay_off_move(o, f.selected);
    const auto& melds = f.e().melds;
    // The range is checked before the meld is read; an index outside it counts as a meld without a
    // joker.
    const bool joker =
        meld_idx >= 0 && meld_idx < int(melds.size()) && meld_has_joker(melds[size_t(meld_idx)]);
    const online_rules::LayOffOption fallback{
        meld_idx, std::string(joker ? online_rules::POS_JOKER : online_rules::POS_SON), {}};
    return lay_off_move(fallback, f.selected);
}

// The result is filled as the checks pass: `pairs` and `pers` stay 0 when one of the first three
// fails, and `groups` is set only together with `ok`.
OpenCheck open_check(const TurnFacts& f) {
    OpenCheck c;
    c.dbl = f.dbl();
    c.total = f.analysis.total;
    const int valid = f.valid_count();
    if (valid == 0) {
        c.reason = u8(texts::NO_GROUPS);
        return c;
    }
    if (!rules_core::keeps_a_card(size_t(f.slot_count()), size_t(valid))) {
        c.reason = u8(texts::KEEP_ONE_OPEN);
        return c;
    }
    if (!online_rules::_ak_in_valid_groups(f.analysis.groups, f.e().ak_card)) {
        c.reason = u8(texts::AK_NOT_IN_GROUPS);
        return c;
    }
    const online_rules::PairsPers pp = online_rules::_count_pairs_pers(f.analysis.groups);
    c.pairs = pp.pairs;
    c.pers = pp.pers;
    if (c.dbl) {
        const int need = online_rules::double_need(f.e().double_level);
        // A double opening is judged by its pairs and pers and never by its total. Only `none`
        // leaves the switch and goes on to success.
        switch (online_rules::double_fault(pp, need)) {
        case rules_core::DoubleFault::none:
            break;
        case rules_core::DoubleFault::few_pairs:
            // `QString::arg` fills the lowest numbered marker first, so the needed number goes in
            // before the one found: needing 5 with 3 pairs passes 5, then 3.
            c.reason = u8(texts::DOUBLE_FEW_PAIRS).arg(need).arg(pp.pairs);
            return c;
        case rules_core::DoubleFault::many_pers:
            c.reason = u8(texts::DOUBLE_MANY_PERS).arg(pp.pers);
            return c;
        case rules_core::DoubleFault::per_size:
        case rules_core::DoubleFault::four_pairs_bare:
            c.reason = u8(texts::DOUBLE_BAD_MIX).arg(pp.pairs).arg(pp.pers);
            return c;
        }
    } else if (!rules_core::reaches_barrier(c.total, f.e().check_barrier())) {
        // With a total of 60 against a barrier of 70 the text gets 60 first and 70 second.
        c.reason = u8(texts::BELOW_BARRIER).arg(c.total).arg(f.e().check_barrier());
        return c;
    }
    c.ok = true;
    c.groups = online_rules::_valid_group_cards(f.analysis);
    return c;
}

// The payload holds one array of card ids per group, in the order given. The double mode is sent
// with a first opening only; a further opening leaves it out even for a double hand.
MoveRequest open_move(bool devam, const std::vector<CardList>& groups, bool dbl) {
    QJsonArray gs;
    for (const CardList& g : groups) {
        QJsonArray cards;
        for (const CardId& c : g)
            cards.append(qs(c));
        gs.append(cards);
    }
    QJsonObject payload{{QLatin1String(move_key::groups), gs}};
    if (!devam && dbl)
        payload.insert(QLatin1String(move_key::mode), QLatin1String(move_key::mode_double));
    return {u8(devam ? actions::DEVAMAC : actions::ELAC), payload};
}

// Recognises a progress message by its ending alone, so a status text that should count as one
// must end with `PROGRESS_END`.
bool is_progress(const QString& status) {
    return status.endsWith(QLatin1String(texts::PROGRESS_END));
}

} // namespace vorta::game
