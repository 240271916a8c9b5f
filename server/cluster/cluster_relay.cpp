/*
 * Keeps several server processes in step over a Redis link. A change made here goes to this
 * process's own hub first and is then published as a JSON message naming its sender and kind;
 * received() drops the process's own messages and applies the others to the lobby, the accounts
 * and the hub. Who is online elsewhere is kept per process and refreshed by a regular beat, so the
 * people of a process that falls silent are dropped after a while. After a reconnect the rooms
 * held here are read anew, since messages may have been missed.
 */
#include "cluster_relay.h"

#include "server/common/ids.h"
#include "server/store/columns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vorta::server {

namespace {
// The messages' kinds and keys.
constexpr char kind_table[] = "table";
constexpr char kind_game[] = "game";
constexpr char kind_removed[] = "removed";
constexpr char kind_ended[] = "ended";
constexpr char kind_signed_out[] = "signed-out";
constexpr char kind_chat[] = "chat";
constexpr char kind_watchers[] = "watchers"; // how many watch a game at the sending process
constexpr char kind_handover[] = "handover";
constexpr char kind_spent[] = "spent";
constexpr char kind_seat[] = "seat"; // a seat's mark, for the game's owner to make
const QString key_user = QStringLiteral("user");
const QString key_away = QStringLiteral("away");
// The tries let through are published this long after the first of a batch: a crowd of
// logins costs a message per batch, and another process hears of them within it.
constexpr int spent_batch_ms = 20;
// An array of triples: limiter key, budget per minute, number of tries.
const QString key_spent = QStringLiteral("spent");
constexpr char kind_presence[] = "presence"; // users that came or went, or the whole list
const QString key_came = QStringLiteral("came");
const QString key_went = QStringLiteral("went");
// When true, the users under "came" are the sender's full list and replace what was known of it;
// otherwise they are additions to it.
const QString key_whole = QStringLiteral("whole");
const QString key_from = QStringLiteral("from");
const QString key_kind = QStringLiteral("kind");
const QString key_id = QStringLiteral("id");
const QString key_game = QStringLiteral("game");
const QString key_started = QStringLiteral("started");
const QString key_moves = QStringLiteral("moves");
const QString key_tokens = QStringLiteral("tokens");
const QString key_frame = QStringLiteral("frame");
const QString key_stored = QStringLiteral("stored");

// The table or game as stored, in the message that tells of its change, so that the others
// need not read it back from the store. The nested parts keep their stored forms.
QJsonObject stored_form(const Table& t) {
    return {{"name", t.name},
            {"status", t.status},
            {"rules", QJsonDocument::fromJson(columns::rules_text(t.rules)).object()},
            {"capacity", t.capacity},
            {"seats", QJsonDocument::fromJson(columns::seats_text(t.seats)).array()},
            {"creator", t.creator_id},
            {"game", t.current_game},
            {"created", t.created_at},
            {"code", t.code},
            {"version", t.version}};
}
// Reads back what stored_form() wrote, so the key names of the two must match. The id is not part
// of the stored form and comes from the message. A missing key gives an empty text or 0 instead of
// an error.
Table table_of(const QString& id, const QJsonObject& o) {
    Table t;
    t.id = id;
    t.name = o.value("name").toString();
    t.status = o.value("status").toString();
    t.rules = columns::rules_from_json(o.value("rules").toObject());
    t.capacity = o.value("capacity").toInt();
    t.seats = columns::seats_from_json(o.value("seats").toArray());
    t.creator_id = o.value("creator").toString();
    t.current_game = o.value("game").toString();
    t.created_at = o.value("created").toString();
    t.code = o.value("code").toString();
    t.version = o.value("version").toInteger();
    return t;
}
// The engine state is bytes and JSON holds text, so it travels as UTF-8 text and game_of() turns
// it back.
QJsonObject stored_form(const GameRecord& g) {
    return {{"table", g.table_id},
            {"status", g.status},
            {"engine", QString::fromUtf8(g.engine)},
            {"created", g.created_at},
            {"updated", g.updated_at},
            {"version", g.version}};
}
GameRecord game_of(const QString& id, const QJsonObject& o) {
    // The log, the set dealt and the summary go with the owner's write only.
    GameRecord g;
    g.id = id;
    g.table_id = o.value("table").toString();
    g.status = o.value("status").toString();
    g.engine = o.value("engine").toString().toUtf8();
    g.created_at = o.value("created").toString();
    g.updated_at = o.value("updated").toString();
    g.version = o.value("version").toInteger();
    return g;
}
const QString key_count = QStringLiteral("count");
} // namespace

