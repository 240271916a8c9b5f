/*
 * Turns an HTTP request into a JSON answer for accounts, tables, games, friends, history,
 * standings and administration. The handler gathers the path segments, the token's user and the
 * parsed body into one context, the router picks a branch by the segments, and the branch asks the
 * accounts, the lobby, the games or the store. A branch returns its response, or returns status 0
 * after passing the reply on, so that a request is not answered twice. The router checks sign-in,
 * admin right and body syntax first, and the sub-routes rely on it: they use the user without a
 * null check.
 */
#include "api.h"

#include "history.h"
#include "protocol/names.h"
#include "server/common/ids.h"
#include "server/common/texts.h"
#include "server/documents/documents.h"
#include "server/engine/texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vorta::server {

namespace path = protocol::path;
namespace body = protocol::body;
namespace doc = protocol::doc;

namespace {
// Whether a segment of the request's path is this one of the server's.
bool is(const QString& part, const char* name) {
    return part == QLatin1String(name);
}
// Whether the request's path is exactly these segments.
bool route_is(const QStringList& parts, std::initializer_list<const char*> names) {
    // The sizes are compared first, so that the loop below cannot index past the end of the path;
    // a longer path is no match either, even when it begins with the same segments.
    if (parts.size() != qsizetype(names.size())) return false;
    qsizetype i = 0;
    for (const char* name : names)
        if (!is(parts[i++], name)) return false;
    return true;
}
} // namespace

namespace {

QByteArray json_bytes(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

ApiResponse ok(const QJsonObject& o) {
    return {200, json_bytes(o)};
}

ApiResponse refused(const Refusal& r) {
    return Api::error_response(r.status, r.error);
}

// For the fixed UTF-8 texts of the texts namespace; a Refusal from the accounts or the lobby
// brings its own status and text through the overload above.
ApiResponse refused(int status, const char* text) {
    return Api::error_response(status, QString::fromUtf8(text));
}

// Reads typed fields of a request body; the first wrong one decides the refusal.
class Fields {
public:
    // A reader collects errors instead of stopping: the caller reads its fields, then asks
    // failed(), and may dereference the optionals after that says no.
    explicit Fields(const QJsonObject& body) : _body(body) {}

    std::optional<qint64> integer(const QString& key, qint64 fallback, qint64 min, qint64 max) {
        const QJsonValue v = _body.value(key);
        // A missing field and an explicit null are the same here: both give the fallback,
        // unchecked against the range.
        if (v.isUndefined() || v.isNull()) return fallback;
        // Clients may send whole numbers as reals ("9.0"); anything else is refused.
        if (!v.isDouble() || !std::isfinite(v.toDouble()) ||
            v.toDouble() != std::floor(v.toDouble()) || v.toDouble() < static_cast<double>(min) ||
            v.toDouble() > static_cast<double>(max))
            return fail(key);
        return static_cast<qint64>(v.toDouble());
    }
    std::optional<qint64> required_integer(const QString& key, qint64 min, qint64 max) {
        // Null has to be refused here, since integer() would take it as absent and return the
        // fallback 0.
        if (!_body.contains(key) || _body.value(key).isNull()) return fail(key);
        return integer(key, 0, min, max);
    }
    std::optional<bool> boolean(const QString& key, bool fallback) {
        const QJsonValue v = _body.value(key);
        if (v.isUndefined() || v.isNull()) return fallback;
        if (!v.isBool()) {
            fail(key);
            return std::nullopt;
        }
        return v.toBool();
    }
    std::optional<QString> text(const QString& key, qsizetype max_length) {
        const QJsonValue v = _body.value(key);
        // There is no fallback for text: a missing field reads as undefined, is not a string and
        // is refused. An empty string passes. The length counts UTF-16 units, so a character
        // outside the basic plane counts as two.
        if (!v.isString() || v.toString().size() > max_length) {
            fail(key);
            return std::nullopt;
        }
        return v.toString();
    }
    std::optional<QJsonObject> object(const QString& key) {
        const QJsonValue v = _body.value(key);
        // An absent object is an empty one, so a move that needs no payload may leave the field
        // out.
        if (v.isUndefined() || v.isNull()) return QJsonObject();
        if (!v.isObject()) {
            fail(key);
            return std::nullopt;
        }
        return v.toObject();
    }
    bool failed() const { return !_bad.isEmpty(); }
    // Meant for use after failed() has said yes; it names the first bad field even when several
    // were wrong.
    ApiResponse refusal() const {
        return Api::error_response(400, QString::fromUtf8(texts::bad_field).arg(_bad));
    }

private:
    std::nullopt_t fail(const QString& key) {
        // Later failures leave the first key in place, so the refusal follows the order in which
        // the caller reads its fields.
        if (_bad.isEmpty()) _bad = key;
        return std::nullopt;
    }
    QJsonObject _body;
    QString _bad;
};

} // namespace

// What one request carries through the routes. It lives on the stack of handle() and refers to
// that call's request, so work that finishes later must copy what it needs, as the sign-in
// callbacks copy the reply.
struct Api::Context {
    const ApiRequest& request;
    QStringList parts;
    // Null when the token is missing, unknown or ended; token_given tells these apart, so that a
    // client with a dead session hears something other than one that sent no token.
    const User* user = nullptr;
    bool token_given = false;
    QJsonObject body;
    // Stays true for an empty body, which then reads as an object without fields.
    bool body_ok = true;
    Api::Reply reply;

    bool is(const char* method) const { return request.method == method; }
};

// The notifier starts at a do-nothing object instead of null, so the routes can call it without a
// check.
Api::Api(Accounts& accounts, Lobby& lobby, GameService& games)
    : _accounts(accounts), _lobby(lobby), _games(games), _notifier(&_null_notifier) {}

ApiResponse Api::error_response(int status, const QString& text) {
    return {status, json_bytes(QJsonObject{{QLatin1String(body::error), text}})};
}

namespace {
// What a route returns when it answers later through the context's reply.
constexpr int answered_later = 0;
} // namespace

void Api::handle(const ApiRequest& request, Reply reply) {
    // Refused before the token lookup and the JSON parse, so an oversized body costs neither.
    if (request.body.size() > max_body_bytes) return reply(refused(413, texts::body_too_large));
    // The values follow the order of Context's members; a member added in the middle has to be
    // added here at the same place. Skipping empty parts makes a doubled or trailing slash
    // harmless to routing: "/api//tables/" gives the two segments "api" and "tables".
    Context c{request, request.path.split(u'/', Qt::SkipEmptyParts), nullptr, false, {}, true, {}};
    c.reply = std::move(reply);
    c.token_given = !request.bearer_token.isEmpty();
    // Done for every route, the health check included, so any request within the size limit that
    // carries a live token counts as a use of that sign-in.
    c.user = _accounts.user_of_token(request.bearer_token);
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        // An array or a bare value is valid JSON but no request body: "[1]" parses, yet leaves
        // body_ok false. The fault is only noted here, because routes that read no body, such as
        // logout, answer regardless of it.
        c.body_ok = error.error == QJsonParseError::NoError && doc.isObject();
        c.body = doc.object();
    }
    ApiResponse now = route(c);
    // Status 0 is no HTTP status and marks a request whose reply has been passed on. Any other
    // status is sent here, so a route that has passed the reply on must return answered_later, or
    // the client would be answered twice.
    if (now.status != answered_later) c.reply(std::move(now));
}

