#pragma once
// How often one account or one address may try the things that cost the server or bother
// others: logins (guessing a password), sign-ups (the password work), chat lines (every
// reader gets each) and new tables (a store write and a lobby push each). Each limit is a
// count per minute that may be spent at once and comes back evenly over the minute.

#include "server/common/clock.h"

#include <QHash>
#include <QString>
#include <functional>
#include <initializer_list>

namespace vorta::server {

struct RateLimits {
    // Per minute; 0 switches the limit off.
    int logins_per_account = 10;
    int logins_per_address = 60;
    int signups_per_address = 10;
    int chat_per_user = 30;
    int chat_per_address = 120;
    int tables_per_user = 10;
    int tables_per_address = 30;

    static RateLimits none() { return {0, 0, 0, 0, 0, 0, 0}; }
};

// Each call counts one try and says whether it may go ahead. `address` is the client's.
class RateLimiter {
public:
    RateLimiter(RateLimits limits, Clock clock) : _limits(limits), _clock(std::move(clock)) {}

    // Counted by the name or e-mail tried, known or not, so that the answer tells nothing.
    bool login(const QString& login, const QString& address);
    bool sign_up(const QString& address);
    bool chat(const QString& user_id, const QString& address);
    bool new_table(const QString& user_id, const QString& address);
    // A private table's code tried: guessing is held to the pace of guessing passwords.
    bool code_try(const QString& user_id, const QString& address);

    // In a cluster every process spends from its own budgets what the others let through
    // too, so that a limit holds for all of them together rather than once per process.
    // `listener` hears each budget that a try let through here spent from.
    using SpentListener = std::function<void(const QString& key, int per_minute)>;
    void set_spent_listener(SpentListener listener) { _spent = std::move(listener); }
    // Another process let `count` tries through on this budget; a budget spent out stays at
    // nothing until it comes back.
    void charge(const QString& key, int per_minute, int count);
    // The tries charged so far that others let through, on every budget.
    long charged() const { return _charged; }

private:
    struct Budget {
        QString key; // what is counted, e.g. "login-account:ali"
        int per_minute = 0;
    };
    // Spends one from every budget, or from none when any of them is used up.
    bool allow(std::initializer_list<Budget> budgets);

    struct Bucket {
        double left = 0;
        qint64 at = 0; // when `left` was last brought up to date
    };
    double refilled(const Bucket& b, int per_minute, qint64 now) const;
    // Full buckets tell nothing; they go now and then, so the table does not grow with every
    // address ever seen.
    void sweep(qint64 now);

    RateLimits _limits;
    Clock _clock;
    QHash<QString, Bucket> _buckets;
    QHash<QString, int> _per_minute; // of each bucket, for the sweep
    qint64 _last_sweep = 0;
    SpentListener _spent;
    long _charged = 0;
};

} // namespace vorta::server