ClusterRelay::ClusterRelay(RealtimeHub& hub, Accounts& accounts, Lobby& lobby, GameService& games,
                           RedisLink& link, PresenceBeat beat, QObject* parent)
    : QObject(parent), _hub(hub), _accounts(accounts), _lobby(lobby), _games(games), _link(link),
      _node(ids::new_token().left(16)), _beat(beat) {
    // Must run before a process is heard of, because the times in _remote are read from this
    // timer. It counts time passed, so they mean nothing outside this process.
    _since_start.start();
    connect(&_link, &RedisLink::received, this, &ClusterRelay::received);
    connect(&_link, &RedisLink::connected, this, [this] {
        // A first connection with no rooms held has nobody to bring up to date. A later one, or a
        // first one that finds rooms already held, may have missed changes.
        if (_was_connected || !_hub.rooms_held().isEmpty()) resend_rooms();
        _was_connected = true;
        // What the others missed of this process's people meanwhile.
        publish_presence_list();
    });
    // One user's coming or going is sent at once and does not wait for the next beat. The message
    // carries one of the two keys, with a list of one.
    _hub.set_presence_relay([this](const QString& user_id, bool online) {
        publish(kind_presence, {{online ? key_came : key_went, QJsonArray{user_id}}});
    });
    // The full list goes out even when it is empty or unchanged, because its arrival is what keeps
    // this process from expiring at the others.
    connect(&_beat_timer, &QTimer::timeout, this, [this] {
        publish_presence_list();
        expire_presence();
    });
    _beat_timer.start(_beat.beat_ms);
    _hub.set_seat_relay([this](const QString& game_id, const QString& user_id, bool away) {
        publish(kind_seat, {{key_id, game_id}, {key_user, user_id}, {key_away, away}});
    });
    _hub.set_chat_relay([this](const QString& game_id, const QByteArray& frame) {
        publish(kind_chat, {{key_id, game_id}, {key_frame, QString::fromUtf8(frame)}});
    });
    _hub.set_watch_relay([this](const QString& game_id, int count) {
        publish(kind_watchers, {{key_id, game_id}, {key_count, count}});
    });
}