documents::UserLookup Api::users() const {
    // The lookup captures this object and must not outlive it. It asks for users in memory and
    // does not read the store, unlike find_or_read.
    return [this](const QString& id) { return _accounts.find(id); };
}

QByteArray Api::table_text(const Table& table) const {
    return _lobby.document_text(table, users());
}

QByteArray Api::game_text_for(const GameRecord& game, const QString& user_id) const {
    return _games.document_text(game, user_id, users());
}

namespace {
// `{"key":text}`, and `{"key":null}` for no text.
ApiResponse one_document(const char* key, const QByteArray& text) {
    // The text is pasted in as finished JSON, neither parsed nor escaped. The test is for a null
    // array, not an empty one: QByteArray() gives {"game":null}, while an empty but non-null text
    // would leave nothing after the colon.
    return {200, '{' + QByteArray("\"") + key + "\":" + (text.isNull() ? "null" : text) + '}'};
}
} // namespace

ApiResponse Api::route(Context& c) {
    const QStringList& p = c.parts;
    // True when the request's method is one of those given; used where a route takes more than
    // one.
    const auto method_is = [&](std::initializer_list<const char*> methods) {
        for (const char* m : methods)
            if (c.is(m)) return true;
        return false;
    };
    // Routes that need no sign-in.
    if (route_is(p, {path::health})) {
        if (!method_is({"GET", "HEAD"})) return refused(405, texts::wrong_method);
        return ok(QJsonObject{{QLatin1String(body::ok), true}});
    }
    // The size check comes first, because the tests below read p[0] and p[1].
    if (p.size() < 2 || !is(p[0], path::api)) return refused(404, texts::no_route);
    if (route_is(p, {path::api, path::auth, path::logout})) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        // Logout works on the raw token and stands before the sign-in check below, so what it
        // answers for a token without a user is up to the accounts. The notifier gets the hash of
        // the ended token, by which the connections that carry it can be found.
        const auto done = _accounts.log_out(c.request.bearer_token);
        if (!done.ok()) return refused(done.refusal());
        _notifier->signed_out(done.value());
        return ok(QJsonObject{{QLatin1String(body::ok), true}});
    }
    // The signed-in user's record as it stands now: rights granted since the login show
    // without a new one.
    if (route_is(p, {path::api, path::auth, path::me})) {
        if (!c.user)
            return refused(401, c.token_given ? texts::session_invalid : texts::not_signed_in);
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        return ok(QJsonObject{{QLatin1String(body::user), documents::user_record(*c.user)}});
    }
    if (p.size() == 3 && is(p[1], path::auth) &&
        (is(p[2], path::login) || is(p[2], path::signup))) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        // These two routes stand above the common body check because they need no signed-in user,
        // so they check the syntax themselves.
        if (!c.body_ok) return refused(400, texts::bad_json);
        return is(p[2], path::login) ? log_in(c) : sign_up(c);
    }
    // An unknown area answers 404 before the sign-in check, so a mistyped path does not ask the
    // client to sign in. A new area has to be listed here as well as dispatched below, or it stays
    // unreachable.
    const bool known = is(p[1], path::tables) || is(p[1], path::games) || is(p[1], path::admin) ||
                       is(p[1], path::history) || is(p[1], path::standings) ||
                       is(p[1], path::friends) || is(p[1], path::invitations);
    if (!known) return refused(404, texts::no_route);
    if (!c.user) return refused(401, c.token_given ? texts::session_invalid : texts::not_signed_in);
    if (!c.body_ok) return refused(400, texts::bad_json);

    if (is(p[1], path::admin)) {
        // The one admin check for the admin routes: they do not repeat it. It runs before the rest
        // of the path is read, so a user without the right gets 403 for existing and unknown admin
        // paths alike.
        if (!c.user->is_admin) return refused(403, texts::admin_only);
        return admin_route(c, p);
    }
    if (is(p[1], path::games)) return game_route(c, p);
    if (is(p[1], path::history)) return history_route(c, p);
    if (is(p[1], path::standings)) return standings_route(c, p);
    if (is(p[1], path::friends)) return friends_route(c, p);
    if (is(p[1], path::invitations)) return invitations_route(c, p);

    // /api/tables...
    if (p.size() == 2) {
        if (c.is("GET")) return table_list(c, false, false);
        if (c.is("POST")) return create_table(c);
        return refused(405, texts::wrong_method);
    }
    // Has to come before the general three-segment route, which would take this word for a table
    // id.
    if (p.size() == 3 && is(p[2], path::mine)) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        const Table* t = _lobby.table_of(c.user->id);
        // Sitting at no table is a normal answer, status 200 with a null table, not a 404.
        return one_document("table", t ? table_text(*t) : QByteArray());
    }
    // Has to come before the table actions: they also take four segments ending in a join and
    // would read the word in the third as a table id. The code itself comes in the body, not in
    // the path.
    if (p.size() == 4 && is(p[2], path::code) && is(p[3], path::join)) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        Fields f(c.body);
        const auto code = f.text(QLatin1String(body::code), 64);
        if (f.failed()) return f.refusal();
        // Counted before the code is looked up, so a wrong code uses up a try just as a right one
        // does. A malformed body was refused above and uses none.
        if (_limiter && !_limiter->code_try(c.user->id, c.request.peer_address))
            return refused(429, texts::too_many_tries);
        const Table* t = _lobby.find_by_code(*code);
        // The code is resolved here first because a handover needs a table id. When no table is
        // found, the join below goes ahead and brings the refusal.
        if (t && handed_over(c, t->id)) return {answered_later, {}};
        auto done = _lobby.join_by_code(*c.user, *code);
        if (!done.ok()) return or_handed_over(c, t ? t->id : QString(), refused(done.refusal()));
        return {200, "{\"ok\":true,\"table\":" + table_text(*done.value()) + '}'};
    }
    if (p.size() == 3) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        const Table* t = _lobby.find(p[2]);
        // A table the user may not see gives the same 404 as one that does not exist, so the
        // answer does not reveal it. Admins skip that test.
        if (!t || (!c.user->is_admin && !_lobby.may_see(*t, c.user->id)))
            return refused(404, texts::table_not_found);
        return one_document("table", table_text(*t));
    }
    // Placed before the table actions, whose list does not hold this word and would answer 404.
    if (p.size() == 4 && is(p[3], path::invite)) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        return invite(c, p[2]);
    }
    // Removing a bot takes five segments, and its last two are joined with a slash into one action
    // name. Thus the list below covers both lengths, and table_action gets one of five known
    // names.
    if (p.size() == 4 || (p.size() == 5 && is(p[3], path::ai) && is(p[4], path::remove))) {
        const QString action =
            p.size() == 5 ? QLatin1String(path::ai) + u'/' + QLatin1String(path::remove) : p[3];
        static const QStringList actions = {
            QLatin1String(path::join), QLatin1String(path::leave), QLatin1String(path::ready),
            QLatin1String(path::ai), QLatin1String(path::ai) + u'/' + QLatin1String(path::remove)};
        // An unknown action is 404 whatever the method; a known one with the wrong method is 405.
        if (!actions.contains(action)) return refused(404, texts::no_route);
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        // Asked before acting, so that a table held by another process is changed there. When the
        // call comes back false the action runs here, and or_handed_over gives a lost lease one
        // more chance.
        if (handed_over(c, p[2])) return {answered_later, {}};
        return or_handed_over(c, p[2], table_action(c, p[2], action));
    }
    return refused(404, texts::no_route);
}

