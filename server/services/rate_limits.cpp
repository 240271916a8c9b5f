/*
 * Holds tries to a pace with one token bucket per key. The checks for logins, chat and the like
 * build their keys and hand them to allow(), which spends one token from each budget or refuses
 * and spends nothing; charge() takes tokens for tries let through elsewhere. A bucket starts full,
 * is refilled by elapsed time when it is looked at, and is dropped by sweep() once full again.
 */
#include "rate_limits.h"

#include <algorithm>

namespace vorta::server {

namespace {
constexpr qint64 minute_ms = 60'000;
}

// At 30 a minute, 10 seconds bring back 5 tokens, and no more than 30 are ever held. A clock that
// steps back adds nothing instead of taking tokens away.
double RateLimiter::refilled(const Bucket& b, int per_minute, qint64 now) const {
    const double gained =
        static_cast<double>(std::max<qint64>(0, now - b.at)) * per_minute / minute_ms;
    return std::min<double>(per_minute, b.left + gained);
}

namespace {
// The budget of an address; none when the address is unknown, rather than one for everybody.
QString address_key(const char* what, const QString& address) {
    return address.isEmpty() ? QString() : QString::fromLatin1(what) + address;
}
} // namespace

bool RateLimiter::login(const QString& login, const QString& address) {
    // The name is case-folded so that "Ali" and "ali" spend from one budget.
    return allow(
        {{QStringLiteral("login-account:") + login.toCaseFolded(), _limits.logins_per_account},
         {address_key("login-address:", address), _limits.logins_per_address}});
}

bool RateLimiter::sign_up(const QString& address) {
    return allow({{address_key("signup-address:", address), _limits.signups_per_address}});
}

bool RateLimiter::chat(const QString& user_id, const QString& address) {
    return allow({{QStringLiteral("chat-user:") + user_id, _limits.chat_per_user},
                  {address_key("chat-address:", address), _limits.chat_per_address}});
}

bool RateLimiter::new_table(const QString& user_id, const QString& address) {
    return allow({{QStringLiteral("table-user:") + user_id, _limits.tables_per_user},
                  {address_key("table-address:", address), _limits.tables_per_address}});
}

bool RateLimiter::code_try(const QString& user_id, const QString& address) {
    // Code tries take the login limits but count under keys of their own, so they use up no login
    // budget.
    return allow({{QStringLiteral("code-user:") + user_id, _limits.logins_per_account},
                  {address_key("code-address:", address), _limits.logins_per_address}});
}

bool RateLimiter::allow(std::initializer_list<Budget> budgets) {
    const qint64 now = _clock();
    sweep(now);
    // Every budget is looked at before any is spent: with 0.4 left for the account and 50 for the
    // address, the try is refused and the address keeps its 50.
    for (const Budget& budget : budgets) {
        if (budget.per_minute <= 0 || budget.key.isEmpty()) continue;
        const auto it = _buckets.constFind(budget.key);
        if (it != _buckets.cend() && refilled(*it, budget.per_minute, now) < 1.0) return false;
    }
    for (const Budget& budget : budgets) {
        if (budget.per_minute <= 0 || budget.key.isEmpty()) continue;
        auto it = _buckets.find(budget.key);
        if (it == _buckets.end()) {
            it = _buckets.insert(budget.key, Bucket{static_cast<double>(budget.per_minute), now});
            _per_minute.insert(budget.key, budget.per_minute);
        }
        it->left = refilled(*it, budget.per_minute, now) - 1.0;
        it->at = now;
        // Only tries let through here are reported; charge() stays silent, so a try heard from
        // another process is not passed on again.
        if (_spent) _spent(budget.key, budget.per_minute);
    }
    return true;
}

void RateLimiter::charge(const QString& key, int per_minute, int count) {
    if (per_minute <= 0 || key.isEmpty() || count <= 0) return;
    _charged += count;
    const qint64 now = _clock();
    sweep(now);
    auto it = _buckets.find(key);
    if (it == _buckets.end()) {
        it = _buckets.insert(key, Bucket{static_cast<double>(per_minute), now});
        _per_minute.insert(key, per_minute);
    }
    // The count stops at zero: with 3 left, a charge of 5 leaves 0, not a debt of 2 that would
    // take longer to come back.
    it->left = std::max(0.0, refilled(*it, per_minute, now) - count);
    it->at = now;
}

void RateLimiter::sweep(qint64 now) {
    if (now - _last_sweep < minute_ms) return;
    _last_sweep = now;
    for (auto it = _buckets.begin(); it != _buckets.end();) {
        const int per_minute = _per_minute.value(it.key());
        // A full bucket answers just as a missing one does, since a new one starts full, so
        // dropping it changes no result.
        if (refilled(*it, per_minute, now) >= per_minute) {
            _per_minute.remove(it.key());
            it = _buckets.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace vorta::server
