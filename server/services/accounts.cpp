#include "accounts.h"

#include "server/common/ids.h"
#include "server/common/texts.h"

#include <QDateTime>
#include <QThread>
#include <algorithm>

namespace vorta::server {

namespace {

// The letters of the Turkish and the English alphabet, the digits and three marks: a name
// of them cannot take the look of another with letters from other scripts (a Cyrillic "а"
// in "аdmin").
bool valid_username(const QString& name) {
    if (name.size() < 3 || name.size() > 24) return false;
    static const QString turkish = QStringLiteral("çÇğĞıİöÖşŞüÜ");
    for (QChar c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c == u'-';
        if (!plain && !turkish.contains(c)) return false;
    }
    return true;
}

// What a name looks like, case aside: the dotless and the dotted i read as one letter, so
// that "admın" and "ADMIN" count as the same name.
QString look_of(const QString& name) {
    QString out = name.toCaseFolded();
    for (QChar& c : out)
        if (c == u'ı' || c == u'İ' || c == u'I') c = u'i';
    return out;
}

qint64 ms_of(const QString& iso) {
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// The store hears of a sign-in's use at most this often.
constexpr qint64 session_touch_ms = 60LL * 60 * 1000;

bool valid_email(const QString& email) {
    if (email.size() > 254 || email.size() < 3) return false;
    const qsizetype at = email.indexOf(u'@');
    if (at <= 0 || at != email.lastIndexOf(u'@') || at == email.size() - 1) return false;
    for (QChar c : email)
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    return email.indexOf(u'.', at) > at + 1 && !email.endsWith(u'.');
}

bool valid_password(const QString& password) {
    return password.size() >= 6 && password.toUtf8().size() <= 128;
}

} // namespace

int HashQueueLimits::worker_count() const {
    if (workers > 0) return workers;
    // One core stays free for the event loop.
    return std::clamp(QThread::idealThreadCount() - 1, 1, max_auto_workers);
}

Accounts::Accounts(Store& store, PasswordHasher hasher, Clock clock, HashQueueLimits queue)
    : Accounts(store, std::make_shared<const PasswordHasher>(hasher), std::move(clock), queue) {}

Accounts::Accounts(Store& store, std::shared_ptr<const PasswordHasher> hasher, Clock clock,
                   HashQueueLimits queue)
    : _store(store), _hasher(std::move(hasher)), _clock(std::move(clock)), _queue(queue),
      // argon2id takes some 20 ms and 19 MiB a go.
      _pool(queue.worker_count()) {
    _stand_in_hash = _hasher->hash(ids::new_token());
}

void Accounts::remember_user(const User& u) {
    _users.emplace(u.id, u);
    _by_username.insert(u.username.toCaseFolded(), u.id);
    _by_look.insert(look_of(u.username), u.id);
    _by_email.insert(u.email, u.id);
}

const User* Accounts::find_or_read(const QString& user_id) {
    if (const User* known = find(user_id)) return known;
    if (!_read_through || user_id.isEmpty()) return nullptr;
    const std::optional<User> stored = _store.find_user(user_id);
    if (!stored) return nullptr;
    remember_user(*stored);
    return find(user_id);
}

bool Accounts::take_in_stored_session(const QString& token_hash) {
    const std::optional<Session> s = _store.find_session(token_hash);
    if (!s || !find_or_read(s->user_id)) return false;
    // One sign-in per user: one this process knew is over.
    forget_session(_session_of.value(s->user_id));
    const qint64 used = ms_of(s->last_used_at.isEmpty() ? s->created_at : s->last_used_at);
    _sessions.insert(token_hash, SessionUse{s->user_id, used, used});
    _session_of.insert(s->user_id, token_hash);
    return true;
}

void Accounts::load(const StoredState& state) {
    for (const User& u : state.users)
        remember_user(u);
    const qint64 now = _clock();
    for (const Session& s : state.sessions) {
        const qint64 used = ms_of(s.last_used_at.isEmpty() ? s.created_at : s.last_used_at);
        if (now - used > _session_idle_ms) {
            _store.delete_session(s.token_hash); // unstored, the next start tries again
            continue;
        }
        _sessions.insert(s.token_hash, SessionUse{s.user_id, used, used});
        _session_of.insert(s.user_id, s.token_hash);
    }
}

std::optional<Refusal> Accounts::sign_up_refusal(const QString& username, const QString& email,
                                                 const QString& password) const {
    if (!valid_username(username)) return refuse(400, texts::bad_username);
    if (!valid_email(email)) return refuse(400, texts::bad_email);
    if (!valid_password(password)) return refuse(400, texts::bad_password);
    return name_taken(username, email);
}

std::optional<Refusal> Accounts::name_taken(const QString& username, const QString& email) const {
    // A user name may not look like somebody's e-mail and the other way round, since login
    // takes either.
    if (_by_username.contains(username.toCaseFolded()) || _by_look.contains(look_of(username)) ||
        _by_email.contains(username.toLower()))
        return refuse(409, texts::username_taken);
    if (_by_email.contains(email) || _by_username.contains(email.toCaseFolded()))
        return refuse(409, texts::email_taken);
    return std::nullopt;
}

Outcome<SignIn> Accounts::sign_up(const QString& username, const QString& email_in,
                                  const QString& password) {
    const QString email = email_in.toLower();
    if (auto refusal = sign_up_refusal(username, email, password)) return *refusal;
    return finish_sign_up(username, email, _hasher->hash(password));
}

void Accounts::sign_up_later(const QString& username, const QString& email_in,
                             const QString& password, SignInDone done,
                             std::function<bool()> wanted) {
    const QString email = email_in.toLower();
    if (auto refusal = sign_up_refusal(username, email, password)) return done(*refusal);
    on_worker(
        [this, hasher = _hasher, username, email, password, done] {
            const QString hash = hasher->hash(password);
            return std::function<void()>([this, username, email, hash, done] {
                done(finish_sign_up(username, email, hash));
            });
        },
        std::move(wanted), done);
}

Outcome<SignIn> Accounts::finish_sign_up(const QString& username, const QString& email,
                                         const QString& password_hash) {
    // Asked again: another sign-up of the same name may have finished while this one hashed.
    if (auto refusal = name_taken(username, email)) return *refusal;
    User user;
    const qint64 now = _clock();
    user.id = ids::new_object_id(now / 1000);
    user.username = username;
    user.email = email;
    user.password_hash = password_hash;
    user.created_at = iso_of(now);
    // The account and its first sign-in are stored together: a sign-up that fails leaves no
    // account behind whose name a second try would find taken.
    SignIn sign_in{ids::new_token(), user.id, {}};
    const Session session{ids::hash_token(sign_in.token), user.id, user.created_at,
                          user.created_at};
    const bool stored = !user.password_hash.isEmpty() && _store.transaction([&] {
        return _store.insert_user(user) && _store.replace_sessions(session);
    });
    if (!stored) return refuse(500, texts::store_failed);
    _users.emplace(user.id, user);
    _by_username.insert(username.toCaseFolded(), user.id);
    _by_look.insert(look_of(username), user.id);
    _by_email.insert(email, user.id);
    take_session(session);
    return sign_in;
}

Outcome<SignIn> Accounts::log_in(const QString& login, const QString& password) {
    const User* user = find_by_name(login);
    const bool verified = _hasher->verify(user ? user->password_hash : _stand_in_hash, password);
    if (!user || !verified) return refuse(401, texts::login_failed);
    return start_session(user->id);
}

void Accounts::log_in_later(const QString& login, const QString& password, SignInDone done,
                            std::function<bool()> wanted) {
    // An unknown name goes the same way as a known one, so that neither the answer nor its
    // time tells whether the name exists.
    const User* user = find_by_name(login);
    const QString id = user ? user->id : QString();
    const QString hash = user ? user->password_hash : _stand_in_hash;
    on_worker(
        [this, hasher = _hasher, id, hash, password, done] {
            const bool verified = hasher->verify(hash, password);
            return std::function<void()>([this, id, verified, done] {
                if (!verified || id.isEmpty() || !find(id))
                    return done(refuse(401, texts::login_failed));
                done(start_session(id));
            });
        },
        std::move(wanted), done);
}

void Accounts::on_worker(Work work, std::function<bool()> wanted, const SignInDone& done) {
    // Work for a client that has gone holds its place for nobody: a flood of requests whose
    // connections closed would otherwise keep the queue full and every honest sign-in out.
    if (static_cast<int>(_waiting.size()) >= _queue.waiting)
        std::erase_if(_waiting, [](const Pending& p) { return p.wanted && !p.wanted(); });
    if (static_cast<int>(_waiting.size()) >= _queue.waiting)
        return done(refuse(503, texts::server_busy));
    _waiting.push_back({std::move(work), std::move(wanted)});
    start_waiting_work();
}

void Accounts::start_waiting_work() {
    while (_running < _pool.threads() && !_waiting.empty()) {
        Pending next = std::move(_waiting.front());
        _waiting.pop_front();
        if (next.wanted && !next.wanted()) continue; // nobody waits for the answer any more
        ++_running;
        _pool.start([this, work = std::move(next.work)] {
            return std::function<void()>([this, then = work()] {
                --_running;
                then();
                start_waiting_work();
            });
        });
    }
}

Outcome<SignIn> Accounts::start_session(const QString& user_id) {
    SignIn sign_in;
    sign_in.user_id = user_id;
    sign_in.token = ids::new_token();
    const QString now = iso_of(_clock());
    const Session session{ids::hash_token(sign_in.token), user_id, now, now};
    if (!_store.replace_sessions(session)) return refuse(500, texts::store_failed);
    const QString old = take_session(session);
    if (!old.isEmpty()) sign_in.ended_token_hashes.append(old);
    return sign_in;
}

QString Accounts::take_session(const Session& session) {
    const QString old = _session_of.value(session.user_id);
    if (!old.isEmpty()) _sessions.remove(old);
    const qint64 now = _clock();
    _sessions.insert(session.token_hash, SessionUse{session.user_id, now, now});
    _session_of.insert(session.user_id, session.token_hash);
    return old;
}

const User* Accounts::user_of_token(const QString& token) {
    if (token.isEmpty() || token.size() > 128) return nullptr;
    const QString hash = ids::hash_token(token);
    auto it = _sessions.find(hash);
    if (it == _sessions.end()) {
        if (!_read_through || !take_in_stored_session(hash)) return nullptr;
        it = _sessions.find(hash);
    }
    const qint64 now = _clock();
    if (now - it->last_used_ms > _session_idle_ms) {
        end_session(hash);
        return nullptr;
    }
    it->last_used_ms = now;
    // A failed note only means the store's idea of the last use is older than it is.
    if (now - it->stored_use_ms > session_touch_ms && _store.touch_session(hash, iso_of(now)))
        it->stored_use_ms = now;
    return find(it->user_id);
}

void Accounts::end_session(const QString& token_hash) {
    forget_session(token_hash);
    _store.delete_session(token_hash); // unstored, the idle limit ends it at the next start
}

void Accounts::forget_session(const QString& token_hash) {
    const auto it = _sessions.find(token_hash);
    if (it == _sessions.end()) return;
    _session_of.remove(it->user_id);
    _sessions.erase(it);
}

Outcome<QString> Accounts::log_out(const QString& token) {
    if (!user_of_token(token)) return refuse(401, texts::session_invalid);
    const QString hash = ids::hash_token(token);
    if (!_store.delete_session(hash)) return refuse(500, texts::store_failed);
    forget_session(hash);
    return hash;
}

const User* Accounts::find(const QString& user_id) const {
    const auto it = _users.find(user_id);
    return it == _users.end() ? nullptr : &it->second;
}

const User* Accounts::find_by_name(const QString& login) const {
    QString id = _by_username.value(login.toCaseFolded());
    if (id.isEmpty()) id = _by_email.value(login.toLower());
    return id.isEmpty() ? nullptr : find(id);
}

bool Accounts::grant_admin(const QString& username) {
    const User* user = find_by_name(username);
    if (!user || !_store.set_admin(user->id, true)) return false;
    _users.at(user->id).is_admin = true;
    return true;
}

} // namespace vorta::server
