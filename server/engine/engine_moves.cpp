// The moves of a turn and their checks.

#include "engine.h"
#include "protocol/names.h"
#include "rules/core/turn.h"
#include "rules/online/hand_groups.h"
#include "texts.h"

#include <algorithm>

namespace vorta::engine {

namespace {

// Checks and carries out the moves of a turn. apply admits a person's move, while bots and
// timeouts enter at do_move, which passes the action to its method and queues an event on success.
// Each method makes its checks before it changes anything, so a refused move leaves the table as
// it was; an empty string means success, other text is the reason for the refusal. A turn goes
// from a draw or take, through optional melds, to a throw that starts the next turn or ends the
// set. _st.ak_card ties these steps together: while it is set, a card taken from the pile is still
// owed for.
struct ActionName {
    Action action;
    const char* name;
};

// Read in both directions, by action_from_name and action_name. An action without a row here
// cannot be asked for by name, and its own name comes out empty.
constexpr ActionName ACTION_NAMES[] = {
    {Action::DKAL, protocol::action::DKAL},
    {Action::YAKAL, protocol::action::YAKAL},
    {Action::AKAL, protocol::action::AKAL},
    {Action::GERIAL, protocol::action::GERIAL},
    {Action::KAGITAT, protocol::action::KAGITAT},
    {Action::ISLE, protocol::action::ISLE},
    {Action::JOKERAL, protocol::action::JOKERAL},
    {Action::ELAC, protocol::action::ELAC},
    {Action::DEVAMAC, protocol::action::DEVAMAC},
    {Action::CIFTGIT, protocol::action::CIFTGIT},
    {Action::GOSTBENDE, protocol::action::GOSTBENDE},
    {Action::GOSTAL, protocol::action::GOSTAL},
    {Action::GOSTGERIAL, protocol::action::GOSTGERIAL},
};

std::string cards_text(const std::vector<CardIx>& cards) {
    std::string s;
    for (CardIx c : cards) {
        if (!s.empty()) s += ' ';
        s += card_text(c);
    }
    return s;
}

} // namespace

std::optional<Action> action_from_name(std::string_view name) {
    for (const ActionName& a : ACTION_NAMES)
        if (name == a.name) return a.action;
    return std::nullopt;
}

const char* action_name(Action a) {
    for (const ActionName& n : ACTION_NAMES)
        if (n.action == a) return n.name;
    return "";
}

// Finds this exact card, not another one with the same face, and gives -1 if it is not in the
// hand. Callers keep the index through their checks, which works only as long as nothing changes
// the hand before they use it.
int Engine::hand_index(int seat, CardIx c) const {
    const auto& hand = _st.players[static_cast<size_t>(seat)].hand;
    auto it = std::find(hand.begin(), hand.end(), c);
    return it == hand.end() ? -1 : static_cast<int>(it - hand.begin());
}

std::string Engine::apply(int seat, const Move& move, int64_t now_ms) {
    if (seat < 0 || seat >= SEATS) return texts::BAD_SEAT;
    if (_st.phase == Phase::GameEnd) return texts::GAME_OVER;
    if (_st.phase != Phase::Playing) return texts::NOT_PLAYING;
    // A turn a bot plays for a person who was away is the bot's to the end, as the game screen
    // shows it.
    if (seat != _st.current_turn_seat || _st.seats[static_cast<size_t>(seat)].stand_in)
        return texts::NOT_YOUR_TURN;
    return do_move(seat, move, now_ms, false);
}

// Takes for granted that the seat is on turn in a running set. apply checks this for people, and
// bot_step and timeout pass the current seat themselves.
std::string Engine::do_move(int seat, const Move& m, int64_t now, bool automatic) {
    std::string err;
    switch (m.action) {
    case Action::DKAL:
        err = draw_deck(seat, now);
        break;
    case Action::YAKAL:
        err = take_discard(seat, true, now);
        break;
    case Action::AKAL:
        err = take_discard(seat, false, now);
        break;
    case Action::GERIAL:
        err = give_back(seat, now, now + _st.rules.throw_ms());
        break;
    case Action::KAGITAT:
        err = throw_card(seat, m.card, now);
        break;
    case Action::ISLE:
        err = lay_off(seat, m);
        break;
    case Action::JOKERAL:
        err = take_joker(seat, m);
        break;
    case Action::ELAC:
        err = open(seat, m, false);
        break;
    case Action::DEVAMAC:
        err = open(seat, m, true);
        break;
    case Action::CIFTGIT:
        err = go_double(seat);
        break;
    case Action::GOSTBENDE:
        err = declare_gosterge(seat);
        break;
    case Action::GOSTAL:
        err = take_gosterge(seat, m.card);
        break;
    case Action::GOSTGERIAL:
        err = return_gosterge(seat);
        break;
    }
    if (err.empty()) {
        // The move event comes before the set-end events that a throw may cause.
        auto it = std::find_if(_events.begin(), _events.end(), [](const Event& e) {
            return e.kind == Event::Kind::SetEnd || e.kind == Event::Kind::GameEnd;
        });
        Event ev;
        ev.kind = Event::Kind::Move;
        ev.seat = seat;
        ev.action = m.action;
        ev.automatic = automatic;
        // When no end event is queued, the search gave end() and the move is simply appended.
        _events.insert(it, ev);
    }
    return err;
}

std::string Engine::draw_deck(int seat, int64_t now) {
    if (_st.turn_drawn) return texts::ALREADY_DREW;
    if (_st.deck.empty()) return texts::DECK_EMPTY;
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    p.hand.push_back(_st.deck.back());
    _st.deck.pop_back();
    _st.turn_drawn = true;
    // The throw time counts from the draw, so time left over from drawing is not added. A bot has
    // no such limit: bot_step times its next move through bot_due.
    if (!is_bot(seat)) _st.turn_deadline = now + _st.rules.throw_ms();
    return {};
}

std::string Engine::take_discard(int seat, bool free_asked, int64_t now) {
    if (_st.turn_drawn) return texts::ALREADY_DREW;
    if (_st.discard.empty()) return texts::DISCARD_EMPTY;
    // The take itself needs no deck, but a taken card may have to go back, and give_back then
    // draws another in its place.
    if (_st.deck.empty()) return texts::DECK_EMPTY;
    const DiscardEntry top = _st.discard.back();
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    // Set by throw_card for a card that fitted a meld on the table when it was thrown.
    if (top.locked) return texts::DISCARD_LOCKED;
    if (!rules_core::may_take_discard_of(top.by_double, p.went_double))
        return texts::DISCARD_BY_DOUBLE;
    // Whether a take is free follows from the player's state, not from the request. YAKAL only
    // insists on it and fails otherwise; an AKAL that happens to be free leaves no duty either.
    const bool free = rules_core::free_take(p.played_turn, p.went_double);
    if (free_asked && !free) return texts::NO_FREE_TAKE;
    _st.discard.pop_back();
    p.hand.push_back(top.card);
    _st.turn_drawn = true;
    // Only a take that is not free leaves a duty. The by_double mark is kept with it so that
    // give_back can put the card back with the same mark.
    if (!free) {
        _st.ak_card = top.card;
        _st.ak_by_double = top.by_double;
    }
    if (!is_bot(seat)) _st.turn_deadline = now + _st.rules.throw_ms();
    return {};
}

// Trades the owed card for one from the deck, so the hand keeps its size and the turn still counts
// as drawn. The caller chooses the time that follows: do_move grants the full throw time, timeout
// half of it.
std::string Engine::give_back(int seat, int64_t now, int64_t next_deadline) {
    if (_st.ak_card == NO_CARD) return texts::NO_AK_CARD;
    const int i = hand_index(seat, _st.ak_card);
    if (i < 0) return texts::NO_AK_CARD;
    if (_st.deck.empty()) return texts::DECK_EMPTY;
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    p.hand.erase(p.hand.begin() + i);
    // The entry goes back unlocked, as it was: take_discard refuses locked cards, so this one
    // cannot have been locked.
    _st.discard.push_back({_st.ak_card, false, _st.ak_by_double});
    _st.ak_card = NO_CARD;
    _st.ak_by_double = false;
    p.hand.push_back(_st.deck.back());
    _st.deck.pop_back();
    _st.turn_drawn = true;
    if (!is_bot(seat)) _st.turn_deadline = next_deadline;
    (void)now;
    return {};
}

std::string Engine::throw_card(int seat, CardIx c, int64_t now) {
    if (!_st.turn_drawn) return texts::DRAW_FIRST_THROW;
    if (c == NO_CARD) return texts::CARD_MISSING;
    const int i = hand_index(seat, c);
    if (i < 0) return texts::fill(texts::CARD_NOT_IN_HAND, {card_text(c)});
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    // Laying the card, giving it back, trading it for the indicator or a joker, and going double
    // all clear ak_card. If it is still set here, the duty has not been met.
    if (_st.ak_card != NO_CARD) return texts::AK_PENDING;
    if (rules_core::indicator_blocks_throw(_st.gosterge_taken && _st.gosterge_seat == seat,
                                           p.opened))
        return texts::GOSTERGE_HELD;
    const OnlineMelds table = online_melds(_st.melds);
    if (!may_throw(c, p.hand, table)) return texts::ISLER_NO_THROW;

    // Judged against the table as it is before the throw. The result serves twice: for the
    // penalty, and as the lock on the discard entry, so a fitting card is locked even when its
    // thrower pays nothing.
    const bool layable = can_meld_any(c, table);
    // The penalty falls on a player who could have laid this very card off now and
    // chose to throw it instead; holding both copies is the allowed exception.
    const bool could_have_laid =
        p.opened && rules_core::keeps_a_card(p.hand.size(), 1) &&
        rules_core::may_lay_off_more(p.went_double, _st.isleme_this_turn) && !holds_both(c, p.hand);
    if (layable && could_have_laid) p.isler_ceza += ISLER_CEZA;
    p.hand.erase(p.hand.begin() + i);
    _st.discard.push_back({c, layable, p.went_double});
    // Must be set before begin_turn, which closes the indicator once all players have this flag.
    // take_discard and declare_gosterge also read it to tell a first turn from later ones.
    p.played_turn = true;
    // A hand runs empty only by a throw, because laying off and opening must both leave a card.
    // The set therefore ends here and no next turn is begun.
    if (p.hand.empty()) {
        end_set(seat, "handEmpty", now);
        return {};
    }
    begin_turn((seat + 1) % SEATS, now);
    return {};
}

std::string Engine::lay_off(int seat, const Move& m) {
    const PlayerState& p = _st.players[static_cast<size_t>(seat)];
    if (!_st.turn_drawn) return texts::DRAW_FIRST_ISLE;
    if (!p.opened) return texts::OPEN_FIRST;
    // For a double player this depends on isleme_this_turn, which begin_turn puts back to 0.
    if (!rules_core::may_lay_off_more(p.went_double, _st.isleme_this_turn))
        return texts::DOUBLE_ONE_ISLE;
    if (m.card == NO_CARD) return texts::CARD_MISSING;
    const int i = hand_index(seat, m.card);
    if (i < 0) return texts::fill(texts::CARD_NOT_IN_HAND, {card_text(m.card)});
    if (!rules_core::keeps_a_card(p.hand.size(), 1)) return texts::KEEP_ONE_CARD;
    if (m.meld < 0 || m.meld >= static_cast<int>(_st.melds.size())) return texts::NO_SUCH_MELD;
    Meld& meld = _st.melds[static_cast<size_t>(m.meld)];
    const bool bas = fits_bas(m.card, meld);
    const bool son = fits_son(m.card, meld);
    // Past this test at least one end fits, and the choice of end below relies on that. The two
    // texts tell the player whether another meld would have taken the card.
    if (!bas && !son)
        return can_meld_any(m.card, online_melds(_st.melds)) ? texts::NOT_THIS_MELD
                                                             : texts::FITS_NOWHERE;
    // A tap on a meld asks for "son"; a card that fits only at the low end goes there.
    const bool at_bas = m.place == Place::Bas ? bas : !son;
    // The chosen end is certain to fit. Asked for Bas with a card that fits only the high end,
    // at_bas is false and the card goes to the back; asked for the high end with a card that fits
    // only low, it goes to the front.
    if (at_bas)
        meld.cards.insert(meld.cards.begin(), m.card);
    else
        meld.cards.push_back(m.card);
    PlayerState& pm = _st.players[static_cast<size_t>(seat)];
    pm.hand.erase(pm.hand.begin() + i);
    // Laying off the owed card meets the duty, and throw_card will then let the turn end.
    if (_st.ak_card == m.card) _st.ak_card = NO_CARD;
    // Read by the limit for double players above and by throw_card, which charges no penalty when
    // no further lay-off was allowed.
    ++_st.isleme_this_turn;
    return {};
}

// One card goes out and the joker comes in, so the hand keeps its size and no test for a last card
// is needed.
std::string Engine::take_joker(int seat, const Move& m) {
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    if (!_st.turn_drawn) return texts::DRAW_FIRST_JOKER;
    if (!p.opened) return texts::OPEN_FIRST;
    if (m.card == NO_CARD) return texts::CARD_MISSING;
    const int i = hand_index(seat, m.card);
    if (i < 0) return texts::fill(texts::CARD_NOT_IN_HAND, {card_text(m.card)});
    if (m.meld < 0 || m.meld >= static_cast<int>(_st.melds.size())) return texts::NO_SUCH_MELD;
    Meld& meld = _st.melds[static_cast<size_t>(m.meld)];
    // Kept apart from the test below so that the player learns whether the meld has no joker at
    // all or the card is the wrong one for it.
    if (std::none_of(meld.cards.begin(), meld.cards.end(), is_joker)) return texts::MELD_NO_JOKER;
    const int j = joker_place_for(m.card, meld);
    if (j < 0) return texts::NOT_JOKERS_CARD;
    const CardIx joker = meld.cards[static_cast<size_t>(j)];
    // The card takes the joker's own index, which leaves the order of the meld as it was.
    meld.cards[static_cast<size_t>(j)] = m.card;
    p.hand.erase(p.hand.begin() + i);
    p.hand.push_back(joker);
    if (_st.ak_card == m.card) _st.ak_card = NO_CARD;
    return {};
}

// Judges all groups together and changes nothing, for a first opening as well as for a continued
// one. open lays cards only after this has returned an empty string.
std::string Engine::check_open(int seat, const std::vector<std::vector<CardIx>>& groups,
                               bool continuing, bool mode_cift) const {
    const PlayerState& p = _st.players[static_cast<size_t>(seat)];
    if (!_st.turn_drawn) return texts::DRAW_FIRST_OPEN;
    if (continuing && !p.opened) return texts::OPEN_FIRST;
    if (!continuing && p.opened) return texts::ALREADY_OPENED;
    if (!continuing && mode_cift && !p.went_double) return texts::DOUBLE_NEEDS_CIFTGIT;
    if (groups.empty()) return texts::NO_GROUPS;

    // Indexed by card id and shared by all groups, so a card is caught when it comes back in a
    // later group too. NO_CARD is turned away before it could be used as an index.
    std::array<bool, CARD_COUNT> used{};
    size_t laid = 0;
    online_rules::PairsPers counts;
    int total = 0;
    bool ak_in = false;
    for (const auto& g : groups) {
        if (g.empty()) return texts::NO_GROUPS;
        for (CardIx c : g) {
            if (c == NO_CARD) return texts::CARD_MISSING;
            if (used[static_cast<size_t>(c)]) return texts::fill(texts::CARD_TWICE, {card_text(c)});
            used[static_cast<size_t>(c)] = true;
            if (hand_index(seat, c) < 0)
                return texts::fill(texts::CARD_NOT_IN_HAND, {card_text(c)});
            if (c == _st.ak_card) ak_in = true;
        }
        // The group as the hand analysis judges it; no card is in it twice (checked above).
        const online_rules::GroupVerdict v =
            online_rules::judge_group(Faces(g).view(), p.went_double);
        if (!v.laid.valid) return texts::fill(texts::BAD_GROUP, {cards_text(g)});
        if (!v.counts) return texts::fill(texts::PAIR_NEEDS_DOUBLE, {cards_text(g)});
        // The conditional picks the counter itself, so the increment lands in pairs or in pers.
        ++(v.laid.is_pair() ? counts.pairs : counts.pers);
        total += v.laid.points;
        laid += g.size();
    }
    // Counts the cards of all groups at once: with 14 in the hand, laying 13 leaves one to throw,
    // while laying 14 is refused even if each group is good.
    if (!rules_core::keeps_a_card(p.hand.size(), laid)) return texts::KEEP_ONE_OPEN;
    // The game screen offers a continued opening only when it lays the AK card too.
    if (_st.ak_card != NO_CARD && !ak_in) return texts::AK_NOT_IN_GROUPS;
    // Neither the barrier nor the number of pairs matters once a player has opened. Only a double
    // player has a limit left, on the pers laid since the opening, which open adds up in
    // double_pers.
    if (continuing) {
        if (p.went_double && !rules_core::double_pers_allowed(p.double_pers, counts.pers))
            return texts::DOUBLE_ONE_PER;
        return {};
    }
    // A double player is judged by the mix of pairs and pers, never by points. How many pairs are
    // needed follows from double_level, which open updates after each double opening.
    if (p.went_double) {
        const int need = online_rules::double_need(_st.double_level);
        const std::string pairs = std::to_string(counts.pairs);
        const std::string pers = std::to_string(counts.pers);
        switch (online_rules::double_fault(counts, need)) {
        case rules_core::DoubleFault::none:
            return {};
        case rules_core::DoubleFault::few_pairs:
            return texts::fill(texts::DOUBLE_FEW_PAIRS, {std::to_string(need), pairs});
        case rules_core::DoubleFault::many_pers:
            return texts::fill(texts::DOUBLE_MANY_PERS, {pers});
        case rules_core::DoubleFault::per_size:
        case rules_core::DoubleFault::four_pairs_bare:
            break;
        }
        // The two faults without a text of their own share this one.
        return texts::fill(texts::DOUBLE_BAD_MIX, {pairs, pers});
    }
    // The points of all groups count together: 45 and 40 make 85, which falls short of a barrier
    // of 90.
    if (!rules_core::reaches_barrier(total, _st.open_barrier))
        return texts::fill(texts::BELOW_BARRIER,
                           {std::to_string(total), std::to_string(_st.open_barrier)});
    return {};
}

// Call it only for groups that check_open has accepted. The erase below uses the result of find
// untested, so a card missing from the hand would be undefined behaviour.
void Engine::lay_group(int seat, const std::vector<CardIx>& group) {
    const online_rules::GroupTestResult r = test_group(group);
    Meld m;
    m.owner = seat;
    m.kind = group_type(r);
    m.cards = group;
    _st.melds.push_back(std::move(m));
    auto& hand = _st.players[static_cast<size_t>(seat)].hand;
    for (CardIx c : group) {
        hand.erase(std::find(hand.begin(), hand.end(), c));
        if (c == _st.ak_card) _st.ak_card = NO_CARD;
    }
}

std::string Engine::open(int seat, const Move& m, bool continuing) {
    // All groups are checked before the first is laid, so a bad third group cannot leave two
    // others on the table.
    std::string err = check_open(seat, m.groups, continuing, m.mode_cift);
    if (!err.empty()) return err;
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    int pers = 0, total = 0;
    for (const auto& g : m.groups) {
        const online_rules::GroupTestResult r = test_group(g);
        if (!r.is_pair()) ++pers;
        total += r.points;
        lay_group(seat, g);
    }
    // Returns before the part below, so the barrier and double_level move only when a player opens
    // for the first time in a set.
    if (continuing) {
        if (p.went_double) p.double_pers += pers;
        return {};
    }
    p.opened = true;
    _st.turn_opened = true;
    // Once the declarer has opened, take_gosterge refuses the indicator for the rest of the set.
    if (_st.gosterge_seat == seat) _st.gosterge_done = true;
    if (p.went_double) {
        p.double_pers = pers;
        // The level and the barrier belong to the table, not to the player: they set what those
        // who open later must reach.
        _st.double_level = rules_core::double_level_after_double(_st.double_level);
        _st.open_barrier = rules_core::barrier_after_double(_st.open_barrier);
    } else {
        _st.open_barrier =
            rules_core::barrier_after_opening(_st.open_barrier, total, _st.rules.escalating);
    }
    return {};
}

// There is no test of turn_drawn, so a player may go double before drawing, and take_discard then
// already applies the rules for double players.
std::string Engine::go_double(int seat) {
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    if (p.went_double) return texts::ALREADY_DOUBLE;
    if (p.opened) return texts::NO_DOUBLE_AFTER_OPEN;
    p.went_double = true;
    // A player going double owes nothing for a card taken from the pile.
    _st.ak_card = NO_CARD;
    return {};
}

std::string Engine::declare_gosterge(int seat) {
    const PlayerState& p = _st.players[static_cast<size_t>(seat)];
    if (_st.gosterge == NO_CARD) return texts::NO_GOSTERGE;
    if (_st.gosterge_seat >= 0) return texts::GOSTERGE_DECLARED;
    if (_st.gosterge_done) return texts::GOSTERGE_CLOSED;
    if (!rules_core::may_declare_indicator(p.played_turn, _st.turn_drawn))
        return texts::GOSTERGE_FIRST_TURN;
    const int face = face_number(_st.gosterge);
    // Jokers are ruled out before faces are compared, so a joker cannot pass for the indicator's
    // twin.
    if (std::none_of(p.hand.begin(), p.hand.end(),
                     [face](CardIx c) { return !is_joker(c) && face_number(c) == face; }))
        return texts::GOSTERGE_NO_TWIN;
    // Only the claim is recorded; the card stays on the table until take_gosterge. The claim also
    // keeps begin_turn from closing the indicator after the first round.
    _st.gosterge_seat = seat;
    return {};
}

std::string Engine::take_gosterge(int seat, CardIx c) {
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    if (_st.gosterge_seat != seat) return texts::GOSTERGE_NOT_YOURS;
    if (_st.gosterge_taken) return texts::GOSTERGE_ALREADY_TAKEN;
    if (p.opened || _st.gosterge_done) return texts::GOSTERGE_AFTER_OPEN;
    if (!p.went_double) return texts::GOSTERGE_NEEDS_DOUBLE;
    if (!_st.turn_drawn) return texts::DRAW_FIRST_GOSTERGE;
    if (c == NO_CARD) return texts::GOSTERGE_PICK_CARD;
    const int i = hand_index(seat, c);
    if (i < 0) return texts::fill(texts::CARD_NOT_IN_HAND, {card_text(c)});
    // Both cards are noted before the swap overwrites them, as return_gosterge needs them to undo
    // it. With G turned up and C given, the hand ends up with G, the table shows C, and orig and
    // given hold G and C.
    _st.gosterge_orig = _st.gosterge;
    _st.gosterge_given = c;
    p.hand[static_cast<size_t>(i)] = _st.gosterge;
    _st.gosterge = c;
    _st.gosterge_taken = true;
    // If the card given away was the owed one, it has left the hand and the duty goes with it.
    if (_st.ak_card == c) _st.ak_card = NO_CARD;
    return {};
}

std::string Engine::return_gosterge(int seat) {
    PlayerState& p = _st.players[static_cast<size_t>(seat)];
    if (!_st.gosterge_taken || _st.gosterge_seat != seat) return texts::GOSTERGE_NOT_TAKEN;
    if (p.opened) return texts::GOSTERGE_FINAL;
    // The very card that was turned up goes back (ids are unique, so not its twin).
    const int i = hand_index(seat, _st.gosterge_orig);
    if (i < 0) return texts::GOSTERGE_CARD_GONE;
    p.hand[static_cast<size_t>(i)] = _st.gosterge_given;
    _st.gosterge = _st.gosterge_orig;
    // gosterge_seat stays as it is, so the claim survives the return and the same seat may take
    // the indicator again while it is open.
    _st.gosterge_taken = false;
    _st.gosterge_orig = NO_CARD;
    _st.gosterge_given = NO_CARD;
    return {};
}

} // namespace vorta::engine