ApiResponse Api::sign_up(Context& c) {
    Fields f(c.body);
    const auto username = f.text(QLatin1String(body::username), 256);
    const auto email = f.text(QLatin1String(body::email), 512);
    const auto password = f.text(QLatin1String(body::password), 1024);
    if (f.failed()) return f.refusal();
    // The limiter is optional, and without one nothing is counted. It runs after the fields are
    // checked and before the password work is queued, so refused tries cost no hashing.
    if (_limiter && !_limiter->sign_up(c.request.peer_address))
        return refused(429, texts::too_many_tries);
    // The context is gone by the time the hash is ready, so the callback holds its own copy of the
    // reply. The names are trimmed but the password goes in as typed, since spaces may belong to
    // it. client_waiting lets queued work be dropped once the client has left; the reply then does
    // not run.
    _accounts.sign_up_later(
        username->trimmed(), email->trimmed(), *password,
        [this, reply = c.reply](const Outcome<SignIn>& done) { reply(signed_in(done)); },
        c.request.client_waiting);
    return {answered_later, {}};
}

ApiResponse Api::log_in(Context& c) {
    Fields f(c.body);
    const auto login = f.text(QLatin1String(body::email_or_username), 512);
    const auto password = f.text(QLatin1String(body::password), 1024);
    if (f.failed()) return f.refusal();
    // The login is trimmed for the limiter as for the accounts, so "ann" and " ann " count as one
    // name.
    if (_limiter && !_limiter->login(login->trimmed(), c.request.peer_address))
        return refused(429, texts::too_many_tries);
    _accounts.log_in_later(
        login->trimmed(), *password,
        [this, reply = c.reply](const Outcome<SignIn>& done) { reply(signed_in(done)); },
        c.request.client_waiting);
    return {answered_later, {}};
}

ApiResponse Api::signed_in(const Outcome<SignIn>& done) {
    if (!done.ok()) return refused(done.refusal());
    const SignIn& s = done.value();
    // A new login replaces the user's earlier one. The hashes of the replaced tokens are announced
    // before the new token is returned, so that connections still carrying them can be ended. The
    // list is empty when nothing was replaced.
    if (!s.ended_token_hashes.isEmpty()) _notifier->sign_ins_ended(s.ended_token_hashes);
    return ok(QJsonObject{
        {QLatin1String(body::token), s.token},
        {QLatin1String(body::user), documents::user_record(*_accounts.find(s.user_id))}});
}

// Renders the shared list once per lobby revision. The documents and ids are kept beside the
// finished body, so that lobby_list can put together a personal variant without rendering every
// table again.
void Api::renew_lobby_list() {
    LobbyListCache& cache = _lobby_list;
    cache.ids.clear();
    cache.documents.clear();
    const std::vector<const Table*> shown = _lobby.lobby_tables(Lobby::lobby_list_limit);
    for (const Table* t : shown) {
        cache.ids.push_back(t->id);
        cache.documents.push_back(table_text(*t));
    }
    // The count of open tables comes from the lobby and not from the rows, since the list stops at
    // lobby_list_limit and there may be more tables than it shows.
    cache.total = QByteArray::number(_lobby.open_count());
    cache.body = "{\"" + QByteArray(body::tables) + "\":[" + cache.documents.join(',') + "],\"" +
                 QByteArray(body::total) + "\":" + cache.total + '}';
    cache.revision = _lobby.revision();
}

ApiResponse Api::lobby_list(const Context& c) {
    if (_lobby_list.revision != _lobby.revision()) renew_lobby_list();
    const LobbyListCache& cache = _lobby_list;
    const Table* own = c.user ? _lobby.table_of(c.user->id) : nullptr;
    // Whoever sits at no table, or at one already listed, gets the shared text unchanged, which is
    // the cheap case.
    if (!own || std::find(cache.ids.begin(), cache.ids.end(), own->id) != cache.ids.end())
        return {200, cache.body};
    // The person's own table heads the list, in place of the last one listed.
    QByteArray body = "{\"" + QByteArray(body::tables) + "\":[" + table_text(*own);
    // One place is left for the person's own table. With a limit of 3 and 3 tables cached, min(3,
    // 2) = 2 others follow it and the third is left out; with 2 cached, both stay. The answer thus
    // keeps within the limit.
    const qsizetype others =
        std::min(cache.documents.size(), static_cast<qsizetype>(Lobby::lobby_list_limit) - 1);
    for (qsizetype i = 0; i < others; ++i)
        body += ',' + cache.documents[i];
    return {200, body + "],\"" + QByteArray(body::total) + "\":" + cache.total + '}'};
}

ApiResponse Api::table_list(Context& c, bool admin, bool all) {
    // The lobby's list has a cap and a total; the admin lists below have neither.
    if (!admin) return lobby_list(c);
    // Open tables and all tables are cached apart, each with its own revision, so that asking for
    // one does not overwrite the other.
    ListCache& cache = all ? _admin_all_list : _admin_open_list;
    if (cache.revision != _lobby.revision()) {
        QByteArray body = "{\"" + QByteArray(body::tables) + "\":[";
        bool first = true;
        for (const Table* t : _lobby.tables(all)) {
            if (!first) body += ',';
            first = false;
            body += table_text(*t);
        }
        cache.body = body + "]}";
        cache.revision = _lobby.revision();
    }
    return {200, cache.body};
}

