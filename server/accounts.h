#pragma once
// Accounts and sign-ins. One sign-in per user: a new login replaces the old token, and the
// caller ends the connections that still carry it.

#include "clock.h"
#include "outcome.h"
#include "password_hasher.h"
#include "records.h"
#include "store.h"

#include <QHash>
#include <unordered_map>

namespace vorta::server {

struct SignIn {
    QString token;
    QString user_id;
    QStringList ended_token_hashes; // sign-ins this one replaced
};

class Accounts {
public:
    Accounts(Store& store, PasswordHasher hasher, Clock clock);

    void load(const StoredState& state);

    Outcome<SignIn> sign_up(const QString& username, const QString& email, const QString& password);
    Outcome<SignIn> log_in(const QString& login, const QString& password);

    // The signed-in user of a bearer token; null when the token is unknown or ended.
    const User* user_of_token(const QString& token) const;
    const User* find(const QString& user_id) const;
    const User* find_by_name(const QString& username_or_email) const;
    QString token_hash_owner(const QString& token_hash) const {
        return _sessions.value(token_hash);
    }

    bool grant_admin(const QString& username);

private:
    Outcome<SignIn> start_session(const QString& user_id);
    // Makes `session` the user's only one in memory; returns the token hash it replaced.
    QString take_session(const Session& session);

    Store& _store;
    PasswordHasher _hasher;
    Clock _clock;
    std::unordered_map<QString, User> _users; // by id; pointers to users stay valid
    QHash<QString, QString> _by_username;     // case-folded username -> id
    QHash<QString, QString> _by_email;        // lower-case email -> id
    QHash<QString, QString> _sessions;        // token hash -> user id
    QHash<QString, QString> _session_of;      // user id -> token hash
};

} // namespace vorta::server
