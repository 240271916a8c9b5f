// The flow of a game: deals, turns, timeouts, set end with its scores, game end.

#include "bot_cards.h"
#include "engine.h"
#include "texts.h"

#include <algorithm>
#include <cctype>

namespace vorta::engine {

// Carries a game from its first shuffle to its final scores. start commits the shuffle of set 1,
// deal hands out the cards and calls begin_turn, and after end_set it is advance that deals again,
// until the last set is over. advance acts as the clock: it asks next_due for the nearest deadline
// and runs one step for it. The methods share _st, in which a deadline of 0 means that none is
// running, and queue what happened in _events. A set's seed is committed before contributions for
// it are taken and marked revealed once the set has ended.
std::string Engine::secret_from_seed(uint64_t seed) {
    std::string bytes = "vorta game secret";
    for (int i = 7; i >= 0; --i)
        bytes += static_cast<char>(seed >> (8 * i));
    return fair::to_hex(fair::sha256(bytes));
}

void Engine::start(const TableRules& rules, const std::array<SeatInfo, SEATS>& seats, uint64_t seed,
                   int64_t now_ms, const ShuffleStart& shuffle) {
    _st = EngineState{};
    _st.rules = rules;
    _st.seed = seed;
    _st.secret = shuffle.secret.empty() ? secret_from_seed(seed) : shuffle.secret;
    _st.seats = seats;
    _events.clear();
    // Has to come before the wait below: contribute accepts only for the newest shuffle in the
    // list, and only while that one is undealt.
    commit_shuffle(1);
    const bool people =
        std::any_of(seats.begin(), seats.end(), [](const SeatInfo& s) { return !s.is_ai; });
    if (shuffle.contribution_wait_ms > 0 && people) {
        // Set 0 ends when the contributions are in: the pause after a set, with no result.
        _st.phase = Phase::SetEnd;
        _st.set_end_deadline = now_ms + shuffle.contribution_wait_ms;
        return;
    }
    // Unlike the deals made by contribute and advance, this one is not announced with a NewSet
    // event.
    deal(now_ms);
}

void Engine::commit_shuffle(int set_no) {
    SetShuffle sh;
    sh.set_no = set_no;
    // A secret that cannot be read as hex serves as the key just as it stands.
    const std::string key = fair::from_hex(_st.secret).value_or(_st.secret);
    const fair::Digest seed = fair::server_seed_for(key, set_no);
    sh.server_seed = fair::to_hex(seed);
    sh.commitment = fair::to_hex(fair::commitment_of(seed));
    _st.shuffles.push_back(std::move(sh));
}

const SetShuffle* Engine::shuffle_of(int set_no) const {
    for (const SetShuffle& sh : _st.shuffles)
        if (sh.set_no == set_no) return &sh;
    return nullptr;
}

SetShuffle& Engine::shuffle_for_deal(int set_no) {
    // A game stored before its sets were committed to deals its next set uncommitted: nobody
    // could have checked it anyway.
    if (_st.shuffles.empty() || _st.shuffles.back().set_no != set_no) commit_shuffle(set_no);
    return _st.shuffles.back();
}

// Marks only a set that was dealt, so the seed committed for a set that never started stays
// unrevealed when the game ends early.
void Engine::reveal_shuffle(int set_no) {
    for (SetShuffle& sh : _st.shuffles)
        if (sh.set_no == set_no && sh.dealt) sh.revealed = true;
}

std::string Engine::contribute(int seat, int set_no, const std::string& contribution,
                               int64_t now_ms) {
    if (seat < 0 || seat >= SEATS) return texts::BAD_SEAT;
    if (_st.phase == Phase::GameEnd) return texts::GAME_OVER;
    if (is_bot(seat)) return texts::CONTRIBUTION_FROM_BOT;
    // Empty is refused on its own because an empty entry in contributions means that the seat has
    // not given yet.
    if (contribution.empty() || !fair::is_contribution(contribution))
        return texts::CONTRIBUTION_UNREADABLE;
    // Only the newest shuffle is open, and only until its deal. During set 2 of 5 that is set 3,
    // committed when set 2 was dealt; during the last set nothing is open.
    if (_st.shuffles.empty() || _st.shuffles.back().set_no != set_no || _st.shuffles.back().dealt)
        return texts::CONTRIBUTION_CLOSED;
    std::string& mine = _st.shuffles.back().contributions[static_cast<size_t>(seat)];
    // Lower case, as the deal seed reads it and the player's check compares it.
    std::string given = contribution;
    std::transform(given.begin(), given.end(), given.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Sending the same contribution again succeeds and changes nothing, so a repeated message does
    // no harm; a different one is refused, and the first stands.
    if (!mine.empty()) return mine == given ? std::string() : texts::CONTRIBUTION_GIVEN;
    mine = given;
    // The first set is dealt as soon as every person has given: the wait is for the slow.
    bool all_given = true;
    for (int s = 0; s < SEATS; ++s)
        all_given =
            all_given &&
            (is_bot(s) || !_st.shuffles.back().contributions[static_cast<size_t>(s)].empty());
    // Only the wait before set 1 is cut short. In later pauses current_set is above 0, so the
    // players keep the full time to look at the result.
    if (_st.phase == Phase::SetEnd && _st.current_set == 0 && all_given) {
        deal(now_ms);
        push_event(Event::Kind::NewSet, -1);
    }
    return {};
}

void Engine::push_event(Event::Kind kind, int seat, Action a, bool automatic) {
    Event e;
    e.kind = kind;
    e.seat = seat;
    e.action = a;
    e.automatic = automatic;
    _events.push_back(e);
}

// The swap leaves the queue empty, so an event is handed out once.
std::vector<Event> Engine::take_events() {
    std::vector<Event> out;
    out.swap(_events);
    return out;
}

void Engine::deal(int64_t now) {
    ++_st.current_set;
    _st.phase = Phase::Playing;
    // Uses the number just raised: set 1 starts at seat 0, set 2 at seat 1, and so on around the
    // table.
    _st.start_seat = (_st.current_set - 1) % SEATS;
    for (PlayerState& p : _st.players) {
        // A surrender in the pause between sets is charged before the next set exists. Its penalty
        // is therefore the one value that survives the reset, and end_set scores it later.
        const int carried = p.surrender_ceza;
        p = PlayerState{};
        p.surrender_ceza = carried;
    }
    _st.melds.clear();
    _st.discard.clear();
    _st.open_barrier = _st.rules.baraj;
    _st.double_level = 0;
    _st.gosterge_seat = -1;
    _st.gosterge_taken = false;
    _st.gosterge_done = false;
    _st.gosterge_orig = NO_CARD;
    _st.gosterge_given = NO_CARD;
    _st.show_set_end_hands = false;
    for (auto& h : _st.set_end_hands)
        h.clear();
    _st.set_end_deadline = 0;

    // This is a reference into _st.shuffles, which a later push_back may invalidate. Everything
    // that needs sh must be done before commit_shuffle adds the next set below.
    SetShuffle& sh = shuffle_for_deal(_st.current_set);
    sh.dealt = true;
    sh.start_seat = _st.start_seat;
    // Always 32 bytes of hex: written by commit_shuffle, checked when a stored game is read.
    const fair::Digest server_seed = fair::digest_from_hex(sh.server_seed).value_or(fair::Digest{});
    fair::Deal dealt = fair::deal_from(
        fair::shuffled_order(fair::deal_seed(server_seed, sh.contributions, _st.current_set)),
        _st.start_seat);
    _st.deck = std::move(dealt.deck);
    _st.gosterge = dealt.indicator;
    for (int s = 0; s < SEATS; ++s)
        _st.players[static_cast<size_t>(s)].hand = std::move(dealt.hands[static_cast<size_t>(s)]);
    // The first discard starts unlocked and not marked as thrown by a double player, so neither
    // mark stands in the way of the first player taking it.
    _st.discard.push_back({dealt.first_discard, false, false});
    // The next set's seed is fixed now, before anybody can give for it.
    if (_st.current_set < _st.rules.set_count) commit_shuffle(_st.current_set + 1);
    begin_turn(_st.start_seat, now);
}

void Engine::begin_turn(int seat, int64_t now) {
    _st.current_turn_seat = seat;
    _st.turn_drawn = false;
    _st.ak_card = NO_CARD;
    _st.ak_by_double = false;
    _st.isleme_this_turn = 0;
    _st.turn_opened = false;
    _st.bot_open_tried = false;
    _st.bot_melds_done = false;
    hand_back_seats();
    // Once every seat has had its first turn without a declaration, the indicator closes.
    if (_st.gosterge_seat < 0 && !_st.gosterge_done &&
        std::all_of(_st.players.begin(), _st.players.end(),
                    [](const PlayerState& p) { return p.played_turn; }))
        _st.gosterge_done = true;
    // Tested before the seat gets a clock, so no turn starts without a card to draw. The set then
    // ends with no winner.
    if (_st.deck.empty()) {
        end_set(-1, "deckEmpty", now);
        return;
    }
    // Only the clock that turn_due reads for this kind of seat is set, and the other is put to 0.
    // A person first gets draw_ms; drawing or taking a card replaces it with throw_ms.
    if (is_bot(seat)) {
        _st.turn_deadline = 0;
        _st.bot_due = now + BOT_PAUSE_MS;
    } else {
        _st.turn_deadline = now + _st.rules.draw_ms();
        _st.bot_due = 0;
    }
}

void Engine::end_set(int winner, const char* reason, int64_t now) {
    reveal_shuffle(_st.current_set);
    SetResult res;
    res.set_no = _st.current_set;
    res.winner_seat = winner;
    res.reason = reason;
    for (int s = 0; s < SEATS; ++s) {
        PlayerState& p = _st.players[static_cast<size_t>(s)];
        ScoreRow row;
        row.seat = s;
        Breakdown& b = row.breakdown;
        b.carpan = rules_core::score_multiplier(p.went_double);
        b.isler_ceza = p.isler_ceza;
        b.cekilme_ceza = p.surrender_ceza;
        // With a winner of -1, as when the deck runs out, this matches no seat: nobody gets the
        // bonus and each seat is scored by its hand.
        if (s == winner) {
            b.durum = texts::DURUM_WINNER;
            b.bonus = WINNER_BONUS * b.carpan;
        } else {
            const rules_core::HandPenalty left =
                rules_core::hand_penalty(p.hand, card_face, p.opened);
            b.durum = p.opened
                          ? texts::fill(texts::DURUM_CARDS_LEFT, {std::to_string(p.hand.size())})
                          : std::string(texts::DURUM_NOT_OPENED);
            b.taban = left.base;
            b.eldeki = left.cards;
        }
        if (b.cekilme_ceza > 0) b.durum = std::string(texts::DURUM_SURRENDERED) + ", " + b.durum;
        row.stand_in = p.stood_in;
        // The multiplier applies here only to what is left in the hand; the bonus was multiplied
        // above and the two penalties are added as they are. With 30 in the hand, a carpan of 2
        // and an isler_ceza of 50, the row is 30 * 2 + 50 = 110.
        row.score = (b.taban + b.eldeki) * b.carpan + b.isler_ceza + b.bonus + b.cekilme_ceza;
        _st.scores[static_cast<size_t>(s)] += row.score;
        // Cleared once it is scored, since deal carries this field over and the next set would
        // charge it again.
        p.surrender_ceza = 0;
        res.scores.push_back(row);
        _st.set_end_hands[static_cast<size_t>(s)] = p.hand;
    }
    res.cumulative = _st.scores;
    _st.set_results.push_back(std::move(res));
    // With no seat on turn, bot_step also sees after its move that it must not plan another one.
    _st.current_turn_seat = -1;
    _st.turn_drawn = false;
    _st.turn_deadline = 0;
    _st.bot_due = 0;
    _st.ak_card = NO_CARD;
    _st.isleme_this_turn = 0;
    hand_back_seats();
    if (_st.current_set >= _st.rules.set_count) {
        _st.phase = Phase::GameEnd;
        _st.show_set_end_hands = false;
        _st.set_end_deadline = 0;
        // Needs the totals updated above. This is the winner of the whole game, while the event
        // below carries the seat that finished this last set.
        _st.match_winner_seat = winner_seat();
        end_holds();
        push_event(Event::Kind::GameEnd, winner);
    } else {
        _st.phase = Phase::SetEnd;
        _st.show_set_end_hands = true;
        _st.set_end_deadline = now + SET_END_PAUSE_MS;
        push_event(Event::Kind::SetEnd, winner);
    }
}

CardIx Engine::auto_throw_card(int seat) const {
    const PlayerState& p = _st.players[static_cast<size_t>(seat)];
    return discard_choice(p.hand, _st.melds, p.went_double);
}

// Makes the plain moves for a person whose time is up, one stage per call. An automatic draw
// starts the throw time, so the person can still act before the next call goes further.
void Engine::timeout(int64_t now) {
    const int seat = _st.current_turn_seat;
    const PlayerState& p = _st.players[static_cast<size_t>(seat)];
    Move m;
    if (!_st.turn_drawn) {
        m.action = Action::DKAL;
        do_move(seat, m, now, true);
        return;
    }
    // throw_card may refuse a seat that holds the indicator without having opened, so it goes back
    // first. There is no return here: the steps below work on the changed hand.
    if (_st.gosterge_taken && _st.gosterge_seat == seat && !p.opened) {
        m.action = Action::GOSTGERIAL;
        do_move(seat, m, now, true);
    }
    if (_st.ak_card != NO_CARD) {
        m.action = Action::GERIAL;
        // Calls give_back directly because do_move would grant the full throw time; with a
        // throw_ms of 30000 the person gets 15000 here. Bypassing do_move is also why the event is
        // pushed by hand.
        if (give_back(seat, now, now + _st.rules.throw_ms() / 2).empty())
            push_event(Event::Kind::Move, seat, Action::GERIAL, true);
        return;
    }
    m.action = Action::KAGITAT;
    m.card = auto_throw_card(seat);
    do_move(seat, m, now, true);
}

std::string Engine::surrender(int seat, int64_t now_ms) {
    if (seat < 0 || seat >= SEATS) return texts::BAD_SEAT;
    if (_st.phase == Phase::GameEnd) return texts::GAME_OVER;
    SeatInfo& si = _st.seats[static_cast<size_t>(seat)];
    if (si.is_ai) return texts::ALREADY_BOT;
    si.is_ai = true;
    si.surrendered = true;
    // Given up for good: no seat is held for a person who left it.
    si.away_until = 0;
    si.stand_in = false;
    if (si.ai_name.empty()) si.ai_name = texts::fill(texts::BOT_NAME, {std::to_string(seat + 1)});
    // Only noted here, not yet in the totals: end_set or end_without_people adds it.
    _st.players[static_cast<size_t>(seat)].surrender_ceza += SURRENDER_PENALTY;
    // The bot takes over the turn as it stands, with whatever was already drawn or laid, so only
    // the clock changes hands.
    if (_st.phase == Phase::Playing && _st.current_turn_seat == seat) {
        _st.turn_deadline = 0;
        _st.bot_due = now_ms + BOT_PAUSE_MS;
    }
    // Queued before the game may end below, so that GameEnd follows the surrender that caused it.
    push_event(Event::Kind::Surrender, seat);
    // Nobody would watch the bots play on.
    if (std::all_of(_st.seats.begin(), _st.seats.end(), [](const SeatInfo& s) { return s.is_ai; }))
        end_without_people();
    else if (_st.empty_until == 0 && everybody_gone())
        _st.empty_until = now_ms + EMPTY_TABLE_WAIT_MS;
    return {};
}

void Engine::end_without_people() {
    reveal_shuffle(_st.current_set);
    // The set under way (or, in the pause after a set, the next one, which would have carried
    // them) ends at once and scores only the surrenders' penalties: its cards were never
    // played out. The totals are those of the sets played plus these penalties.
    SetResult res;
    // Cut short during set 2 this gives 2; in the pause after set 2 it gives 3, because set 2
    // already has its result.
    res.set_no = _st.phase == Phase::Playing ? _st.current_set : _st.current_set + 1;
    res.reason = SET_CUT_SHORT;
    for (int s = 0; s < SEATS; ++s) {
        PlayerState& p = _st.players[static_cast<size_t>(s)];
        ScoreRow row;
        row.seat = s;
        row.stand_in = p.stood_in;
        if (p.surrender_ceza > 0) {
            row.breakdown.durum = texts::DURUM_SURRENDERED;
            row.breakdown.cekilme_ceza = p.surrender_ceza;
            row.score = p.surrender_ceza;
            p.surrender_ceza = 0;
        }
        _st.scores[static_cast<size_t>(s)] += row.score;
        res.scores.push_back(row);
    }
    res.cumulative = _st.scores;
    _st.set_results.push_back(std::move(res));
    _st.phase = Phase::GameEnd;
    _st.current_turn_seat = -1;
    _st.turn_drawn = false;
    _st.turn_deadline = 0;
    _st.bot_due = 0;
    _st.ak_card = NO_CARD;
    _st.isleme_this_turn = 0;
    _st.show_set_end_hands = false;
    _st.set_end_deadline = 0;
    _st.match_winner_seat = winner_seat();
    end_holds();
    push_event(Event::Kind::GameEnd, -1);
}

// The lowest total wins. The strict comparison leaves a tie with the lower seat: totals of 120, 80
// and 80 give seat 1. Surrendered seats are passed over, and if all have surrendered the result is
// -1.
int Engine::winner_seat() const {
    int best = -1;
    for (int s = 0; s < SEATS; ++s) {
        if (_st.seats[static_cast<size_t>(s)].surrendered) continue;
        if (best < 0 || _st.scores[static_cast<size_t>(s)] < _st.scores[static_cast<size_t>(best)])
            best = s;
    }
    return best;
}

int64_t Engine::next_due() const {
    if (_st.phase == Phase::GameEnd) return 0;
    // While the table waits empty this deadline alone counts, so advance runs no turn, deal or
    // hold in the meantime.
    if (_st.empty_until > 0) return _st.empty_until;
    int64_t due = turn_due();
    if (const int held = first_hold(); held >= 0) {
        const int64_t hold_ends = _st.seats[static_cast<size_t>(held)].away_until;
        // A due of 0 means that no turn clock is running, so it must not win the comparison as the
        // earlier time.
        if (due <= 0 || hold_ends < due) due = hold_ends;
    }
    return due;
}

int64_t Engine::turn_due() const {
    switch (_st.phase) {
    case Phase::GameEnd:
        return 0;
    case Phase::SetEnd:
        return _st.set_end_deadline;
    case Phase::Playing:
        if (_st.current_turn_seat < 0) return 0;
        return is_bot(_st.current_turn_seat) ? _st.bot_due : _st.turn_deadline;
    }
    return 0;
}

void Engine::advance(int64_t now_ms) {
    // Each due step runs at its own due time, so a late call catches up as if the
    // clock had run; every step moves the game on, and the cap guards the loop.
    for (int guard = 0; guard < 100000; ++guard) {
        // Asked anew each round, since a step sets the next deadline from its own due time. With
        // bots on turn, a first move due at 1000, a pause of 800 and a call at 3000, moves run at
        // 1000, 1800 and 2600, and 3400 is left for later.
        const int64_t due = next_due();
        if (due <= 0 || due > now_ms) return;
        const int held = first_hold();
        if (_st.empty_until > 0) {
            // Nobody came back in time: the game ends as when its last person leaves it.
            end_without_people();
        } else if (held >= 0 && _st.seats[static_cast<size_t>(held)].away_until <= due) {
            // A hold that ends at the same moment as a turn or pause goes first, and a later round
            // looks at the turn again.
            end_hold(held, due);
        } else if (_st.phase == Phase::SetEnd) {
            deal(due);
            push_event(Event::Kind::NewSet, -1);
        } else if (is_bot(_st.current_turn_seat)) {
            bot_step(due);
        } else {
            timeout(due);
        }
    }
}

} // namespace vorta::engine
