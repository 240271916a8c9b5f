#pragma once
// Each person's rating: Glicko-2 (Glickman), each finished game one rating period in which the
// person met each other person of the game once. See docs/rating.md.

#include <string>
#include <vector>

namespace vorta::server::rating {

struct Rating {
    double rating = 1500.0;
    double deviation = 350.0;
    double volatility = 0.06;
};

// The system constant: how fast the volatility may change.
inline constexpr double tau = 0.5;
// A rating is provisional ("?") while its deviation is above this.
inline constexpr double settled_deviation = 110.0;

inline bool provisional(const Rating& r) {
    return r.deviation > settled_deviation;
}
// The rating as shown and ordered by: whole points.
int points(const Rating& r);

// One game of a rating period: the opponent's rating before it, and the score (1 won, 0.5
// drawn, 0 lost).
struct Result {
    Rating opponent;
    double score = 0.0;
};

// The rating after one rating period with these results (none: only the deviation grows).
Rating updated(const Rating& before, const std::vector<Result>& results, double system_tau = tau);

// One seat of a finished game as the rating sees it.
struct Seat {
    std::string user_id; // empty for a bot
    int placement = 0;   // 1 for the winner
    bool absent = false; // a bot played some of the seat's sets for the person, or it was given up
    Rating before;
};

struct Change {
    std::string user_id;
    Rating before;
    Rating after;
};

// The new ratings of the people of one finished game. Each pair of people is one game: the one
// placed better wins it; a person whose seat a bot played while away counts as placed below
// everybody who played through. A game with fewer than two people changes nobody's rating.
std::vector<Change> game_changes(const std::vector<Seat>& seats);

} // namespace vorta::server::rating