ApiResponse Api::create_table(Context& c) {
    // The fields' types are checked here, their values by the lobby with the rules' own check.
    Fields f(c.body);
    TableRules rules;
    // The range is symmetric and fits an int, so the casts below lose nothing, while a negative or
    // absurd count still reaches the lobby's own check. Fields left out keep the defaults of
    // TableRules; capacity is held to 2 to 4 here and is 4 when absent.
    constexpr qint64 any = std::numeric_limits<int>::max();
    const auto set_count = f.integer(QLatin1String(doc::set_count), rules.set_count, -any, any);
    const auto baraj = f.integer(QLatin1String(doc::min_baraj), rules.baraj, -any, any);
    const auto move_time = f.integer(QLatin1String(doc::min_move_time), rules.move_secs, -any, any);
    const auto escalating = f.boolean(QLatin1String(doc::arttirmali), rules.escalating);
    const auto entry = f.integer(QLatin1String(doc::entry_chips), 0, -any, any);
    const auto wins = f.integer(QLatin1String(doc::min_wins_required), 0, -any, any);
    const auto played = f.integer(QLatin1String(doc::min_games_required), 0, -any, any);
    const auto capacity = f.integer(QLatin1String(doc::capacity), 4, 2, 4);
    const auto is_private = f.boolean(QLatin1String(body::private_table), false);
    if (f.failed()) return f.refusal();
    rules.set_count = static_cast<int>(*set_count);
    rules.baraj = static_cast<int>(*baraj);
    rules.move_secs = static_cast<int>(*move_time);
    rules.escalating = *escalating;
    rules.entry_chips = *entry;
    rules.min_wins_required = static_cast<int>(*wins);
    rules.min_games_required = static_cast<int>(*played);
    // Asked after the types are checked, so a malformed request does not use up the user's
    // allowance of new tables.
    if (_limiter && !_limiter->new_table(c.user->id, c.request.peer_address))
        return refused(429, texts::too_many_tries);
    auto done = _lobby.create(*c.user, rules, static_cast<int>(*capacity), *is_private);
    if (!done.ok()) return refused(done.refusal());
    return one_document("table", table_text(*done.value()));
}

ApiResponse Api::table_action(Context& c, const QString& id, const QString& action) {
    Fields f(c.body);
    std::optional<Outcome<const Table*>> done;
    if (is(action, path::join)) {
        done = _lobby.join(*c.user, id);
    } else if (is(action, path::leave)) {
        done = _lobby.leave(*c.user, id);
    } else if (is(action, path::ready)) {
        // A request without a body means ready; withdrawing takes an explicit false.
        const auto ready = f.boolean(QLatin1String(body::ready), true);
        if (f.failed()) return f.refusal();
        done = _lobby.set_ready(*c.user, id, *ready);
    } else if (is(action, path::ai)) {
        // Without seatIndex the seat stays empty and the lobby gets no particular seat to fill.
        std::optional<int> seat;
        if (c.body.contains(QStringLiteral("seatIndex"))) {
            const auto s = f.integer(QStringLiteral("seatIndex"), 0, -1000, 1000);
            if (f.failed()) return f.refusal();
            seat = static_cast<int>(*s);
        }
        done = _lobby.add_bot(*c.user, id, seat);
    } else {
        // The remaining action removes a bot, and there the seat is required. The wide range just
        // keeps the number within an int: seat 9 passes here although a table has at most 4 seats,
        // and the lobby judges it.
        const auto s = f.required_integer(QStringLiteral("seatIndex"), -1000, 1000);
        if (f.failed()) return f.refusal();
        done = _lobby.remove_bot(*c.user, id, static_cast<int>(*s));
    }
    if (!done->ok()) return refused(done->refusal());
    return {200, "{\"ok\":true,\"table\":" + table_text(*done->value()) + '}'};
}

bool Api::handed_over(Context& c, const QString& table_id) {
    // Without an owner call, as in a single process, nothing is handed over. True means the other
    // side now answers through the reply, and the caller must return answered_later. The reply is
    // passed without std::move, so it is still there for a normal answer or a second attempt after
    // a false.
    return _owner_call && _owner_call(table_id, c.request, c.reply);
}

ApiResponse Api::or_handed_over(Context& c, const QString& table_id, ApiResponse failed) {
    // A write refused for a lease this process has just lost stored nothing: the change is
    // the new owner's to make. Any other failure stands, one whose commit may have gone
    // through above all.
    if (failed.status == 500 && !table_id.isEmpty() && handed_over(c, table_id))
        return {answered_later, {}};
    return failed;
}

ApiResponse Api::game_route(Context& c, const QStringList& p) {
    // Starting names the table, not a game, since the game does not exist yet; hence the id in the
    // fourth segment.
    if (p.size() == 5 && is(p[2], path::table) && is(p[4], path::start)) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        if (handed_over(c, p[3])) return {answered_later, {}};
        auto done = _lobby.start(*c.user, p[3]);
        if (!done.ok()) return or_handed_over(c, p[3], refused(done.refusal()));
        return one_document("game", game_text_for(*done.value(), c.user->id));
    }
    if (p.size() == 4 && is(p[2], path::mine) && is(p[3], path::active)) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        const GameRecord* g = _games.active_game_of(c.user->id);
        // As with the user's own table, having no active game is a 200 with null.
        return one_document("game", g ? game_text_for(*g, c.user->id) : QByteArray());
    }
    if (p.size() == 3) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        const GameRecord* g = _games.find(p[2]);
        if (!g) return refused(404, texts::game_not_found);
        // Checked before the seat: a game whose seats cannot be had gets 409, instead of a 403
        // that would tell its own players they are not in it.
        if (!_games.seats_of(*g))
            return Api::error_response(409, QString::fromUtf8(engine::texts::GAME_UNREADABLE));
        // A negative seat means the user does not sit in this game. Onlookers have the watch route
        // below.
        if (_games.seat_of(*g, c.user->id) < 0) return refused(403, texts::not_a_player);
        return one_document("game", game_text_for(*g, c.user->id));
    }
    if (p.size() == 4 && is(p[3], path::watch)) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        // A game nobody may watch is not there: a private table's game without its code
        // answers as a game that never was.
        const GameRecord* g = _games.find(p[2]);
        // The code is optional and reads as an empty string when the query lacks it; may_watch
        // decides whether this user needs one.
        const QString code = c.request.query.queryItemValue(QLatin1String(path::code_query));
        if (!g || !_lobby.may_watch(*g, c.user->id, code))
            return refused(404, texts::game_not_found);
        return one_document("game", game_text_for(*g, c.user->id));
    }
    if (p.size() == 4 && (is(p[3], path::move) || is(p[3], path::surrender))) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        // The game is looked up here just to learn its table for the handover. Without an owner
        // call the id stays empty, and or_handed_over then returns failures as they are.
        const GameRecord* g = _owner_call ? _games.find(p[2]) : nullptr;
        // Copied before the lobby acts, so that the second handover attempt does not read through
        // the record after a move or surrender has worked on it.
        const QString table_id = g ? g->table_id : QString();
        if (g && handed_over(c, table_id)) return {answered_later, {}};
        if (is(p[3], path::surrender)) {
            auto done = _lobby.surrender(*c.user, p[2]);
            if (!done.ok()) return or_handed_over(c, table_id, refused(done.refusal()));
            return ok(QJsonObject{{QLatin1String(body::ok), true}});
        }
        // The body is read after the first handover attempt, so for a game held elsewhere the
        // fields are left to the process that takes the request.
        Fields f(c.body);
        const auto action = f.text(QLatin1String(protocol::move_request::action), 32);
        const auto payload = f.object(QLatin1String(protocol::move_request::payload));
        if (f.failed()) return f.refusal();
        auto done = _lobby.move(*c.user, p[2], *action, *payload);
        if (!done.ok()) return or_handed_over(c, table_id, refused(done.refusal()));
        // The same text as the push to the mover, written once for both.
        return one_document("game", game_text_for(*done.value(), c.user->id));
    }
    return refused(404, texts::no_route);
}

