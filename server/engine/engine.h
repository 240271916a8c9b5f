#pragma once
// The rules engine of one online game, in plain C++: the deal, every move with
// its checks, the turn timers and their automatic moves, the bots, the set end
// with its scores and the game end. Time comes in only as the now_ms arguments
// and chance only from the seed, the shuffle's secret key and the players'
// contributions, so a test can play a whole game on a fake clock.
//
// A move is refused with a Turkish text that tells the player what to do; a
// refused move changes nothing.

#include "engine_state.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorta::engine {

enum class Action {
    DKAL,
    YAKAL,
    AKAL,
    GERIAL,
    KAGITAT,
    ISLE,
    JOKERAL,
    ELAC,
    DEVAMAC,
    CIFTGIT,
    GOSTBENDE,
    GOSTAL,
    GOSTGERIAL
};

inline constexpr int ACTION_COUNT = static_cast<int>(Action::GOSTGERIAL) + 1;

std::optional<Action> action_from_name(std::string_view name);
const char* action_name(Action a);

// A move with its payload already turned into card indices.
struct Move {
    Action action = Action::DKAL;
    CardIx card = NO_CARD; // cardId, or giveCard for JOKERAL
    int meld = -1;
    Place place = Place::Son;
    bool mode_cift = false;
    std::vector<std::vector<CardIx>> groups;
};

// What changed, for the server to push: every kind means "send each player a
// fresh state"; a move also names its seat and action for "game:move".
struct Event {
    enum class Kind { Move, SetEnd, NewSet, GameEnd, Surrender, Presence };
    Kind kind = Kind::Move;
    int seat = -1;
    Action action = Action::DKAL;
    bool automatic = false; // a timeout's move, or a bot's
};

// What the bot seats did in this engine's life (not saved with the game): the moves made, by
// action, and how often a plan was not the move made. `refused` counts bot moves the engine
// refused, each replaced by the move a timeout would make; `dropped` counts plans the bot
// itself gave up before moving because the table's rules would refuse them (an opening or a
// lay-off), each leaving it to a plainer move.
struct BotTally {
    std::array<long, ACTION_COUNT> moves{};
    long refused = 0;
    long dropped = 0;

    long made(Action a) const { return moves[static_cast<std::size_t>(a)]; }
};

// How a game's shuffle starts. `secret` is the key of every set's server seed (hex of at least
// 32 random bytes); empty: derived from the seed, for tests and for games stored before it.
// With `contribution_wait_ms` above 0 and a person at the table, the first deal waits that long
// for the people's contributions (in the phase after a set, as set 0), or until all have come.
struct ShuffleStart {
    std::string secret;
    int64_t contribution_wait_ms = 0;
};

class Engine {
public:
    // Deals the first set (or waits for its contributions), by rules that refused_rule()
    // accepts.
    void start(const TableRules& rules, const std::array<SeatInfo, SEATS>& seats, uint64_t seed,
               int64_t now_ms, const ShuffleStart& shuffle = {});
    // A person's contribution (fair::is_contribution, not empty) to the shuffle of set
    // `set_no`, which must be committed to and not yet dealt. Sending the same one again is
    // no change; another one is refused. Empty on success, else the refusal.
    std::string contribute(int seat, int set_no, const std::string& contribution, int64_t now_ms);
    // The key of the game's server seeds when nobody hands one in: from the seed alone, so that
    // a test's game is the same at every run and a game stored before the key was kept goes on.
    static std::string secret_from_seed(uint64_t seed);
    // The shuffle of a set; null when there is none.
    const SetShuffle* shuffle_of(int set_no) const;
    // Empty on success, else the refusal.
    std::string apply(int seat, const Move& move, int64_t now_ms);
    // The seat passes to a bot for the rest of the game and carries SURRENDER_PENALTY in the
    // set under way (in the pause after a set: the next one). The last person's surrender
    // ends the game at once (end_without_people).
    std::string surrender(int seat, int64_t now_ms);
    // The seat's person has no connection to the game left: the seat is held for `hold_ms`,
    // its turns running on their timers, and then a bot plays it until the person is back.
    // Nothing happens for a bot's seat, a seat already away or a game that is over.
    bool set_away(int seat, int64_t now_ms, int64_t hold_ms);
    // The person is back: the mark goes at once, and a bot playing the seat hands it back when
    // the seat's next turn begins (at once when it is not on turn). A game waiting for its
    // people goes on. False when the seat was not away.
    bool set_back(int seat, int64_t now_ms);
    // Plays everything that has fallen due by now_ms: timeouts, bot moves and the
    // pause after a set, each at its own due time.
    void advance(int64_t now_ms);
    // The earliest time at which advance() has something to do; 0 for never.
    int64_t next_due() const;

