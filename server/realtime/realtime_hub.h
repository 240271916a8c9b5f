#pragma once
// The realtime channel, server side: Engine.IO sessions over WebSocket with Socket.IO events,
// rooms for the lobby, each table and each game, presence, and the pushes the lobby asks for.

#include "presence_board.h"
#include "server/services/accounts.h"
#include "server/services/game_service.h"
#include "server/services/lobby.h"
#include "server/services/notifier.h"
#include "server/services/rate_limits.h"
#include "server/wire/websocket_framing.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>

namespace vorta::server {

// One text frame of the channel, written once and handed to every socket that carries it:
// its UTF-8 form, which the front writes, is made once for all of them.
class OutFrame {
public:
    OutFrame() = default;
    explicit OutFrame(QString text) : _text(std::move(text)) {}
    // A frame written as UTF-8 from the start (the documents are), never made a QString
    // unless a front asks for one.
    static OutFrame from_utf8(QByteArray utf8) {
        OutFrame f;
        f._utf8 = std::move(utf8);
        return f;
    }
    const QString& text() const {
        if (_text.isNull()) _text = QString::fromUtf8(_utf8);
        return _text;
    }
    const QByteArray& utf8() const {
        if (_utf8.isNull()) _utf8 = _text.toUtf8();
        return _utf8;
    }

private:
    mutable QString _text;
    mutable QByteArray _utf8;
};

// One realtime connection as the hub sees it; the front that accepted it moves the bytes and
// tells the hub what arrives (RealtimeHub::received) and when the connection has ended
// (RealtimeHub::closed). close() only begins the end: the front reports it later, never
// from inside a call the hub makes.
class ChannelSocket {
public:
    virtual ~ChannelSocket() = default;
    // Dropped once the socket is closing.
    virtual void send_text(const OutFrame& frame) = 0;
    // Several frames in this order, handed to the kernel in one go: one change that sends a
    // reader its state and the moves that led there costs one write and one wake-up of the
    // reader, not one per frame.
    virtual void send_texts(std::span<const OutFrame* const> frames) = 0;
    virtual void close(quint16 code, const QString& reason = {}) = 0;
    // The client's address, for the limits per address; empty when unknown.
    virtual QString peer_address() const = 0;
};

struct HubConfig {
    int ping_interval_ms = 25000;
    int ping_timeout_ms = 20000;
    int max_payload = 64 * 1024;
    int max_chat_length = 300;
    // Presence changes within this window go out as one push: a burst of connects would
    // otherwise send the list to the whole lobby once per connect.
    int presence_delay_ms = PresenceTiming().delay_ms;
    // Presence pushes to the lobby are at least this far apart, however often people move.
    int presence_interval_ms = PresenceTiming().interval_ms;
    // How many people a lobby member hears of beyond those at its own table.
    int presence_view_limit = PresenceTiming().view_limit;
    // A member whose view changed in its count alone hears of it at most this often: in a
    // crowd somebody comes or goes every moment, and the count alone would otherwise be most
    // of what the lobby is sent.
    int presence_count_interval_ms = 5000;
    // "lobby:update" reaches the lobby at most once in this many milliseconds: each one makes
    // every member ask for the table list, and in a crowd some table changes every moment.
    // The first change after a quiet spell goes at once, the rest at the end of the spell.
    int lobby_update_interval_ms = 1000;
    // Lobby members a presence push reaches in one turn of the event loop.
    int presence_members_per_turn = 250;
    // A connection that has not joined the namespace with a valid sign-in this long after
    // it opened (or left it) is closed; until it joins, only the handshake is answered.
    int join_timeout_ms = 5000;
};

class RealtimeHub final : public QObject, public Notifier {
    Q_OBJECT
public:
    RealtimeHub(Accounts& accounts, Lobby& lobby, GameService& games, HubConfig config,
                QObject* parent = nullptr);
    ~RealtimeHub() override;

    // Where the hub's own changes of a game (a seat's connection gone or back) are told; by
    // default the hub itself, in a cluster the relay that tells the other processes too.
    void set_notifier(Notifier* notifier) { _notifier = notifier; }
    // "invitation:new" to the user's connections at this process.
    void tell_invited(const QString& user_id);
    // The server is going down and its fronts end every connection: those ends hold no seat
    // (a store write and a push per person at shutdown), and people come back to the restarted
    // server to the seats as they were.
    void begin_shutdown() { _shutting_down = true; }
    // Without one, chat is not limited.
    void set_limiter(RateLimiter* limiter) { _limiter = limiter; }
    // A socket upgraded at `request_url`, whose query carries the sign-in token.
    void accept(ChannelSocket& socket, const QUrl& request_url);
    // One whole text message from the client.
    void received(ChannelSocket& socket, const QString& text);
    // The socket is gone; nothing is sent to it any more.
    void closed(ChannelSocket& socket);
    int connection_count() const { return static_cast<int>(_connections.size()); }

    void table_changed(const Table& table) override;
    void game_changed(const GameRecord& game, bool just_started) override;
    void table_removed(const QString& table_id, const QString& game_id) override;
    void sign_ins_ended(const QStringList& token_hashes) override;
    void signed_out(const QString& token_hash) override;