namespace {

namespace hk = protocol::history_key;

// A page's cursor: the end time and the id of its last game.
QString cursor_text(const HistoryLine& last) {
    // The id follows the time so that games which ended at the same moment still have a definite
    // place between pages.
    return last.finished_at + u',' + last.game_id;
}
std::optional<HistoryCursor> cursor_of(const QString& text) {
    // Two kinds of empty: a blank cursor gives an empty HistoryCursor, which is the first page,
    // while nullopt means a malformed one and becomes a 400.
    if (text.isEmpty()) return HistoryCursor{};
    const qsizetype comma = text.lastIndexOf(u',');
    // The split is at the last comma. A value of -1 means there is none and 0 means the time
    // before it is empty; both are refused, as is a tail that does not have the form of an object
    // id.
    if (comma <= 0 || !ids::is_object_id(text.mid(comma + 1))) return std::nullopt;
    return HistoryCursor{text.left(comma), text.mid(comma + 1)};
}

QJsonObject seat_document(const HistorySeat& h, const documents::UserLookup& users) {
    QJsonObject o{{QLatin1String(doc::seat), h.seat},
                  {QLatin1String(doc::is_ai), h.is_ai},
                  {QLatin1String(doc::surrendered), h.surrendered},
                  {QLatin1String(hk::placement), h.placement},
                  {QLatin1String(hk::total), h.score}};
    // The name recorded with the game wins, and the user's present name fills in when none was
    // recorded. The nested user object carries the present name instead, empty when the user is
    // not in memory. A seat without a user id, such as a bot's, gets no user object.
    QString name = h.name;
    if (!h.user_id.isEmpty()) {
        const User* u = users ? users(h.user_id) : nullptr;
        if (u && name.isEmpty()) name = u->username;
        o.insert(QLatin1String(doc::user),
                 QJsonObject{{QLatin1String(doc::ref_id), h.user_id},
                             {QLatin1String(doc::username), u ? u->username : QString()}});
    }
    o.insert(QLatin1String(doc::name), name);
    return o;
}

QJsonValue json_of(const QByteArray& text) {
    const QJsonDocument d = QJsonDocument::fromJson(text);
    // Text that does not parse gives an empty object, so one unreadable stored value does not fail
    // the whole answer.
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

const char* frame_kind(engine::Event::Kind k) {
    switch (k) {
    case engine::Event::Kind::Move:
        return hk::frame_move;
    case engine::Event::Kind::SetEnd:
        return hk::frame_set_end;
    case engine::Event::Kind::NewSet:
        return hk::frame_new_set;
    case engine::Event::Kind::GameEnd:
        return hk::frame_game_end;
    case engine::Event::Kind::Surrender:
        return hk::frame_surrender;
    case engine::Event::Kind::Presence:
        return hk::frame_presence;
    }
    // The switch has no default, so that compilers can warn when a new kind is left out; this line
    // covers a value outside the enumeration.
    return hk::frame_move;
}

// A frame's state: every hand, but not the results of the sets before, which the game's own
// list holds once (each frame would repeat them all).
QJsonObject frame_state(const engine::Game& game) {
    QJsonObject state = QJsonDocument::fromJson(game.admin_view_text()).object();
    state.remove(QLatin1String(doc::set_results));
    state.remove(QLatin1String(doc::last_set_result));
    return state;
}

} // namespace

namespace {

namespace sk = protocol::standing_key;

QJsonObject standing_document(const Standing& st, const documents::UserLookup& users) {
    // Users are looked up in memory, so a person not loaded here appears with an empty name but a
    // correct id.
    const User* u = users ? users(st.user_id) : nullptr;
    return {{QLatin1String(sk::place), double(st.place)},
            {QLatin1String(sk::user_id), st.user_id},
            {QLatin1String(sk::name), u ? u->username : QString()},
            {QLatin1String(sk::rating), rating::points(st.rating)},
            {QLatin1String(sk::provisional), rating::provisional(st.rating)},
            {QLatin1String(sk::games), st.games}};
}

// A page of the standings ends at its last row: its place, points and user id.
QString standing_cursor(const Standing& last) {
    return QStringLiteral("%1,%2,%3")
        .arg(last.place)
        .arg(rating::points(last.rating))
        .arg(last.user_id);
}
// The outer optional says whether the cursor could be read, the inner one whether there is one:
// blank text gives a present outer with an empty inner, meaning the first page, and nullopt means
// malformed.
std::optional<std::optional<Standing>> standing_cursor_of(const QString& text) {
    if (text.isEmpty()) return std::optional<Standing>{};
    const QStringList parts = text.split(u',');
    bool place_ok = false;
    bool points_ok = false;
    if (parts.size() != 3) return std::nullopt;
    Standing st;
    st.place = parts[0].toLongLong(&place_ok);
    // The cursor "12,1500,id" with a well-formed id gives place 12 and rating 1500. The rating
    // comes back as whole points, and the other fields of the Standing keep their defaults, so
    // this is a position to continue from and not a full row.
    st.rating.rating = parts[1].toInt(&points_ok);
    st.user_id = parts[2];
    if (!place_ok || !points_ok || st.place < 0 || !ids::is_object_id(st.user_id))
        return std::nullopt;
    return std::optional<Standing>{st};
}

} // namespace

ApiResponse Api::standings_route(Context& c, const QStringList& p) {
    if (!c.is("GET")) return refused(405, texts::wrong_method);
    Store& store = _games.store();
    // The rating changes of one finished game, by its id. For a user's first rated game there is
    // no earlier rating to show, so the value before is null.
    if (p.size() == 4 && is(p[2], path::games)) {
        QJsonArray changes;
        for (const RatingChange& ch : store.rating_changes(p[3])) {
            const User* u = _accounts.find(ch.user_id);
            changes.append(QJsonObject{
                {QLatin1String(sk::user_id), ch.user_id},
                {QLatin1String(sk::name), u ? u->username : QString()},
                {QLatin1String(sk::before),
                 ch.first ? QJsonValue(QJsonValue::Null) : QJsonValue(rating::points(ch.before))},
                {QLatin1String(sk::after), rating::points(ch.after)},
                {QLatin1String(sk::provisional), rating::provisional(ch.after)}});
        }
        return ok(QJsonObject{{QLatin1String(sk::changes), changes}});
    }
    if (p.size() != 2) return refused(404, texts::no_route);
    const std::optional<std::optional<Standing>> after = standing_cursor_of(
        c.request.query.queryItemValue(QLatin1String(path::after_query), QUrl::FullyDecoded));
    if (!after) return refused(400, texts::bad_cursor);
    bool number = false;
    int limit = c.request.query.queryItemValue(QLatin1String(path::limit_query)).toInt(&number);
    // A missing or unreadable limit gives a full page; a number out of range is pulled in and not
    // refused, so 0 becomes 1.
    if (!number) limit = standings_page;
    limit = std::clamp(limit, 1, standings_page);
    const std::vector<Standing> page = store.standings(*after, limit);
    QJsonArray rows;
    for (const Standing& st : page)
        rows.append(standing_document(st, users()));
    // A full page may have a successor, a short one cannot. When the rows end exactly at the
    // limit, the client gets a cursor and then an empty page with null. The limit is at least 1,
    // so a full page has a last row to take the cursor from.
    const QJsonValue next = int(page.size()) == limit ? QJsonValue(standing_cursor(page.back()))
                                                      : QJsonValue(QJsonValue::Null);
    QJsonValue me(QJsonValue::Null);
    QJsonArray around;
    // A user without a standing gets null for their own row and an empty list of neighbours.
    if (const std::optional<Standing> mine = store.standing_of(c.user->id)) {
        me = standing_document(*mine, users());
        for (const Standing& st : store.standings_around(*mine, standings_around))
            around.append(standing_document(st, users()));
    }
    return ok(QJsonObject{{QLatin1String(sk::standings), rows},
                          {QLatin1String(sk::next), next},
                          {QLatin1String(sk::me), me},
                          {QLatin1String(sk::around), around}});
}

namespace {

namespace fk = protocol::friend_key;

bool listed(const std::vector<QString>& ids, const QString& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool table_open(const Table& t) {
    return t.status == u"waiting" || t.status == u"ready";
}

} // namespace

const User* Api::user_by_name(const QString& name) {
    // Memory is tried first and the store second. A match in the store is then fetched by id
    // through find_or_read, so the result points at the accounts' own copy and not at the local
    // one, which ends with this function.
    if (const User* u = _accounts.find_by_name(name)) return u;
    const std::optional<User> stored = _games.store().find_user_by_name(name);
    return stored ? _accounts.find_or_read(stored->id) : nullptr;
}

ApiResponse Api::friends_route(Context& c, const QStringList& p) {
    Store& store = _games.store();
    const QString me = c.user->id;
    const QString now = iso_of(QDateTime::currentMSecsSinceEpoch());
    // Reads through to the store, because friends may have signed up at another process. A user
    // who cannot be found keeps the id and gets an empty name.
    const auto person = [this](const QString& id) {
        const User* u = _accounts.find_or_read(id);
        return QJsonObject{{QLatin1String(fk::user_id), id},
                           {QLatin1String(fk::name), u ? u->username : QString()}};
    };
    // Turns the result of a store write into the answer: false means it was not written and
    // becomes 503.
    const auto done = [](bool written) {
        return written ? ok(QJsonObject{{QLatin1String(body::ok), true}})
                       : refused(503, texts::store_failed);
    };
    if (p.size() == 2) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        const FriendLinks links = store.friend_links(me);
        const auto people = [&](const std::vector<QString>& ids) {
            QJsonArray out;
            for (const QString& id : ids)
                out.append(person(id));
            return out;
        };
        return ok(QJsonObject{{QLatin1String(fk::friends), people(links.friends)},
                              {QLatin1String(fk::requests_in), people(links.requests_in)},
                              {QLatin1String(fk::requests_out), people(links.requests_out)},
                              {QLatin1String(fk::blocked), people(links.blocked)}});
    }
    // A request by user name.
    if (p.size() == 3 && is(p[2], path::requests)) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        Fields f(c.body);
        const auto name = f.text(QLatin1String(body::username), 256);
        if (f.failed()) return f.refusal();
        const User* other = user_by_name(name->trimmed());
        if (!other) return refused(404, texts::user_not_found);
        if (other->id == me) return refused(400, texts::not_yourself);
        const FriendLinks mine = store.friend_links(me);
        // The sender's own block is told openly, since it is their doing and they can lift it. It
        // is tested first, so a blocked person cannot be asked by mistake.
        if (listed(mine.blocked, other->id)) return refused(409, texts::you_blocked_them);
        const auto answer = [](const char* state) {
            return ok(QJsonObject{{QLatin1String(fk::state), QLatin1String(state)}});
        };
        // Existing friends are reported without a write, so sending the request again changes
        // nothing.
        if (listed(mine.friends, other->id)) return answer(fk::state_friends);
        // Somebody who blocked the sender is not asked, and the sender is not told.
        if (listed(store.friend_links(other->id).blocked, me)) return answer(fk::state_sent);
        // When the other side has already asked, a request back counts as consent: the two become
        // friends at once instead of leaving two requests crossing each other.
        if (listed(mine.requests_in, other->id))
            return store.befriend(me, other->id, now) ? answer(fk::state_friends)
                                                      : refused(503, texts::store_failed);
        return store.put_friend_request(me, other->id, now) ? answer(fk::state_sent)
                                                            : refused(503, texts::store_failed);
    }
    if (p.size() == 5 && is(p[2], path::requests) &&
        (is(p[4], path::accept) || is(p[4], path::decline))) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        // Accepting needs a request that is really there, or anyone could make themselves a friend
        // by naming an id.
        if (!listed(store.friend_links(me).requests_in, p[3]))
            return refused(404, texts::no_friend_request);
        // The sender comes first when a request is dropped, as when it is put: here p[3] asked and
        // this user was asked.
        return done(is(p[4], path::accept) ? store.befriend(me, p[3], now)
                                           : store.drop_friend_request(p[3], me));
    }
    if (p.size() == 4 && is(p[2], path::blocks)) {
        // The form of the id is checked first, so text that cannot be an id does not reach the
        // lookup. The person is checked before the method, so an unknown user gives 404 even for a
        // method this route does not take.
        if (!ids::is_object_id(p[3]) || !_accounts.find_or_read(p[3]))
            return refused(404, texts::user_not_found);
        if (p[3] == me) return refused(400, texts::not_yourself);
        if (c.is("POST")) return done(store.block(me, p[3], now));
        if (c.is("DELETE")) return done(store.unblock(me, p[3]));
        return refused(405, texts::wrong_method);
    }
    if (p.size() == 3) {
        if (!c.is("DELETE")) return refused(405, texts::wrong_method);
        return done(store.unfriend(me, p[2]));
    }
    return refused(404, texts::no_route);
}