    const EngineState& state() const { return _st; }
    // For restoring a saved game and for scripted test deals.
    EngineState& mutable_state() { return _st; }
    std::vector<Event> take_events();

    const BotTally& bot_tally() const { return _bot_tally; }

    // A bot moves for the seat: a bot's seat, or a person's while a bot stands in.
    bool is_bot(int seat) const {
        const SeatInfo& s = _st.seats[static_cast<size_t>(seat)];
        return s.is_ai || s.stand_in;
    }

    // The card the seat throws when nobody chooses it, a timeout's and a bot's alike: the
    // bots' discard choice, keeping the hand's own melds while another card may go
    // (discard_choice, bot_cards.h). The throw rule always allows it.
    CardIx auto_throw_card(int seat) const;
    // Checks an opening (ELAC when !continuing, DEVAMAC otherwise) without making it.
    std::string check_open(int seat, const std::vector<std::vector<CardIx>>& groups,
                           bool continuing, bool mode_cift) const;

private:
    friend class BotDriver;

    std::string do_move(int seat, const Move& m, int64_t now, bool automatic);
    std::string draw_deck(int seat, int64_t now);
    std::string take_discard(int seat, bool free_asked, int64_t now);
    std::string give_back(int seat, int64_t now, int64_t next_deadline);
    std::string throw_card(int seat, CardIx c, int64_t now);
    std::string lay_off(int seat, const Move& m);
    std::string take_joker(int seat, const Move& m);
    std::string open(int seat, const Move& m, bool continuing);
    std::string go_double(int seat);
    std::string declare_gosterge(int seat);
    std::string take_gosterge(int seat, CardIx c);
    std::string return_gosterge(int seat);

    void deal(int64_t now);
    // Commits to the server seed of set `set_no` (the next one to deal).
    void commit_shuffle(int set_no);
    SetShuffle& shuffle_for_deal(int set_no);
    void reveal_shuffle(int set_no);
    void begin_turn(int seat, int64_t now);
    void end_set(int winner, const char* reason, int64_t now);
    void timeout(int64_t now);
    void bot_step(int64_t now);
    void push_event(Event::Kind kind, int seat, Action a = Action::DKAL, bool automatic = false);
    // The timers of the game itself, without the holds of absent people.
    int64_t turn_due() const;
    // The seat whose hold runs out first, -1 for none.
    int first_hold() const;
    void end_hold(int seat, int64_t now);
    // Persons who came back take their seats from the bots that stood in for them.
    void hand_back_seats();
    // Once the game is over no seat is held for anybody.
    void end_holds();
    bool everybody_gone() const;
    // Timers that stood still while everybody was gone start afresh.
    void resume(int64_t now);

    // Nobody but bots is left: the set under way is cut short, scoring only the surrenders'
    // penalties, and the game is over.
    void end_without_people();
    int hand_index(int seat, CardIx c) const;
    // The game's winner: the lowest total among the seats nobody gave up, the lower seat on a
    // tie; a seat given up to a bot ranks after them all, whatever its total. -1 when every
    // seat was given up.
    int winner_seat() const;
    void lay_group(int seat, const std::vector<CardIx>& group);

    EngineState _st;
    std::vector<Event> _events;
    BotTally _bot_tally;
};

} // namespace vorta::engine
