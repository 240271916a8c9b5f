#pragma once
// A game through the real server: two people (seats 0 and 1, each with a realtime peer in the
// game's room) and two bots, on a clock the test moves by hand. Every reply a person gets is
// checked against the administrator's full view: no card of another player's hand may appear
// in it. The pushes each peer received can be checked the same way afterwards.

#include "engine_fixture.h"
#include "server_fixture.h"

#include <QJsonDocument>
#include <memory>

namespace game_table {

using vorta::server::testing::Account;
using vorta::server::testing::Reply;
using vorta::server::testing::TestServer;
using vorta::server::testing::WsPeer;

inline constexpr qint64 START_MS = 1'700'000'000'000;

// The events in the frames a peer received, in order.
inline std::vector<std::pair<QString, QJsonObject>> events_of(const WsPeer& peer) {
    std::vector<std::pair<QString, QJsonObject>> out;
    for (const QString& f : peer.frames) {
        if (!f.startsWith(QStringLiteral("42"))) continue;
        const QJsonArray a = QJsonDocument::fromJson(f.mid(f.indexOf(u'[')).toUtf8()).array();
        if (a.size() >= 2) out.emplace_back(a[0].toString(), a[1].toObject());
    }
    return out;
}

// What is wrong with what `seat` was shown in a game document: a hand not its own, set-end
// hands outside the pause after a set. Empty when nothing is.
inline QString redaction_problem(const QJsonObject& game_doc, int seat) {
    const QJsonObject e = game_doc.value("engineState").toObject();
    for (const QJsonValue& v : e.value("players").toArray()) {
        const QJsonObject p = v.toObject();
        const int s = p.value("seat").toInt(-1);
        if (s != seat && p.contains("hand")) return QString("seat %1's hand shown").arg(s);
        // A seat given up to a bot sees no hand at all, not even its old one.
        if (s == seat && p.contains("hand") &&
            p.value("hand").toArray().size() != p.value("handCount").toInt(-1))
            return "own hand and its count differ";
    }
    if (e.contains("deck")) return "deck shown";
    const bool pause = e.value("phase").toString() == "setEnd";
    if (!pause && !e.value("setEndHands").isNull()) return "set-end hands outside the pause";
    return {};
}

// A card of another seat's hand (from the full view) named anywhere in the document text.
inline QString leaked_card(const QByteArray& doc_text, const QJsonObject& full_engine, int seat) {
    if (full_engine.value("phase").toString() == "setEnd") return {};
    for (const QJsonValue& v : full_engine.value("players").toArray()) {
        const QJsonObject p = v.toObject();
        if (p.value("seat").toInt() == seat) continue;
        for (const QJsonValue& c : p.value("hand").toArray())
            if (doc_text.contains('"' + c.toString().toUtf8() + '"')) return c.toString();
    }
    return {};
}

class GameTable {
    std::shared_ptr<qint64> _now;

public:
    // Declared before the peers, so that they close before the server goes.
    TestServer server;

    GameTable()
        : _now(std::make_shared<qint64>(START_MS)),
          server([now = _now](vorta::server::ServerConfig& c) {
              c.clock = [now] { return *now; };
              // The same games at every run.
              c.game_seeds = [seed = std::make_shared<quint64>(0)] { return ++*seed; };
              // Timers run only when the test moves the clock.
              c.engine_timers = false;
          }) {}

    // Starts a four-seat table with the given table rules; both people join its game room.
    bool open(QJsonObject rules = {}) {
        if (!server.start()) return false;
        people[0] = server.sign_up("ayse");
        people[1] = server.sign_up("mehmet");
        admin = server.sign_up("yonetici");
        server.make_admin("yonetici");
        rules["capacity"] = 4;
        table = server.request("POST", "/api/tables", rules, people[0].token)
                    .json.value("table")
                    .toObject()
                    .value("_id")
                    .toString();
        if (server.request("POST", "/api/tables/" + table + "/join", {}, people[1].token).status !=
            200)
            return false;
        for (int seat : {2, 3})
            server.request("POST", "/api/tables/" + table + "/ai", {{"seatIndex", seat}},
                           people[0].token);
        game = server.request("GET", "/api/games/mine/active", {}, people[0].token)
                   .json.value("game")
                   .toObject()
                   .value("_id")
                   .toString();
        return !game.isEmpty() && join_peers();
    }