ApiResponse Api::invite(Context& c, const QString& table_id) {
    Store& store = _games.store();
    Fields f(c.body);
    const auto to = f.text(QLatin1String(fk::user_id), 64);
    if (f.failed()) return f.refusal();
    const Table* t = _lobby.find(table_id);
    // Invitations make sense while the table still waits for players; one already playing answers
    // as if it were not there.
    if (!t || !table_open(*t)) return refused(404, texts::table_not_found);
    if (std::none_of(t->seats.begin(), t->seats.end(),
                     [&](const Seat& s) { return s.user_id == c.user->id; }))
        return refused(403, texts::not_seated);
    if (!listed(store.friend_links(c.user->id).friends, *to))
        return refused(403, texts::not_a_friend);
    // Prepared once, so that the answer for a blocked invitation is the same as for a delivered
    // one.
    const auto sent = ok(QJsonObject{{QLatin1String(body::ok), true}});
    // Somebody who blocked the one who invites is not asked, and that one is not told.
    if (listed(store.friend_links(*to).blocked, c.user->id)) return sent;
    if (!store.put_invitation(
            {*to, table_id, c.user->id, iso_of(QDateTime::currentMSecsSinceEpoch())}))
        return refused(503, texts::store_failed);
    // Called after the invitation is stored, so that whoever is alerted by it can already find it
    // in their list.
    if (_invited) _invited(*to);
    return sent;
}