    // For the processes of a cluster, which hear of each other's changes: the pushes of a
    // change to this process's members, the rooms that have members here, and the chat
    // lines said here, handed on as the frames the members are sent.
    void deliver_game(const GameRecord& game, bool just_started, std::vector<QByteArray> moves);
    void deliver_chat(const QString& game_id, const QByteArray& frame);
    void deliver_lobby_update();
    QStringList rooms_held() const { return _rooms.keys(); }
    using ChatRelay = std::function<void(const QString& game_id, const QByteArray& frame)>;
    void set_chat_relay(ChatRelay relay) { _chat_relay = std::move(relay); }
    // In a cluster, how many watch a game here goes to the others, which add it to theirs.
    using WatchRelay = std::function<void(const QString& game_id, int local_count)>;
    void set_watch_relay(WatchRelay relay) { _watch_relay = std::move(relay); }
    void remote_watchers(const QString& node, const QString& game_id, int count);
    // How many people watch the game, at every process.
    int watchers_of(const QString& game_id) const;
    // Presence across processes: `relay` hears when a user comes online here (the first
    // connection at this process) or goes (the last); the others' users are counted in with
    // remote_came() and remote_went().
    using PresenceRelay = std::function<void(const QString& user_id, bool online)>;
    void set_presence_relay(PresenceRelay relay) { _presence_relay = std::move(relay); }
    void remote_came(const QString& user_id) { _presence.came(user_id); }
    void remote_went(const QString& user_id) { _presence.went(user_id); }
    // A seat's mark in a cluster: a person's last connection to a game went, or one came
    // back, at a process that does not own the game; `relay` passes it on to the owner,
    // which makes it with mark_seat().
    using SeatRelay =
        std::function<void(const QString& game_id, const QString& user_id, bool away)>;
    void set_seat_relay(SeatRelay relay) { _seat_relay = std::move(relay); }
    // Marks the seat away or back where this process owns the game, and tells the game's
    // room; elsewhere passes it on when `pass_on` (a relayed mark is never passed again).
    // True when the mark was made here.
    bool mark_seat(const QString& game_id, const QString& user_id, bool away, bool pass_on);
    // The users online at this process, for a process that must hear all of them.
    QStringList online_here() const { return _online_here.keys(); }

private:
    struct Connection;
    void on_frame(Connection& c, const QString& text);
    void on_event(Connection& c, const QString& name, const QJsonValue& arg,
                  std::optional<qint64> ack_id);
    QString handle_event(Connection& c, const QString& name, const QJsonObject& payload);
    void join_room(Connection& c, const QString& room);
    void leave_room(Connection& c, const QString& room);
    // The connection has left these rooms: a game whose room holds no other connection of the
    // user holds the user's seat as away.
    void left_games(const Connection& c, const QStringList& rooms);
    void send_to_room(const QString& room, const OutFrame& frame);
    void send(Connection& c, const OutFrame& frame);
    // Several frames in one write, in this order.
    void send(Connection& c, std::span<const OutFrame* const> frames);
    void send(Connection& c, const QString& frame) { send(c, OutFrame(frame)); }
    // "force:logout" with `reason` to the connections of these sign-ins, which then close.
    void end_sign_ins(const QStringList& token_hashes, const char* reason);
    // The user's connection has joined the channel, or left it.
    void came_online(Connection& c);
    void went_offline(Connection& c);
    void push_presence();
    struct PresencePass;
    void run_presence_pass();
    // The heartbeats and deadlines of every connection, on one timer.
    // Tells the lobby that the table list changed, no oftener than the config allows.
    void lobby_changed();
    void file_due(Connection& c);
    void arm_due_timer();
    void run_due();
    // Sends the lobby member the view it is to hold, as changes when it takes them, unless it
    // holds that view already. `frames` keeps the frames written in one push for the members
    // that hold the same and are to hold the same.
    struct PresenceFrames;
    // `counts`: a change of the count alone is sent too.
    void send_presence(Connection& c, PresenceFrames& frames, bool counts);
    QString display_name(const QString& user_id) const;
    // "table:state" with the table document, written as text once for every recipient.
    OutFrame table_state_frame(const Table& table) const;
    // "game:state" with the game document as `reader` may see it: the join and every push.
    OutFrame game_state_frame(const GameRecord& game, const QString& reader) const;

    Accounts& _accounts;
    Lobby& _lobby;
    GameService& _games;
    HubConfig _config;
    RateLimiter* _limiter = nullptr;
    Notifier* _notifier = this;
    bool _shutting_down = false;
    std::unordered_map<ChannelSocket*, std::unique_ptr<Connection>> _connections;
    QHash<QString, QSet<Connection*>> _rooms;
    PresenceBoard _presence;
    PresenceRelay _presence_relay;
    SeatRelay _seat_relay;
    QHash<QString, int> _online_here; // user id -> connections at this process, with a relay
    OutFrame _presence_frame;
    quint64 _presence_frame_revision = 0;
    ChatRelay _chat_relay;
    WatchRelay _watch_relay;
    QHash<QString, QHash<QString, int>> _remote_watchers; // game id -> node -> watchers there
    int local_watchers(const QString& game_id) const;
    OutFrame watchers_frame(const QString& game_id) const;
    void watchers_changed(const QString& game_id);
    void send_watchers(const QString& game_id);
    QElapsedTimer _clock;
    std::set<std::pair<qint64, Connection*>> _due; // (when, connection) of every connection
    QTimer _due_timer;
    qint64 _due_timer_at = 0;
    qint64 _lobby_update_sent_at = 0;    // when the lobby last heard "lobby:update", on _clock
    QTimer _lobby_update_timer;          // a change that came after it goes then
    qint64 _counts_sent_at = 0;          // when the lobby last heard every count, on _clock
    QTimer _counts_timer;                // the counts left out of a push go then
    std::unique_ptr<PresencePass> _pass; // the push under way
    QTimer _pass_timer;                  // its next turn
};

} // namespace vorta::server
