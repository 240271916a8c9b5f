#pragma once
// The whole state of one online game, as plain values. Everything a restart needs
// is here (the deck order, the timers as absolute deadlines, the seed); the views
// that players receive are made from it and leave out what they may not see.

#include "judge.h"
#include "rules/core/opening.h"
#include "rules/core/scoring.h"
#include "rules/fair/shuffle.h"
#include "table_rules.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorta::engine {

inline constexpr int SEATS = 4;
inline constexpr int HAND_SIZE = 14;
// Penalties and bonuses of the online game alone; those both games share are in rules/core.
inline constexpr int ISLER_CEZA = 50;
inline constexpr int WINNER_BONUS = -50;
inline constexpr int SURRENDER_PENALTY = 200;
inline constexpr int64_t BOT_PAUSE_MS = 900;
inline constexpr int64_t SET_END_PAUSE_MS = 8000;
// The reason of a set that ended because nobody but bots was left to play it.
inline constexpr const char* SET_CUT_SHORT = "surrender";
// How long a game whose people are all gone waits for one of them before it ends.
inline constexpr int64_t EMPTY_TABLE_WAIT_MS = 10 * 60 * 1000;

// Who sits at a seat. A person who surrenders leaves the seat to a bot. A person whose
// connection is gone keeps the seat: it is held for them until `away_until`, then a bot plays
// it for them (`stand_in`) until they are back and their next turn begins.
struct SeatInfo {
    bool is_ai = false;
    std::string user_id;
    std::string name;
    std::string ai_name;
    bool surrendered = false;
    int64_t away_until = 0; // the person is away: the hold ends then; 0 while they are here
    bool stand_in = false;  // a bot plays the seat for the absent person
};

enum class Phase { Playing, SetEnd, GameEnd };

struct DiscardEntry {
    CardIx card = NO_CARD;
    bool locked = false;    // thrown although it could be laid off: nobody may take it
    bool by_double = false; // thrown by a player who went double
};

struct PlayerState {
    std::vector<CardIx> hand; // the server's order: dealt cards, then drawn ones appended
    bool opened = false;
    bool went_double = false;
    bool played_turn = false;
    int double_pers = 0;
    int isler_ceza = 0;     // this set's penalties for throwing cards that could be laid off
    int surrender_ceza = 0; // this set's penalty for surrendering
    bool stood_in = false;  // a bot played for the absent person in this set
};

struct Breakdown {
    std::string durum;
    int taban = 0;
    int eldeki = 0;
    int carpan = 1;
    int isler_ceza = 0;
    int bonus = 0;
    int cekilme_ceza = 0;
};

struct ScoreRow {
    int seat = -1;
    int score = 0;
    Breakdown breakdown;
    bool stand_in = false; // a bot earned (some of) it while the person was away
};

struct SetResult {
    int set_no = 0;
    std::vector<ScoreRow> scores;
    std::array<int, SEATS> cumulative{};
    int winner_seat = -1;
    std::string reason; // "handEmpty", "deckEmpty" or SET_CUT_SHORT
};

// The shuffle of one set: the server's seed for it, committed to before the set is dealt and
// revealed when it ends, and the contribution each person's client sent for it. The set is
// dealt from fair::deal_seed of these, so every player can check the deal afterwards.
struct SetShuffle {
    int set_no = 0;
    int version = fair::SHUFFLE_VERSION;
    std::string server_seed; // hex; no player sees it before `revealed`
    std::string commitment;  // hex: SHA-256 of the server seed, shown from the start
    std::array<std::string, SEATS> contributions; // hex by seat; empty: none came
    int start_seat = 0;                           // who the deal began with, once dealt
    bool dealt = false;
    bool revealed = false;
};

struct EngineState {
    TableRules rules;
    uint64_t seed = 0;
    // The key every set's server seed is derived from (fair::server_seed_for), as hex. Never
    // shown to a player: with it every deal of the game is known in advance.
    std::string secret;
    // Every set dealt so far, in order, then the next set's, committed to but not yet dealt.
    std::vector<SetShuffle> shuffles;
    std::array<SeatInfo, SEATS> seats;

    Phase phase = Phase::Playing;
    int current_set = 0;
    int start_seat = 0; // who began the current set
    std::array<PlayerState, SEATS> players;

    int current_turn_seat = -1;
    bool turn_drawn = false;
    int64_t turn_deadline = 0; // 0 while a bot is on turn
    CardIx ak_card = NO_CARD;
    bool ak_by_double = false; // the AK card's mark on the pile, for giving it back
    int isleme_this_turn = 0;
    bool turn_opened = false;    // the seat on turn opened in this very turn
    int64_t bot_due = 0;         // when the bot on turn makes its next move
    bool bot_open_tried = false; // the bot on turn found no opening this turn
    bool bot_melds_done = false; // the bot on turn has nothing more to lay off

    std::vector<CardIx> deck; // the last element is the top card
    std::vector<DiscardEntry> discard;
    std::vector<Meld> melds;
    int open_barrier = rules_core::DEFAULT_BARRIER;
    int double_level = 0;

    CardIx gosterge = NO_CARD;
    int gosterge_seat = -1;
    bool gosterge_taken = false;
    bool gosterge_done = false;
    CardIx gosterge_orig = NO_CARD;  // while taken: the card that was turned up
    CardIx gosterge_given = NO_CARD; // while taken: the card given for it

    std::array<int, SEATS> scores{};
    std::vector<SetResult> set_results;
    bool show_set_end_hands = false;
    std::array<std::vector<CardIx>, SEATS> set_end_hands;
    int64_t set_end_deadline = 0;
    int match_winner_seat = -1;
    // Every person is away and every hold has run out: nothing moves until one of them comes
    // back, and the game ends then if nobody has. 0 while anybody is here.
    int64_t empty_until = 0;
};

} // namespace vorta::engine