    bool join_peers() {
        for (int s = 0; s < 2; ++s) {
            peers[s] = std::make_unique<WsPeer>();
            if (!peers[s]->open(server.ws_url(people[s].token))) return false;
            peers[s]->emit_event("game:join", {{"gameId", game}});
            if (!peers[s]->wait_event("game:state")) return false;
        }
        return true;
    }

    qint64 now() const { return *_now; }

    // A person's move; the reply is checked for cards of the other hands.
    Reply move(int seat, const QString& action, const QJsonObject& payload = {}) {
        const Reply r =
            server.request("POST", "/api/games/" + game + "/move",
                           {{"action", action}, {"payload", payload}}, people[seat].token);
        check_reply(r, seat);
        return r;
    }

    // The engine state as the person at `seat` gets it from a refresh.
    QJsonObject view(int seat) {
        const Reply r = server.request("GET", "/api/games/" + game, {}, people[seat].token);
        check_reply(r, seat);
        return r.json.value("game").toObject().value("engineState").toObject();
    }

    // The administrator's engine state, with every hand.
    QJsonObject full() {
        return server.request("GET", "/api/admin/games/" + game, {}, admin.token)
            .json.value("game")
            .toObject()
            .value("engineState")
            .toObject();
    }

    // Moves the clock on and lets the server's timers and bots act.
    void pass(qint64 ms) {
        *_now += ms;
        server.app().lobby().advance_games();
    }

    vorta::engine::Game& live() { return *server.app().games().live(game); }

    // Lays out a scripted deal on the running game and stores it.
    bool arrange(const fixture::Deal& deal,
                 const std::function<void(vorta::engine::Game&)>& poke = {}) {
        fixture::arrange(live(), deal, now());
        if (poke) poke(live());
        live().take_events();
        return server.app().games().store_live(game);
    }

    // Every game document pushed to the peers so far, checked as the replies are.
    QString push_problem() {
        for (int s = 0; s < 2; ++s) {
            if (!peers[s] || !peers[s]->sync()) return "peer lost";
            for (const auto& [name, payload] : events_of(*peers[s])) {
                if (name != "game:state") continue;
                const QString p = redaction_problem(payload.value("game").toObject(), s);
                if (!p.isEmpty()) return QString("push to seat %1: %2").arg(s).arg(p);
            }
        }
        return {};
    }

    QString first_problem;

    Account people[2];
    Account admin;
    QString table;
    QString game;
    std::unique_ptr<WsPeer> peers[2];

private:
    void check_reply(const Reply& r, int seat) {
        if (!first_problem.isEmpty() || !r.json.contains("game")) return;
        const QJsonObject doc = r.json.value("game").toObject();
        QString p = redaction_problem(doc, seat);
        if (p.isEmpty()) {
            const QString card = leaked_card(r.raw, full(), seat);
            if (!card.isEmpty()) p = "card " + card + " of another hand named";
        }
        if (!p.isEmpty()) first_problem = QString("reply to seat %1: %2").arg(seat).arg(p);
    }
};

inline int seat_on_turn(const QJsonObject& e) {
    return e.value("currentTurnSeat").toInt(-1);
}

inline QJsonObject player_of(const QJsonObject& e, int seat) {
    return e.value("players").toArray()[seat].toObject();
}

inline QStringList hand_of(const QJsonObject& e, int seat) {
    QStringList out;
    for (const QJsonValue& v : player_of(e, seat).value("hand").toArray())
        out << v.toString();
    return out;
}

inline QStringList list_of(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& c : v.toArray())
        out << c.toString();
    return out;
}

} // namespace game_table
