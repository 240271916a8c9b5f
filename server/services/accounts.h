#pragma once
// Accounts and sign-ins. One sign-in per user: a new login replaces the old token, and the
// caller ends the connections that still carry it.

#include "password_hasher.h"
#include "server/common/clock.h"
#include "server/common/outcome.h"
#include "server/common/work_pool.h"
#include "server/store/records.h"
#include "server/store/store.h"

#include <QHash>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace vorta::server {

struct SignIn {
    QString token;
    QString user_id;
    QStringList ended_token_hashes; // sign-ins this one replaced
};

using SignInDone = std::function<void(Outcome<SignIn>)>;

// How much password work may wait: beyond it a sign-in is refused at once rather than kept
// waiting behind a crowd.
// A sign-in that nobody has used for this long ends: a token left on a lost device or in an
// old file stops opening the account.
inline constexpr qint64 default_session_idle_ms = 30LL * 24 * 60 * 60 * 1000;

struct HashQueueLimits {
    int waiting = 64;
    // Threads that hash passwords; 0 takes as many as the machine has cores less the event
    // loop's, up to `max_auto_workers`.
    int workers = 0;
    // argon2id maps and unmaps its memory at every hash; more of them at once than this hold
    // up the event loop on the process's memory map lock, for no more sign-ins a second.
    static constexpr int max_auto_workers = 4;
    int worker_count() const;
};

class Accounts {
public:
    Accounts(Store& store, PasswordHasher hasher, Clock clock, HashQueueLimits queue = {});
    Accounts(Store& store, std::shared_ptr<const PasswordHasher> hasher, Clock clock,
             HashQueueLimits queue = {});

    void load(const StoredState& state);
    // Sign-ins whose password work is queued or running.
    int password_work_pending() const { return _running + static_cast<int>(_waiting.size()); }

    Outcome<SignIn> sign_up(const QString& username, const QString& email, const QString& password);
    Outcome<SignIn> log_in(const QString& login, const QString& password);
    // The same with the password work on a worker thread, so that the event loop goes on
    // meanwhile. `done` runs later on the thread that made these accounts, or never when they
    // are destroyed first. Whatever the store decides is decided there, in arrival order of
    // the finished hashes: of two sign-ups of one name in flight, the second is refused.
    // Beyond the queue's limit `done` hears 503 at once. Work whose `wanted` says no by the
    // time a worker is free is dropped, and `done` never runs.
    void sign_up_later(const QString& username, const QString& email, const QString& password,
                       SignInDone done, std::function<bool()> wanted = {});
    void log_in_later(const QString& login, const QString& password, SignInDone done,
                      std::function<bool()> wanted = {});

    // The signed-in user of a bearer token; null when the token is unknown, ended or has not
    // been used for longer than the idle limit (then it ends now). Each use counts as the
    // sign-in's last; the store hears of it at most once an hour.
    const User* user_of_token(const QString& token);
    // Ends the sign-in of `token`; the token hash it had, empty when there was none.
    Outcome<QString> log_out(const QString& token);
    void set_session_idle_ms(qint64 idle_ms) { _session_idle_ms = idle_ms; }
    // A process of a cluster: sign-ins and users made at another process are read from the
    // store when first met (a token this process does not know, a user a table names).
    void set_read_through(bool on) { _read_through = on; }
    // The user, read from the store when this process does not know it and reads through.
    const User* find_or_read(const QString& user_id);
    // Another process of a cluster ended these sign-ins in the store: the working copy lets
    // them go too, so that their tokens no longer open anything here.
    void forget_sign_ins(const QStringList& token_hashes) {
        for (const QString& hash : token_hashes)
            forget_session(hash);
    }
    const User* find(const QString& user_id) const;
    const User* find_by_name(const QString& username_or_email) const;
    QString token_hash_owner(const QString& token_hash) const {
        return _sessions.value(token_hash).user_id;
    }

    bool grant_admin(const QString& username);

private:
    std::optional<Refusal> sign_up_refusal(const QString& username, const QString& email,
                                           const QString& password) const;
    std::optional<Refusal> name_taken(const QString& username, const QString& email) const;
    Outcome<SignIn> finish_sign_up(const QString& username, const QString& email,
                                   const QString& password_hash);
    using Work = WorkPool::Work;
    // `work` runs on the pool; the function it returns runs back on this object's thread.
    void on_worker(Work work, std::function<bool()> wanted, const SignInDone& done);
    void start_waiting_work();
    Outcome<SignIn> start_session(const QString& user_id);
    // Makes `session` the user's only one in memory; returns the token hash it replaced.
    QString take_session(const Session& session);

    Store& _store;
    std::shared_ptr<const PasswordHasher> _hasher;
    Clock _clock;
    std::unordered_map<QString, User> _users; // by id; pointers to users stay valid
    QHash<QString, QString> _by_username;     // case-folded username -> id
    QHash<QString, QString> _by_look;         // look_of(username) -> id, for look-alikes
    QHash<QString, QString> _by_email;        // lower-case email -> id
    struct SessionUse {
        QString user_id;
        qint64 last_used_ms = 0;
        qint64 stored_use_ms = 0; // the last use the store has
    };
    bool _read_through = false;
    void remember_user(const User& u);
    // A sign-in made at another process, taken in from the store; false when there is none.
    bool take_in_stored_session(const QString& token_hash);
    QHash<QString, SessionUse> _sessions; // token hash -> its user and last use
    QHash<QString, QString> _session_of;  // user id -> token hash
    qint64 _session_idle_ms = default_session_idle_ms;
    // Forgets a sign-in in memory and in the store.
    void end_session(const QString& token_hash);
    void forget_session(const QString& token_hash);
    // A login of an unknown name verifies against this, so that it takes as long as a wrong
    // password for a known one.
    QString _stand_in_hash;
    struct Pending {
        Work work;
        std::function<bool()> wanted;
    };
    HashQueueLimits _queue;
    std::deque<Pending> _waiting;
    int _running = 0;
    // Last, so that it goes first: its workers finish before anything they use goes.
    WorkPool _pool;
};

} // namespace vorta::server