// Takes the message by value in order to add the sender and the kind. Without the sender,
// received() could not tell this process's own messages from the rest.
void ClusterRelay::publish(const char* kind, QJsonObject message) {
    message.insert(key_from, _node);
    message.insert(key_kind, QLatin1String(kind));
    _link.publish(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Tells the other processes of the tries this limiter let through, so that a budget is used up
// across all of them. Three tries on one key with a budget of 10 within a batch go out as one
// entry: key, 10, 3.
void ClusterRelay::share_limits(RateLimiter& limiter) {
    _limiter = &limiter;
    _spent_timer.setSingleShot(true);
    connect(&_spent_timer, &QTimer::timeout, this, [this] {
        QJsonArray spent;
        for (auto it = _spent.cbegin(); it != _spent.cend(); ++it)
            spent.append(QJsonArray{it.key(), it.value().first, it.value().second});
        _spent.clear();
        if (!spent.isEmpty()) publish(kind_spent, {{key_spent, spent}});
    });
    limiter.set_spent_listener([this](const QString& key, int per_minute) {
        // A key not seen in this batch starts at 0 tries. The budget is overwritten, so the latest
        // one is sent, while the tries add up.
        auto& [budget, tries] = _spent[key];
        budget = per_minute;
        ++tries;
        // A running timer is left alone. Restarting it with each try would let a steady stream put
        // the message off without end.
        if (!_spent_timer.isActive()) _spent_timer.start(spent_batch_ms);
    });
}

ClusterRelay::~ClusterRelay() {
    // The hub and the limiter outlive the relay; the connections the hub ends meanwhile tell
    // nobody.
    _hub.set_presence_relay({});
    _hub.set_chat_relay({});
    _hub.set_watch_relay({});
    _hub.set_seat_relay({});
    // The limiter is null unless share_limits() was called.
    if (_limiter) _limiter->set_spent_listener({});
}

void ClusterRelay::publish_presence_list() {
    publish(kind_presence,
            {{key_came, QJsonArray::fromStringList(_hub.online_here())}, {key_whole, true}});
}

// Notes that the process is alive and, given a whole list, tells the hub just the differences. If
// A and B were known and B and C arrive, A went, C came and B is left alone. With `whole` false
// the list is not looked at; received() applies such changes itself.
void ClusterRelay::heard_presence(const QString& node, const QStringList& users, bool whole) {
    Remote& r = _remote[node];
    // Short messages count as a sign of life too, so the time is set before the early return.
    r.heard_at = _since_start.elapsed();
    if (!whole) return;
    // The list stands in for what was heard of the process before.
    const QSet<QString> now(users.begin(), users.end());
    for (const QString& gone : r.users - now)
        _hub.remote_went(gone);
    for (const QString& came : now - r.users) {
        _accounts.find_or_read(came);
        _hub.remote_came(came);
    }
    // Replaced last, because both loops above compare with the old set.
    r.users = now;
}

void ClusterRelay::expire_presence() {
    // Widened before multiplying so the product cannot overflow an int. With a beat of 1000 ms and
    // 3 beats to expire, a process last heard 3000 ms ago stays and one at 3001 ms goes.
    const qint64 oldest = _since_start.elapsed() - qint64{_beat.beat_ms} * _beat.beats_to_expire;
    for (auto it = _remote.begin(); it != _remote.end();) {
        if (it->heard_at >= oldest) {
            ++it;
            continue;
        }
        for (const QString& user : std::as_const(it->users))
            _hub.remote_went(user);
        // erase() gives the next entry, so the loop steps forward by itself only where an entry is
        // kept.
        it = _remote.erase(it);
    }
}

// Carries no data: the kind alone makes each receiving process call its handover listener, if one
// is set.
void ClusterRelay::publish_handover() {
    publish(kind_handover, {});
}

void ClusterRelay::table_changed(const Table& table) {
    _hub.table_changed(table);
    publish(kind_table, {{key_id, table.id}, {key_stored, stored_form(table)}});
}

void ClusterRelay::game_changed(const GameRecord& game, bool just_started) {
    // The moves are taken once and serve both the hub here and the message.
    std::vector<QByteArray> moves = _games.take_moves(game.id);
    QJsonArray published;
    for (const QByteArray& m : moves)
        published.append(QString::fromUtf8(m));
    // Has to come after the loop above, since the moves are given away here and can no longer be
    // read.
    _hub.deliver_game(game, just_started, std::move(moves));
    publish(kind_game, {{key_id, game.id},
                        {key_started, just_started},
                        {key_moves, published},
                        {key_stored, stored_form(game)}});
}

// The game's id goes along because the receiving hub is told of both, as the one here is.
void ClusterRelay::table_removed(const QString& table_id, const QString& game_id) {
    _hub.table_removed(table_id, game_id);
    publish(kind_removed, {{key_id, table_id}, {key_game, game_id}});
}

void ClusterRelay::sign_ins_ended(const QStringList& token_hashes) {
    _hub.sign_ins_ended(token_hashes);
    publish(kind_ended, {{key_tokens, QJsonArray::fromStringList(token_hashes)}});
}

void ClusterRelay::signed_out(const QString& token_hash) {
    _hub.signed_out(token_hash);
    // A list of one, so that received() can read both kinds of ended sign-in with the same loop.
    publish(kind_signed_out, {{key_tokens, QJsonArray{token_hash}}});
}

// Applies a message from another process. A text that is not a JSON object yields an empty one,
// matches no kind and changes nothing. The branches call the hub directly and not table_changed()
// and its like here, which would publish the change again.
void ClusterRelay::received(const QByteArray& text) {
    const QJsonObject m = QJsonDocument::fromJson(text).object();
    // This process's hub was already served when the change was made; going on would deliver it
    // twice.
    if (m.value(key_from).toString() == _node) return;
    const QString kind = m.value(key_kind).toString();
    const QString id = m.value(key_id).toString();
    // Counted in advance and taken back in the last branch, so messages of an unknown kind leave
    // the count as it was.
    ++_heard;
    const QJsonObject stored = m.value(key_stored).toObject();
    if (kind == QLatin1String(kind_table)) {
        // A message without the stored form still works: the table is then refreshed by its id
        // alone. With no table as the outcome, the lobby is updated instead.
        const Table* table = stored.isEmpty() ? _lobby.refresh_table(id)
                                              : _lobby.refresh_table(table_of(id, stored));
        if (table)
            _hub.table_changed(*table);
        else
            _hub.deliver_lobby_update();
    } else if (kind == QLatin1String(kind_game)) {
        // The moves to deliver come from the message, since they were made in the process that
        // sent it.
        std::vector<QByteArray> moves;
        for (const QJsonValue& v : m.value(key_moves).toArray())
            moves.push_back(v.toString().toUtf8());
        // A game ends here as elsewhere: its moves are not kept for the hub to take.
        (void)_games.take_moves(id);
        const GameRecord* game =
            stored.isEmpty() ? _lobby.refresh_game(id) : _lobby.refresh_game(game_of(id, stored));
        if (game) _hub.deliver_game(*game, m.value(key_started).toBool(), std::move(moves));
    } else if (kind == QLatin1String(kind_removed)) {
        _lobby.refresh_table(id);
        _games.forget_table(id);
        _hub.table_removed(id, m.value(key_game).toString());
    } else if (kind == QLatin1String(kind_ended) || kind == QLatin1String(kind_signed_out)) {
        QStringList tokens;
        for (const QJsonValue& v : m.value(key_tokens).toArray())
            tokens.append(v.toString());
        // The sockets first: the hub finds them by the sign-ins they came with.
        if (kind == QLatin1String(kind_ended))
            _hub.sign_ins_ended(tokens);
        else
            for (const QString& t : tokens)
                _hub.signed_out(t);
        _accounts.forget_sign_ins(tokens);
    } else if (kind == QLatin1String(kind_watchers)) {
        // The count is passed with its sender, so counts from different processes can be told
        // apart.
        _hub.remote_watchers(m.value(key_from).toString(), id, m.value(key_count).toInt());
    } else if (kind == QLatin1String(kind_chat)) {
        _hub.deliver_chat(id, m.value(key_frame).toString().toUtf8());
    } else if (kind == QLatin1String(kind_handover)) {
        if (_handover_listener) _handover_listener();
    } else if (kind == QLatin1String(kind_presence)) {
        const QString node = m.value(key_from).toString();
        QStringList came;
        for (const QJsonValue& v : m.value(key_came).toArray())
            came.append(v.toString());
        if (m.value(key_whole).toBool()) {
            heard_presence(node, came, true);
        } else {
            // Sets the time heard and makes the entry if the process is new; the changes are
            // applied below.
            heard_presence(node, {}, false);
            Remote& r = _remote[node];
            // A user already listed is skipped, and below a departure counts only if the user was
            // listed. A change that a whole list already brought is thus not told to the hub a
            // second time.
            for (const QString& user : std::as_const(came))
                if (!r.users.contains(user)) {
                    r.users.insert(user);
                    _accounts.find_or_read(user);
                    _hub.remote_came(user);
                }
            for (const QJsonValue& v : m.value(key_went).toArray())
                if (r.users.remove(v.toString())) _hub.remote_went(v.toString());
        }
    } else if (kind == QLatin1String(kind_seat)) {
        _hub.mark_seat(id, m.value(key_user).toString(), m.value(key_away).toBool(), false);
    } else if (kind == QLatin1String(kind_spent)) {
        if (_limiter)
            for (const QJsonValue& v : m.value(key_spent).toArray()) {
                const QJsonArray s = v.toArray();
                // Key, budget and tries, in the order share_limits() packed them.
                _limiter->charge(s.at(0).toString(), s.at(1).toInt(), s.at(2).toInt());
            }
    } else {
        --_heard;
    }
}

// Refreshes what the rooms held here show and delivers it again. Games go out as not just started
// and without moves, because this brings the present state and not the steps that led to it.
void ClusterRelay::resend_rooms() {
    bool lobby = false;
    for (const QString& room : _hub.rooms_held()) {
        if (room.startsWith(u"table:")) {
            // 6 is the length of "table:", so "table:42" gives "42"; "game:" below is 5 long. A
            // table that is no longer found is passed over.
            if (const Table* table = _lobby.refresh_table(room.mid(6))) _hub.table_changed(*table);
        } else if (room.startsWith(u"game:")) {
            const QString id = room.mid(5);
            (void)_games.take_moves(id);
            if (const GameRecord* game = _lobby.refresh_game(id))
                _hub.deliver_game(*game, false, {});
        } else {
            // A room with neither prefix is taken as the lobby. It is only noted here, so one
            // update goes out at the end however many such rooms there are.
            lobby = true;
        }
    }
    if (lobby) _hub.deliver_lobby_update();
}

} // namespace vorta::server
