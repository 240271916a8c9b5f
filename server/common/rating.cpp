/*
 * Turns the placements of one finished game into new Glicko-2 ratings. game_changes pairs the
 * people up and scores each pair, then updated moves each rating to the internal scale, weighs the
 * results, lets new_volatility solve for the volatility and scales back. Everyone is computed from
 * the ratings before the game, so no result depends on who is handled first.
 */
#include "rating.h"

#include <cmath>
#include <numbers>

namespace vorta::server::rating {

namespace {

// The Glicko-2 scale: mu = (r - 1500) / q, phi = RD / q.
constexpr double q = 173.7178;
constexpr double epsilon = 0.000001;

// Weight of a result by the opponent's uncertainty: 1 at phi 0, about 0.67 at a deviation of 350.
double g(double phi) {
    return 1.0 / std::sqrt(1.0 + 3.0 * phi * phi / (std::numbers::pi * std::numbers::pi));
}

double expected(double mu, double mu_j, double phi_j) {
    return 1.0 / (1.0 + std::exp(-g(phi_j) * (mu - mu_j)));
}

// The new volatility by the Illinois algorithm (step 5 of Glickman's procedure).
double new_volatility(double sigma, double phi, double v, double delta, double t) {
    const double a = std::log(sigma * sigma);
    // The root of f is the logarithm of the new variance, hence the exp(A / 2) at the end.
    const auto f = [&](double x) {
        const double ex = std::exp(x);
        const double d = phi * phi + v + ex;
        return ex * (delta * delta - phi * phi - v - ex) / (2.0 * d * d) - (x - a) / (t * t);
    };
    double A = a;
    double B = 0.0;
    // A and B must enclose the root. Without a closed form for B, the else branch steps down from
    // a by t until f is no longer negative; the last term of f grows by 1 / t a step, so this
    // ends.
    if (delta * delta > phi * phi + v) {
        B = std::log(delta * delta - phi * phi - v);
    } else {
        int k = 1;
        while (f(a - k * t) < 0.0)
            ++k;
        B = a - k * t;
    }
    double fA = f(A);
    double fB = f(B);
    for (int round = 0; std::abs(B - A) > epsilon && round < 200; ++round) {
        const double C = A + (A - B) * fA / (fB - fA);
        const double fC = f(C);
        if (fC * fB <= 0.0) {
            A = B;
            fA = fB;
        } else {
            // The same end was kept again: halving its value stops it from slowing the search.
            fA /= 2.0;
        }
        B = C;
        fB = fC;
    }
    return std::exp(A / 2.0);
}

} // namespace

int points(const Rating& r) {
    return static_cast<int>(std::lround(r.rating));
}

Rating updated(const Rating& before, const std::vector<Result>& results, double system_tau) {
    const double mu = (before.rating - 1500.0) / q;
    const double phi = before.deviation / q;
    // Must return here: without results v_inverse stays 0 and v would be infinite.
    if (results.empty()) {
        const double grown = std::sqrt(phi * phi + before.volatility * before.volatility);
        return {before.rating, std::min(grown * q, 350.0), before.volatility};
    }
    double v_inverse = 0.0;
    double sum = 0.0;
    for (const Result& r : results) {
        const double mu_j = (r.opponent.rating - 1500.0) / q;
        const double phi_j = r.opponent.deviation / q;
        const double gj = g(phi_j);
        const double e = expected(mu, mu_j, phi_j);
        v_inverse += gj * gj * e * (1.0 - e);
        sum += gj * (r.score - e);
    }
    const double v = 1.0 / v_inverse;
    const double delta = v * sum;
    const double sigma = new_volatility(before.volatility, phi, v, delta, system_tau);
    const double phi_star = std::sqrt(phi * phi + sigma * sigma);
    // Precisions add up, so results shrink the deviation. Two newcomers at 1500 and 350: the
    // winner gets about 1662, the loser 1338, both with deviation 290.
    const double phi_new = 1.0 / std::sqrt(1.0 / (phi_star * phi_star) + 1.0 / v);
    const double mu_new = mu + phi_new * phi_new * sum;
    return {1500.0 + q * mu_new, q * phi_new, sigma};
}

std::vector<Change> game_changes(const std::vector<Seat>& seats) {
    std::vector<const Seat*> people;
    for (const Seat& s : seats) {
        if (s.user_id.empty()) continue;
        bool again = false; // one person in two seats counts once
        for (const Seat* p : people)
            again = again || p->user_id == s.user_id;
        if (!again) people.push_back(&s);
    }
    if (people.size() < 2) return {};
    // Who placed better: those who played through before those a bot stood in for, then by
    // placement.
    const auto better = [](const Seat& a, const Seat& b) {
        if (a.absent != b.absent) return !a.absent;
        return a.placement < b.placement;
    };
    std::vector<Change> out;
    for (const Seat* me : people) {
        std::vector<Result> results;
        for (const Seat* other : people) {
            if (other == me) continue;
            // Neither better means a draw. With placements 1 (absent), 2 and 3, the second beats
            // both others and the first loses to both.
            const double score = better(*me, *other) ? 1.0 : better(*other, *me) ? 0.0 : 0.5;
            results.push_back({other->before, score});
        }
        out.push_back({me->user_id, me->before, updated(me->before, results)});
    }
    return out;
}

} // namespace vorta::server::rating
