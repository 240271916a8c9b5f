#include "realtime_hub.h"

#include "protocol/names.h"
#include "server/common/ids.h"
#include "server/common/stage_trace.h"
#include "server/common/texts.h"
#include "server/documents/documents.h"
#include "server/wire/wire_codec.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <algorithm>

namespace vorta::server {

namespace event = protocol::event;
namespace event_key = protocol::event_key;

namespace {
const QString lobby_room = QStringLiteral("lobby");
QString table_room(const QString& id) {
    return QStringLiteral("table:") + id;
}
QString game_room(const QString& id) {
    return QStringLiteral("game:") + id;
}
// The watchers of a game: its state reaches them, its chat does not.
QString watch_room(const QString& id) {
    return QStringLiteral("watch:") + id;
}
QString game_of_watch_room(const QString& room) {
    return room.startsWith(u"watch:") ? room.mid(6) : QString();
}
QString text_of(const char* t) {
    return QString::fromUtf8(t);
}
// The lobby's "something changed, ask again": the same few bytes at every change.
const OutFrame& lobby_update_frame() {
    static const OutFrame frame =
        OutFrame::from_utf8(wire::event_frame_utf8(event::lobby_update, QByteArrayLiteral("{}")));
    return frame;
}
} // namespace

struct RealtimeHub::PresenceFrames {
    QHash<const PresenceView*, OutFrame> full;
    QHash<std::pair<const PresenceView*, const PresenceView*>, OutFrame> change;
    // The views let go of meanwhile, kept until the push is over, so that no address in the
    // keys above is taken by a view made later.
    std::vector<PresenceViewPtr> let_go;
    bool counts_left = false; // a member's changed count was left for later
};

struct RealtimeHub::PresencePass {
    std::vector<ChannelSocket*> members; // the lobby's as the push began
    std::size_t next = 0;
    bool counts = false;
    PresenceFrames frames;
    bool again = false; // the board changed meanwhile: another push follows this one
};

struct RealtimeHub::Connection {
    ChannelSocket* socket = nullptr;
    QString sid;
    QString user_id; // empty when the token was missing, unknown or has ended
    QString token_hash;
    bool token_given = false; // the program came with a token, valid or not
    QString address;          // the client's, for the chat limit per address
    bool ns_connected = false;
    PresenceViewPtr presence_heard; // the presence view this member holds; none at first
    bool presence_changes = false;  // it takes presence as changes to what it holds
    QStringList rooms;
    // Its times on the hub's clock, in ms; 0 for none. One queue holds every connection under
    // the first of them: a timer object per connection and per purpose cost more memory than
    // the rest of an idle connection.
    qint64 ping_at = 0; // the next heartbeat
    qint64 pong_by = 0; // the answer to the last heartbeat is due
    qint64 join_by = 0; // the namespace is to be joined with a valid sign-in
    qint64 filed = 0;   // the time it waits under in the queue
};

RealtimeHub::RealtimeHub(Accounts& accounts, Lobby& lobby, GameService& games, HubConfig config,
                         QObject* parent)
    : QObject(parent), _accounts(accounts), _lobby(lobby), _games(games), _config(config),
      _presence(accounts, lobby,
                PresenceTiming{_config.presence_delay_ms, _config.presence_interval_ms,
                               _config.presence_view_limit}) {
    connect(&_presence, &PresenceBoard::push_due, this, &RealtimeHub::push_presence);
    _clock.start();
    _due_timer.setSingleShot(true);
    connect(&_due_timer, &QTimer::timeout, this, &RealtimeHub::run_due);
    _lobby_update_sent_at = -_config.lobby_update_interval_ms;
    _lobby_update_timer.setSingleShot(true);
    connect(&_lobby_update_timer, &QTimer::timeout, this, [this] {
        _lobby_update_sent_at = _clock.elapsed();
        send_to_room(lobby_room, lobby_update_frame());
    });
    _counts_sent_at = -_config.presence_count_interval_ms;
    _counts_timer.setSingleShot(true);
    connect(&_counts_timer, &QTimer::timeout, this, &RealtimeHub::push_presence);
    _pass_timer.setSingleShot(true);
    connect(&_pass_timer, &QTimer::timeout, this, &RealtimeHub::run_presence_pass);
}

// The fronts own the sockets and end them before the hub goes.
RealtimeHub::~RealtimeHub() = default;

void RealtimeHub::accept(ChannelSocket& socket, const QUrl& request_url) {
    auto c = std::make_unique<Connection>();
    c->socket = &socket;
    c->sid = ids::new_token().left(20);
    c->address = socket.peer_address();
    const QString token =
        QUrlQuery(request_url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    c->token_given = !token.isEmpty();
    if (const User* user = _accounts.user_of_token(token)) {
        c->user_id = user->id;
        c->token_hash = ids::hash_token(token);
    }
    Connection* raw = c.get();
    _connections.emplace(&socket, std::move(c));

    const qint64 now = _clock.elapsed();
    raw->ping_at = now + _config.ping_interval_ms;
    raw->join_by = now + _config.join_timeout_ms;
    file_due(*raw);

    send(*raw, wire::open_frame({raw->sid, _config.ping_interval_ms, _config.ping_timeout_ms,
                                 _config.max_payload}));
}

void RealtimeHub::received(ChannelSocket& socket, const QString& text) {
    const auto it = _connections.find(&socket);
    if (it != _connections.end()) on_frame(*it->second, text);
}

void RealtimeHub::closed(ChannelSocket& socket) {
    const auto it = _connections.find(&socket);
    if (it == _connections.end()) return;
    Connection& c = *it->second;
    for (const QString& room : c.rooms) {
        auto r = _rooms.find(room);
        if (r != _rooms.end()) {
            r->remove(&c);
            if (r->isEmpty()) _rooms.erase(r);
        }
    }
    left_games(c, c.rooms);
    for (const QString& room : c.rooms)
        if (const QString game = game_of_watch_room(room); !game.isEmpty()) watchers_changed(game);
    went_offline(c);
    if (c.filed > 0) _due.erase({c.filed, &c});
    _connections.erase(it);
}

void RealtimeHub::file_due(Connection& c) {
    qint64 next = 0;
    for (const qint64 t : {c.ping_at, c.pong_by, c.join_by})
        if (t > 0 && (next == 0 || t < next)) next = t;
    if (next == c.filed) return;
    if (c.filed > 0) _due.erase({c.filed, &c});
    c.filed = next;
    if (next == 0) return;
    _due.emplace(next, &c);
    if (!_due_timer.isActive() || next < _due_timer_at) arm_due_timer();
}

void RealtimeHub::arm_due_timer() {
    if (_due.empty()) {
        _due_timer.stop();
        return;
    }
    _due_timer_at = _due.begin()->first;
    _due_timer.start(static_cast<int>(std::max<qint64>(_due_timer_at - _clock.elapsed(), 0)));
}

void RealtimeHub::run_due() {
    const qint64 now = _clock.elapsed();
    while (!_due.empty() && _due.begin()->first <= now) {
        Connection& c = *_due.begin()->second;
        _due.erase(_due.begin());
        c.filed = 0;
        if (c.join_by > 0 && c.join_by <= now) {
            c.join_by = 0;
            c.socket->close(close_code::policy_violation);
        } else if (c.pong_by > 0 && c.pong_by <= now) {
            c.pong_by = 0;
            c.socket->close(close_code::going_away);
        }
        if (c.ping_at > 0 && c.ping_at <= now) {
            send(c, wire::ping_frame());
            c.ping_at = now + _config.ping_interval_ms;
            if (c.pong_by == 0) c.pong_by = now + _config.ping_timeout_ms;
        }
        file_due(c);
    }
    arm_due_timer();
}

void RealtimeHub::came_online(Connection& c) {
    if (c.ns_connected || c.user_id.isEmpty()) return;
    c.ns_connected = true;
    _presence.came(c.user_id);
    if (_presence_relay && ++_online_here[c.user_id] == 1) _presence_relay(c.user_id, true);
}

void RealtimeHub::went_offline(Connection& c) {
    if (!c.ns_connected) return;
    c.ns_connected = false;
    if (c.user_id.isEmpty()) return;
    _presence.went(c.user_id);
    if (const auto it = _online_here.find(c.user_id); _presence_relay && it != _online_here.end())
        if (--*it == 0) {
            _online_here.erase(it);
            _presence_relay(c.user_id, false);
        }
}

void RealtimeHub::send(Connection& c, const OutFrame& frame) {
    c.socket->send_text(frame);
    stage_trace::mark("frame");
}

void RealtimeHub::send(Connection& c, std::span<const OutFrame* const> frames) {
    c.socket->send_texts(frames);
    stage_trace::mark("frame");
}

void RealtimeHub::send_to_room(const QString& room, const OutFrame& frame) {
    const auto it = _rooms.constFind(room);
    if (it == _rooms.cend()) return;
    for (Connection* c : *it)
        send(*c, frame);
}

void RealtimeHub::join_room(Connection& c, const QString& room) {
    if (c.rooms.contains(room)) return;
    c.rooms.append(room);
    _rooms[room].insert(&c);
}

void RealtimeHub::leave_room(Connection& c, const QString& room) {
    if (!c.rooms.removeOne(room)) return;
    // A lobby screen opened anew starts without the list: the next join sends it again.
    if (room == lobby_room) c.presence_heard.reset();
    auto it = _rooms.find(room);
    if (it != _rooms.end()) {
        it->remove(&c);
        if (it->isEmpty()) _rooms.erase(it);
    }
    if (const QString game = game_of_watch_room(room); !game.isEmpty()) watchers_changed(game);
}

int RealtimeHub::local_watchers(const QString& game_id) const {
    // People, not connections: one person watching in two windows is one watcher.
    QSet<QString> people;
    if (const auto it = _rooms.constFind(watch_room(game_id)); it != _rooms.cend())
        for (const Connection* c : *it)
            people.insert(c->user_id);
    return static_cast<int>(people.size());
}

int RealtimeHub::watchers_of(const QString& game_id) const {
    int n = local_watchers(game_id);
    if (const auto it = _remote_watchers.constFind(game_id); it != _remote_watchers.cend())
        for (const int count : *it)
            n += count;
    return n;
}

OutFrame RealtimeHub::watchers_frame(const QString& game_id) const {
    return OutFrame(
        wire::event_frame(QLatin1String(event::game_watchers),
                          QJsonObject{{QLatin1String(event_key::game_id), game_id},
                                      {QLatin1String(event_key::count), watchers_of(game_id)}}));
}

void RealtimeHub::watchers_changed(const QString& game_id) {
    if (_shutting_down) return;
    if (_watch_relay) _watch_relay(game_id, local_watchers(game_id));
    send_watchers(game_id);
}

void RealtimeHub::send_watchers(const QString& game_id) {
    const OutFrame frame = watchers_frame(game_id);
    send_to_room(game_room(game_id), frame);
    send_to_room(watch_room(game_id), frame);
}

void RealtimeHub::remote_watchers(const QString& node, const QString& game_id, int count) {
    if (count > 0)
        _remote_watchers[game_id].insert(node, count);
    else if (auto it = _remote_watchers.find(game_id); it != _remote_watchers.end()) {
        it->remove(node);
        if (it->isEmpty()) _remote_watchers.erase(it);
    }
    send_watchers(game_id);
}

void RealtimeHub::left_games(const Connection& c, const QStringList& rooms) {
    if (c.user_id.isEmpty() || _shutting_down) return;
    for (const QString& room : rooms) {
        if (!room.startsWith(u"game:")) continue;
        if (const auto it = _rooms.constFind(room); it != _rooms.cend())
            if (std::any_of(it->cbegin(), it->cend(),
                            [&](const Connection* o) { return o->user_id == c.user_id; }))
                continue;
        mark_seat(room.mid(5), c.user_id, true, true);
    }
}

bool RealtimeHub::mark_seat(const QString& game_id, const QString& user_id, bool away,
                            bool pass_on) {
    if (!_games.owns(game_id)) {
        if (pass_on && _seat_relay) _seat_relay(game_id, user_id, away);
        return false;
    }
    const GameRecord* game =
        away ? _games.mark_away(game_id, user_id) : _games.mark_back(game_id, user_id);
    if (game) _notifier->game_changed(*game, false);
    return game != nullptr;
}

void RealtimeHub::on_frame(Connection& c, const QString& text) {
    const wire::ClientFrame f = wire::parse_client_frame(text);
    switch (f.eio) {
    case wire::EioType::Pong:
        c.pong_by = 0;
        file_due(c);
        return;
    case wire::EioType::Ping:
        // Echoed only to a signed-in member: anyone else would get a free mirror.
        if (c.ns_connected) send(c, QStringLiteral("3") + text.mid(1));
        return;
    case wire::EioType::Close:
        c.socket->close(close_code::normal);
        return;
    case wire::EioType::Message:
        break;
    default:
        return; // noops, upgrades and garbage change nothing
    }
    switch (f.sio) {
    case wire::SioType::Connect:
        if (f.nsp != u"/") {
            send(c, wire::connect_error_frame(f.nsp, QStringLiteral("Invalid namespace")));
            return;
        }
        if (c.user_id.isEmpty()) {
            // Without a valid sign-in the channel says why and closes. A program that came
            // with a token this server no longer knows (it ended, or the server's data was
            // set up anew) is told to sign out too: it goes back to its login screen
            // instead of trying the dead token every two seconds while its lobby fails.
            if (c.token_given)
                send(c, wire::event_frame(QLatin1String(event::force_logout),
                                          QJsonObject{{QLatin1String(event_key::reason),
                                                       text_of(texts::session_invalid)}}));
            send(c, wire::connect_error_frame(f.nsp, text_of(texts::session_invalid)));
            c.socket->close(close_code::policy_violation);
            return;
        }
        if (!c.ns_connected) {
            came_online(c);
            c.join_by = 0;
            file_due(c);
        }
        send(c, wire::connect_ok_frame(c.sid));
        return;
    case wire::SioType::Disconnect:
        if (c.ns_connected) {
            went_offline(c);
            c.join_by = _clock.elapsed() + _config.join_timeout_ms;
            file_due(c);
            const QStringList rooms = c.rooms;
            for (const QString& room : rooms)
                leave_room(c, room);
            left_games(c, rooms);
        }
        return;
    case wire::SioType::Event:
        if (c.ns_connected && f.nsp == u"/") on_event(c, f.event_name, f.event_arg, f.ack_id);
        return;
    default:
        return;
    }
}

void RealtimeHub::on_event(Connection& c, const QString& name, const QJsonValue& arg,
                           std::optional<qint64> ack_id) {
    const QString error = arg.isObject() || arg.isUndefined()
                              ? handle_event(c, name, arg.toObject())
                              : text_of(texts::bad_event);
    if (ack_id) {
        const QJsonObject reply = error.isEmpty() ? QJsonObject{{QStringLiteral("ok"), true}}
                                                  : QJsonObject{{QStringLiteral("error"), error}};
        send(c, wire::ack_frame(*ack_id, reply));
    }
}

// Returns the refusal text, empty when the event was carried out.
QString RealtimeHub::handle_event(Connection& c, const QString& name, const QJsonObject& payload) {
    if (c.user_id.isEmpty()) return text_of(texts::session_invalid);
    if (name == QLatin1String(event::lobby_join)) {
        join_room(c, lobby_room);
        // A screen that takes changes hears the whole view first. The channel's own join after
        // a reconnect says nothing of changes, and what it was sent then may have reached no
        // lobby screen at all: the lobby opened later starts with nothing.
        if (payload.value(QLatin1String(event_key::presence_changes)).toBool() &&
            !c.presence_changes) {
            c.presence_changes = true;
            c.presence_heard.reset();
        }
        // A member that holds the current list already is sent nothing: joining again and
        // again costs no more than joining once.
        PresenceFrames frames;
        send_presence(c, frames, true);
        return {};
    }
    if (name == QLatin1String(event::lobby_leave)) {
        leave_room(c, lobby_room);
        return {};
    }
    if (name == QLatin1String(event::table_join)) {
        const Table* table =
            _lobby.find(payload.value(QLatin1String(event_key::table_id)).toString());
        if (!table || !_lobby.may_see(*table, c.user_id)) return text_of(texts::table_not_found);
        // One table room at a time: the waiting room shows one table.
        for (const QString& room : QStringList(c.rooms))
            if (room.startsWith(u"table:")) leave_room(c, room);
        join_room(c, table_room(table->id));
        send(c, table_state_frame(*table));
        // The game may have started while this player was on the way in: the one who fills
        // the table enters its room after the join that started the game, and missed the
        // push that takes the others to it.
        if (const GameRecord* game = _games.find(table->current_game);
            game && game->status == u"playing" && _games.seat_of(*game, c.user_id) >= 0)
            send(c, game_state_frame(*game, c.user_id));
        return {};
    }
    if (name == QLatin1String(event::table_leave)) {
        leave_room(c, table_room(payload.value(QLatin1String(event_key::table_id)).toString()));
        return {};
    }
    if (name == QLatin1String(event::game_join)) {
        const GameRecord* game =
            _games.find(payload.value(QLatin1String(event_key::game_id)).toString());
        if (!game) return text_of(texts::game_not_found);
        if (_games.seat_of(*game, c.user_id) < 0) return text_of(texts::not_a_player);
        QStringList left;
        for (const QString& room : QStringList(c.rooms))
            if (room.startsWith(u"game:") && room != game_room(game->id)) {
                leave_room(c, room);
                left.append(room);
            }
        join_room(c, game_room(game->id));
        left_games(c, left);
        if (watchers_of(game->id) > 0) send(c, watchers_frame(game->id));
        // A person back at a seat held for them: everybody in the room, this connection
        // included, hears that the mark is gone.
        if (!mark_seat(game->id, c.user_id, false, true))
            send(c, game_state_frame(*game, c.user_id));
        return {};
    }
    if (name == QLatin1String(event::game_watch)) {
        const GameRecord* game =
            _games.find(payload.value(QLatin1String(event_key::game_id)).toString());
        const QString code = payload.value(QLatin1String(event_key::code)).toString();
        // As over HTTP: a game this person may not watch answers as one that is not there.
        if (!game || !_lobby.may_watch(*game, c.user_id, code))
            return text_of(texts::game_not_found);
        for (const QString& room : QStringList(c.rooms))
            if (room.startsWith(u"watch:") && room != watch_room(game->id)) leave_room(c, room);
        const bool came = !c.rooms.contains(watch_room(game->id));
        join_room(c, watch_room(game->id));
        send(c, game_state_frame(*game, c.user_id));
        if (came)
            watchers_changed(game->id);
        else
            send(c, watchers_frame(game->id));
        return {};
    }
    if (name == QLatin1String(event::game_unwatch)) {
        leave_room(c, watch_room(payload.value(QLatin1String(event_key::game_id)).toString()));
        return {};
    }
    if (name == QLatin1String(event::game_chat)) {
        const GameRecord* game =
            _games.find(payload.value(QLatin1String(event_key::game_id)).toString());
        if (!game) return text_of(texts::game_not_found);
        if (_games.seat_of(*game, c.user_id) < 0) return text_of(texts::not_a_player);
        const QJsonValue raw = payload.value(QLatin1String(event_key::text));
        if (!raw.isString()) return text_of(texts::bad_event);
        const QString text = raw.toString().trimmed().left(_config.max_chat_length).trimmed();
        if (text.isEmpty()) return text_of(texts::chat_empty);
        if (_limiter && !_limiter->chat(c.user_id, c.address))
            return text_of(texts::too_many_tries);
        const OutFrame line(
            wire::event_frame(QLatin1String(event::game_chat),
                              QJsonObject{{QLatin1String(event_key::game_id), game->id},
                                          {QStringLiteral("user"), display_name(c.user_id)},
                                          {QLatin1String(event_key::text), text}}));
        send_to_room(game_room(game->id), line);
        if (_chat_relay) _chat_relay(game->id, line.utf8());
        return {};
    }
    return text_of(texts::bad_event);
}

QString RealtimeHub::display_name(const QString& user_id) const {
    const User* user = _accounts.find(user_id);
    return user ? user->username : QString();
}

OutFrame RealtimeHub::table_state_frame(const Table& table) const {
    const QByteArray doc =
        _lobby.document_text(table, [this](const QString& id) { return _accounts.find(id); });
    return OutFrame::from_utf8(
        wire::event_frame_utf8(event::table_state, "{\"table\":" + doc + '}'));
}

OutFrame RealtimeHub::game_state_frame(const GameRecord& game, const QString& reader) const {
    const QByteArray doc = _games.document_text(
        game, reader, [this](const QString& id) { return _accounts.find(id); });
    return OutFrame::from_utf8(wire::event_frame_utf8(event::game_state, "{\"game\":" + doc + '}'));
}

void RealtimeHub::table_changed(const Table& table) {
    stage_trace::mark("committed");
    const OutFrame state = table_state_frame(table);
    stage_trace::mark("built");
    send_to_room(table_room(table.id), state);
    // A private table is in no list: the lobbies have nothing to fetch again.
    if (!table.is_private()) lobby_changed();
    _presence.table_changed(table);
}

void RealtimeHub::game_changed(const GameRecord& game, bool just_started) {
    stage_trace::mark("committed");
    deliver_game(game, just_started, _games.take_moves(game.id));
}

void RealtimeHub::deliver_chat(const QString& game_id, const QByteArray& frame) {
    send_to_room(game_room(game_id), OutFrame::from_utf8(frame));
}

void RealtimeHub::lobby_changed() {
    if (_lobby_update_timer.isActive()) return; // the change goes with the one waiting
    const qint64 wait = _lobby_update_sent_at + _config.lobby_update_interval_ms - _clock.elapsed();
    if (wait > 0) {
        _lobby_update_timer.start(static_cast<int>(wait));
        return;
    }
    _lobby_update_sent_at = _clock.elapsed();
    send_to_room(lobby_room, lobby_update_frame());
}

void RealtimeHub::deliver_lobby_update() {
    lobby_changed();
}

void RealtimeHub::deliver_game(const GameRecord& game, bool just_started,
                               std::vector<QByteArray> taken_moves) {
    QSet<Connection*> readers;
    if (const auto it = _rooms.constFind(game_room(game.id)); it != _rooms.cend())
        readers.unite(*it);
    if (just_started)
        if (const auto it = _rooms.constFind(table_room(game.table_id)); it != _rooms.cend())
            readers.unite(*it);
    // The watchers get the state as anybody outside the game sees it, and no moves.
    if (const auto it = _rooms.constFind(watch_room(game.id)); it != _rooms.cend())
        readers.unite(*it);
    std::vector<OutFrame> moves;
    for (const QByteArray& move : taken_moves)
        moves.push_back(OutFrame::from_utf8(wire::event_frame_utf8(event::game_move, move)));
    const auto room = _rooms.constFind(game_room(game.id));
    QHash<QString, OutFrame> frame_of_user; // each reader's own view, built once per user
    std::vector<const OutFrame*> frames;
    for (Connection* c : readers) {
        auto it = frame_of_user.find(c->user_id);
        if (it == frame_of_user.end())
            it = frame_of_user.insert(c->user_id, game_state_frame(game, c->user_id));
        // The state, then the moves that led there, for the members of the game's room.
        frames.assign(1, &*it);
        if (room != _rooms.cend() && room->contains(c))
            for (const OutFrame& m : moves)
                frames.push_back(&m);
        send(*c, frames);
    }
}

void RealtimeHub::table_removed(const QString& table_id, const QString& game_id) {
    const OutFrame frame(wire::event_frame(
        QLatin1String(event::table_killed),
        QJsonObject{{QLatin1String(event_key::reason), text_of(texts::table_killed)}}));
    QSet<Connection*> members;
    for (const QString& room : {table_room(table_id), game_room(game_id)})
        if (const auto it = _rooms.constFind(room); it != _rooms.cend()) members.unite(*it);
    for (Connection* c : members) {
        send(*c, frame);
        leave_room(*c, table_room(table_id));
        leave_room(*c, game_room(game_id));
    }
    lobby_changed();
    _presence.table_removed(table_id);
}

void RealtimeHub::sign_ins_ended(const QStringList& token_hashes) {
    end_sign_ins(token_hashes, texts::logged_in_elsewhere);
}

void RealtimeHub::signed_out(const QString& token_hash) {
    end_sign_ins({token_hash}, texts::signed_out);
}

void RealtimeHub::end_sign_ins(const QStringList& token_hashes, const char* reason) {
    const OutFrame frame(
        wire::event_frame(QLatin1String(event::force_logout),
                          QJsonObject{{QLatin1String(event_key::reason), text_of(reason)}}));
    std::vector<Connection*> ended;
    for (auto& [socket, c] : _connections)
        if (!c->token_hash.isEmpty() && token_hashes.contains(c->token_hash))
            ended.push_back(c.get());
    for (Connection* c : ended) {
        send(*c, frame);
        const QStringList rooms = c->rooms;
        for (const QString& room : rooms)
            leave_room(*c, room);
        left_games(*c, rooms);
        went_offline(*c);
        c->user_id.clear();
        c->token_hash.clear();
        c->socket->close(close_code::normal, QStringLiteral("logout"));
    }
}

void RealtimeHub::send_presence(Connection& c, PresenceFrames& frames, bool counts) {
    PresenceViewPtr view = _presence.view_for(c.user_id);
    const PresenceViewPtr& held = c.presence_heard;
    if (held == view) return;
    if (held && *held == *view) {
        frames.let_go.push_back(held);
        c.presence_heard = std::move(view); // made anew, but the same: nothing to tell
        return;
    }
    if (held && !counts && held->lines == view->lines) {
        frames.counts_left = true;
        return;
    }
    if (held && c.presence_changes) {
        const auto pair = std::pair(held.get(), view.get());
        auto it = frames.change.find(pair);
        if (it == frames.change.end())
            it = frames.change.insert(
                pair, OutFrame::from_utf8(PresenceBoard::change_frame(*held, *view)));
        send(c, *it);
    } else {
        auto it = frames.full.find(view.get());
        if (it == frames.full.end())
            it = frames.full.insert(view.get(),
                                    OutFrame::from_utf8(PresenceBoard::full_frame(*view)));
        send(c, *it);
    }
    if (held) frames.let_go.push_back(held);
    c.presence_heard = std::move(view);
}

void RealtimeHub::push_presence() {
    if (_pass) {
        _pass->again = true;
        return;
    }
    const auto room = _rooms.constFind(lobby_room);
    if (room == _rooms.cend()) return;
    _pass = std::make_unique<PresencePass>();
    _pass->members.reserve(static_cast<std::size_t>(room->size()));
    for (Connection* c : *room)
        _pass->members.push_back(c->socket);
    const qint64 now = _clock.elapsed();
    _pass->counts = now - _counts_sent_at >= _config.presence_count_interval_ms;
    if (_pass->counts) _counts_sent_at = now;
    run_presence_pass();
}

void RealtimeHub::run_presence_pass() {
    // Members that held the same view and are to hold the same are sent one frame, written
    // once; it lives until every socket has taken it. A crowded lobby is reached over several
    // turns of the loop, so that the requests that come meanwhile do not wait for all of it.
    PresencePass& pass = *_pass;
    const std::size_t end = std::min(
        pass.members.size(),
        pass.next + static_cast<std::size_t>(std::max(_config.presence_members_per_turn, 1)));
    for (; pass.next < end; ++pass.next) {
        const auto it = _connections.find(pass.members[pass.next]);
        if (it == _connections.end() || !it->second->rooms.contains(lobby_room)) continue;
        send_presence(*it->second, pass.frames, pass.counts);
    }
    if (pass.next < pass.members.size()) {
        _pass_timer.start(0);
        return;
    }
    const bool again = pass.again;
    if (pass.frames.counts_left && !_counts_timer.isActive())
        _counts_timer.start(static_cast<int>(std::max<qint64>(
            _counts_sent_at + _config.presence_count_interval_ms - _clock.elapsed(), 0)));
    _pass.reset();
    if (again) push_presence();
}

void RealtimeHub::tell_invited(const QString& user_id) {
    const OutFrame frame =
        OutFrame::from_utf8(wire::event_frame_utf8(event::invitation_new, QByteArrayLiteral("{}")));
    for (auto& [socket, c] : _connections)
        if (c->ns_connected && c->user_id == user_id) send(*c, frame);
}

} // namespace vorta::server
