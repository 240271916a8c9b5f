#pragma once
// The request handling of the HTTP interface: one request in, one JSON reply out. It knows
// nothing of sockets, so tests can drive it directly and the transport stays thin.

#include "accounts.h"
#include "game_service.h"
#include "lobby.h"
#include "notifier.h"
#include "rate_limits.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>
#include <functional>

namespace vorta::server {

inline constexpr qsizetype max_body_bytes = 64 * 1024;
// A page of a user's history: its games by default, and at most.
inline constexpr int history_page = 30;
inline constexpr int history_page_most = 100;
// The standings: a page, at most, and the places shown either side of the reader's.
inline constexpr int standings_page = 100;
inline constexpr int standings_around = 5;
// The uses of the administrators' full watch that their list shows, newest first.
inline constexpr int admin_watches_listed = 200;

struct ApiRequest {
    QByteArray method; // GET, POST, PUT, DELETE, ...
    QString path;      // decoded, without the deployment's prefix
    QUrlQuery query;
    QString bearer_token;
    QByteArray body;
    QString peer_address; // the client's, for the limits per address
    // Whether the client still waits for the answer; empty: it does. Work that only an
    // answer needs (the password hash) is skipped for a client that has gone.
    std::function<bool()> client_waiting;
};

struct ApiResponse {
    int status = 200;
    QByteArray body; // JSON text
};

class Api {
public:
    Api(Accounts& accounts, Lobby& lobby, GameService& games);
    void set_notifier(Notifier* notifier) { _notifier = notifier; }
    // Told of every invitation written, with the id of the one invited.
    void set_invited(std::function<void(const QString& user_id)> invited) {
        _invited = std::move(invited);
    }
    // Without one, nothing is limited.
    void set_limiter(RateLimiter* limiter) { _limiter = limiter; }

    using Reply = std::function<void(ApiResponse)>;
    // Most requests are answered before this returns; sign-up and login once the password
    // work on a worker thread is done, back on this thread.
    void handle(const ApiRequest& request, Reply reply);

    // In a cluster, a change of a table (or of its game) that another process owns is made
    // there: `call` hands the request over and gives its reply, true when it did so; false
    // leaves the request to this process.
    using OwnerCall =
        std::function<bool(const QString& table_id, const ApiRequest& request, const Reply& reply)>;
    void set_owner_call(OwnerCall call) { _owner_call = std::move(call); }

    static ApiResponse error_response(int status, const QString& text);

private:
    struct Context;
    ApiResponse route(Context& c);
    ApiResponse sign_up(Context& c);
    ApiResponse log_in(Context& c);
    ApiResponse signed_in(const Outcome<SignIn>& done);
    ApiResponse table_list(Context& c, bool admin, bool all);
    ApiResponse create_table(Context& c);
    ApiResponse table_action(Context& c, const QString& id, const QString& action);
    ApiResponse game_route(Context& c, const QStringList& parts);
    ApiResponse admin_route(Context& c, const QStringList& parts);
    // Whether the change of the table went to its owner elsewhere, which answers it.
    bool handed_over(Context& c, const QString& table_id);
    // `failed`, or nothing when the change went to an owner elsewhere after all.
    ApiResponse or_handed_over(Context& c, const QString& table_id, ApiResponse failed);
    ApiResponse history_route(Context& c, const QStringList& parts);
    ApiResponse standings_route(Context& c, const QStringList& parts);
    ApiResponse friends_route(Context& c, const QStringList& parts);
    ApiResponse invitations_route(Context& c, const QStringList& parts);
    ApiResponse invite(Context& c, const QString& table_id);
    // A user by id or by name, from this process or the store.
    const User* user_by_name(const QString& name);

    documents::UserLookup users() const;
    QByteArray table_text(const Table& table) const;
    QByteArray game_text_for(const GameRecord& game, const QString& user_id) const;

    Accounts& _accounts;
    Lobby& _lobby;
    GameService& _games;
    Notifier* _notifier = nullptr;
    std::function<void(const QString& user_id)> _invited;
    NullNotifier _null_notifier;
    RateLimiter* _limiter = nullptr;
    OwnerCall _owner_call;

    // The table lists are asked for far more often than tables change.
    struct ListCache {
        quint64 revision = 0;
        QByteArray body;
    };
    ListCache _admin_open_list, _admin_all_list;
    // The lobby's bounded list, the same for everybody but a person whose own table is not
    // among those listed: the documents are kept apart so that it can be put in front.
    struct LobbyListCache {
        quint64 revision = 0;
        QByteArray body;
        std::vector<QString> ids;
        QByteArrayList documents;
        QByteArray total;
    };
    LobbyListCache _lobby_list;
    ApiResponse lobby_list(const Context& c);
    void renew_lobby_list();
};

} // namespace vorta::server