ApiResponse Api::invitations_route(Context& c, const QStringList& p) {
    Store& store = _games.store();
    const QString me = c.user->id;
    if (p.size() == 2) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        // An invitation lasts while its table waits; one to a table the user already sits
        // at is answered.
        QJsonArray out;
        for (const Invitation& i : store.invitations_to(me)) {
            const Table* t = _lobby.find(i.table_id);
            if (!t || !table_open(*t)) {
                // Reading the list also clears it: invitations to tables that are gone or have
                // started are dropped here. The result is ignored, because a failed drop leaves
                // the entry out of this answer anyway and is tried again at the next reading.
                store.drop_invitation(me, i.table_id);
                continue;
            }
            // Skipped but not dropped by this loop, so one still in the store shows again if the
            // user leaves while the table is open.
            if (std::any_of(t->seats.begin(), t->seats.end(),
                            [&](const Seat& s) { return s.user_id == me; }))
                continue;
            const User* from = _accounts.find_or_read(i.from_id);
            out.append(
                QJsonObject{{QLatin1String(fk::table_id), i.table_id},
                            {QLatin1String(fk::table_name), t->name},
                            {QLatin1String(fk::from_id), i.from_id},
                            {QLatin1String(fk::from_name), from ? from->username : QString()}});
        }
        return ok(QJsonObject{{QLatin1String(fk::invitations), out}});
    }
    if (p.size() == 4 && is(p[3], path::decline)) {
        if (!c.is("POST")) return refused(405, texts::wrong_method);
        return store.drop_invitation(me, p[2]) ? ok(QJsonObject{{QLatin1String(body::ok), true}})
                                               : refused(503, texts::store_failed);
    }
    return refused(404, texts::no_route);
}

ApiResponse Api::history_route(Context& c, const QStringList& p) {
    if (!c.is("GET")) return refused(405, texts::wrong_method);
    Store& store = _games.store();
    if (p.size() == 2) {
        QString user_id = c.user->id;
        const QString asked = c.request.query.queryItemValue(QLatin1String(path::user_query));
        // Naming oneself is the same as leaving the user out; another person's history takes the
        // admin right.
        if (!asked.isEmpty() && asked != user_id) {
            if (!c.user->is_admin) return refused(403, texts::not_your_game);
            user_id = asked;
        }
        const std::optional<HistoryCursor> after = cursor_of(
            c.request.query.queryItemValue(QLatin1String(path::after_query), QUrl::FullyDecoded));
        if (!after) return refused(400, texts::bad_cursor);
        bool number = false;
        int limit = c.request.query.queryItemValue(QLatin1String(path::limit_query)).toInt(&number);
        // As with the standings, an unreadable limit takes the default, but here the most a client
        // may ask for is a separate, named bound.
        if (!number) limit = history_page;
        limit = std::clamp(limit, 1, history_page_most);
        const std::vector<HistoryLine> lines = store.history_of(user_id, *after, limit);
        QJsonArray games;
        for (const HistoryLine& l : lines) {
            QJsonObject o = seat_document(l.seat, users());
            o.insert(QLatin1String(doc::ref_id), l.game_id);
            o.insert(QLatin1String(hk::table_name), l.table_name);
            o.insert(QLatin1String(hk::finished_at), l.finished_at);
            o.insert(QLatin1String(hk::sets), l.sets);
            games.append(o);
        }
        // The cursor is given when the page came back full, so the last page may be followed by
        // one empty page.
        const QJsonValue next = int(lines.size()) == limit ? QJsonValue(cursor_text(lines.back()))
                                                           : QJsonValue(QJsonValue::Null);
        return ok(QJsonObject{{QLatin1String(hk::games), games}, {QLatin1String(hk::next), next}});
    }
    if (p.size() == 3 && is(p[2], path::stats)) {
        const HistoryStats s = store.history_stats(c.user->id);
        // An average over nothing is null, not zero: placements summing to 7 over 3 games give
        // 2.33, while a user without games gets null and no division by zero.
        const auto per = [](qint64 sum, qint64 count) {
            return count > 0 ? QJsonValue(double(sum) / double(count))
                             : QJsonValue(QJsonValue::Null);
        };
        return ok(QJsonObject{
            {QLatin1String(hk::stats),
             QJsonObject{{QLatin1String(hk::games), s.games},
                         {QLatin1String(hk::wins), s.wins},
                         {QLatin1String(hk::average_placement), per(s.placement_sum, s.games)},
                         {QLatin1String(hk::sets), double(s.sets)},
                         {QLatin1String(hk::sets_opened), double(s.sets_opened)},
                         {QLatin1String(hk::doubles), double(s.sets_double)},
                         {QLatin1String(hk::average_penalty), per(s.penalty, s.sets)},
                         {QLatin1String(hk::bot_sets), double(s.bot_sets)},
                         {QLatin1String(hk::bot_score), double(s.bot_score)}}}});
    }
    if (p.size() != 3) return refused(404, texts::no_route);
    const std::optional<KeptGame> kept = store.kept_game(p[2]);
    if (!kept) return refused(404, texts::kept_game_not_found);
    const GameSummary& s = kept->summary;
    // Having held a seat in the game is what opens it, so each of its players may replay it in
    // full, all hands included. Admins may see it too.
    const bool mine = std::any_of(s.seats.begin(), s.seats.end(),
                                  [&](const HistorySeat& h) { return h.user_id == c.user->id; });
    if (!mine && !c.user->is_admin) return refused(403, texts::not_your_game);
    QJsonArray players;
    for (const HistorySeat& h : s.seats)
        players.append(seat_document(h, users()));
    QJsonArray sets;
    for (const SetRecord& r : kept->sets)
        sets.append(QJsonObject{{QLatin1String(doc::set_no), r.set_no},
                                {QLatin1String(hk::record), json_of(r.state)}});
    QJsonArray frames;
    QString why;
    // The frames are not stored: they are made by playing the kept log again. The callback runs
    // for the steps of that replay and turns each into at most one frame.
    const bool played = history::replay(
        kept->log,
        [&](const history::ReplayStep& step) {
            // An entry that sets the whole state gets a frame even without events, since it is
            // where the picture begins or jumps. Other entries without events changed nothing
            // worth showing and are skipped.
            const bool whole =
                kept->log[step.entry].kind == u"start" || kept->log[step.entry].kind == u"state";
            if (step.events.empty() && !whole) return;
            QJsonArray moves;
            const char* kind = hk::frame_start;
            int seat = -1;
            for (const engine::Event& ev : step.events) {
                // The last event names the frame. A move that ends the set gives the events Move
                // and SetEnd, hence one frame of the set-end kind whose moves list still holds the
                // move. Without events the kind stays the start one.
                kind = frame_kind(ev.kind);
                // The frame's own seat is set for a surrender alone and is -1 otherwise; each move
                // carries its seat in the list.
                if (ev.kind == engine::Event::Kind::Surrender) seat = ev.seat;
                if (ev.kind != engine::Event::Kind::Move) continue;
                moves.append(QJsonObject{
                    {QLatin1String(protocol::move_request::action), engine::action_name(ev.action)},
                    {QLatin1String(doc::seat), ev.seat},
                    {QLatin1String(hk::automatic), ev.automatic}});
            }
            frames.append(QJsonObject{{QLatin1String(hk::at), double(step.at_ms)},
                                      {QLatin1String(hk::kind), QLatin1String(kind)},
                                      {QLatin1String(hk::moves), moves},
                                      {QLatin1String(doc::seat), seat},
                                      {QLatin1String(hk::state), frame_state(*step.game)}});
        },
        &why);
    // Frames gathered before the failure are thrown away, so the client does not take part of a
    // game for the whole. The reason goes to the log, and the client hears a fixed text.
    if (!played) {
        qWarning("kept game %s: %s", qPrintable(s.game_id), qPrintable(why));
        return refused(409, texts::replay_failed);
    }
    return ok(QJsonObject{
        {QLatin1String(hk::game), QJsonObject{{QLatin1String(doc::ref_id), s.game_id},
                                              {QLatin1String(doc::table), s.table_id},
                                              {QLatin1String(hk::table_name), s.table_name},
                                              {QLatin1String(doc::rules), json_of(s.rules)},
                                              {QLatin1String(hk::started_at), s.started_at},
                                              {QLatin1String(hk::finished_at), s.finished_at},
                                              {QLatin1String(doc::winner_seat), s.winner_seat},
                                              {QLatin1String(doc::set_results), json_of(s.results)},
                                              {QLatin1String(doc::players), players},
                                              {QLatin1String(hk::sets), sets},
                                              {QLatin1String(hk::frames), frames}}}});
}

ApiResponse Api::admin_route(Context& c, const QStringList& p) {
    if (p.size() == 3 && is(p[2], path::tables)) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        const QString all = c.request.query.queryItemValue(QLatin1String(path::all_query));
        // Just "1" and "true" ask for all tables; anything else, "yes" included, lists the open
        // ones.
        return table_list(c, true, all == u"1" || all == u"true");
    }
    if (p.size() == 4 && is(p[2], path::tables)) {
        if (!c.is("DELETE")) return refused(405, texts::wrong_method);
        auto done = _lobby.remove(p[3]);
        if (!done.ok()) return refused(done.refusal());
        return ok(QJsonObject{{QLatin1String(body::ok), true}});
    }
    if (p.size() == 5 && is(p[2], path::tables) && is(p[4], path::game)) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        const Table* t = _lobby.find(p[3]);
        if (!t) return refused(404, texts::table_not_found);
        const GameRecord* g = t->current_game.isEmpty() ? nullptr : _games.find(t->current_game);
        // The watch is recorded before the full view is given out, and a failed record refuses the
        // request, so no admin sees all hands here without a trace. A table without a game shows
        // nothing and records nothing.
        if (g)
            if (auto recorded = _lobby.record_admin_watch(*c.user, *g); !recorded.ok())
                return refused(recorded.refusal());
        return one_document("game", g ? _games.full_document_text(*g, users()) : QByteArray());
    }
    if (p.size() == 4 && is(p[2], path::games)) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        const GameRecord* g = _games.find(p[3]);
        if (!g) return refused(404, texts::game_not_found);
        // The same rule as for the table's game above: record first, then show.
        if (auto recorded = _lobby.record_admin_watch(*c.user, *g); !recorded.ok())
            return refused(recorded.refusal());
        return one_document("game", _games.full_document_text(*g, users()));
    }
    if (p.size() == 3 && is(p[2], path::watches)) {
        if (!c.is("GET")) return refused(405, texts::wrong_method);
        QJsonArray list;
        for (const AdminWatch& w : _lobby.admin_watches(admin_watches_listed)) {
            // Reads through to the store, so that an admin who signed up at another process is
            // named too.
            const User* who = _accounts.find_or_read(w.admin_id);
            list.append(QJsonObject{
                {QLatin1String(doc::user),
                 QJsonObject{{QLatin1String(doc::ref_id), w.admin_id},
                             {QLatin1String(doc::username), who ? who->username : QString()}}},
                {QLatin1String(doc::watched_game), w.game_id},
                {QLatin1String(doc::table), w.table_id},
                {QLatin1String(doc::watched_at), w.at}});
        }
        return ok(QJsonObject{{QLatin1String(path::watches), list}});
    }
    if (p.size() == 3 && is(p[2], path::settings)) {
        if (c.is("PUT")) {
            Fields f(c.body);
            const auto limit = f.required_integer(QLatin1String(doc::max_open_tables), 1,
                                                  Lobby::max_open_tables_in_lobby);
            // The general text about a bad field is replaced by one about the limit; the status is
            // 400 in both cases.
            if (f.failed()) return refused(400, texts::bad_limit);
            auto done = _lobby.set_max_open_tables(static_cast<int>(*limit));
            if (!done.ok()) return refused(done.refusal());
        } else if (!c.is("GET")) {
            return refused(405, texts::wrong_method);
        }
        // PUT and GET share this answer. After a change the limit is read back from the lobby, so
        // the client sees the value in force and not an echo of its own.
        return ok(
            QJsonObject{{QLatin1String(doc::max_open_tables), _lobby.settings().max_open_tables},
                        {QStringLiteral("openCount"), _lobby.open_count()}});
    }
    return refused(404, texts::no_route);
}

} // namespace vorta::server
