#pragma once
// Small game documents for the game screen's tests, and a link to a fake server that
// records the moves and answers when the test says so.

#include "client/screens/game/game_controller.h"
#include "client/screens/game/game_doc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <deque>

namespace game_fixture {

using namespace vorta::game;
namespace online_rules = vorta::online_rules;

// JSON is written with single quotes in the tests (the meta-object compiler cannot read raw
// strings); these turn them into double quotes.
inline QByteArray dq(QByteArray json) {
    return json.replace('\'', '"');
}
inline QString q(const char* text) {
    return QString::fromUtf8(dq(text));
}
inline QJsonObject obj(const QByteArray& json) {
    return QJsonDocument::fromJson(dq(json)).object();
}
inline QJsonArray arr(const QByteArray& json) {
    return QJsonDocument::fromJson(dq(json)).array();
}

inline QJsonArray cards(std::initializer_list<const char*> list) {
    QJsonArray a;
    for (const char* c : list)
        a.append(QString::fromLatin1(c));
    return a;
}

// A four-seat game: seat 0 is the person the tests play, seat 1 another person, 2 and 3 bots.
inline QJsonObject game_json(const QJsonObject& engine) {
    QJsonObject g = obj("{'_id':'g1','table':'t1','status':'playing','players':["
                        "{'seat':0,'user':{'_id':'me','username':'Ben'}},"
                        "{'seat':1,'user':{'_id':'u2','username':'Ayse'}},"
                        "{'seat':2,'isAI':true,'aiName':'Bot Ali'},"
                        "{'seat':3,'isAI':true}]}");
    if (!engine.isEmpty()) g.insert("engineState", engine);
    return g;
}

// An engine state where seat 0 is on turn with this hand; `extra` keys override.
inline QJsonObject engine_json(const QJsonArray& hand, const QJsonObject& extra = {},
                               const QJsonObject& me = {}) {
    QJsonObject e{{"phase", "playing"},
                  {"currentSet", 1},
                  {"rules", obj("{'setCount':9,'baraj':51}")},
                  {"currentTurnSeat", 0},
                  {"turnDrawn", false},
                  {"deckCount", 40},
                  {"discard", cards({"C-9#1"})}};
    QJsonObject mine{{"seat", 0}, {"hand", hand}, {"handCount", hand.size()}, {"playedTurn", true}};
    for (auto it = me.begin(); it != me.end(); ++it)
        mine.insert(it.key(), it.value());
    e.insert("players",
             QJsonArray{mine, obj("{'seat':1,'handCount':14}"), obj("{'seat':2,'handCount':14}"),
                        obj("{'seat':3,'handCount':14}")});
    for (auto it = extra.begin(); it != extra.end(); ++it)
        e.insert(it.key(), it.value());
    return e;
}

// A busy moment of a set: ten table melds, fifteen cards in the drawn hand of seat 0, which
// has opened; `extra` keys add to it or override.
inline QJsonObject busy_table(const QJsonObject& extra = {}) {
    QJsonObject e = obj("{'turnDrawn':true,'scores':[10,-20,35,0],'gosterge':'H-7#1',"
                        "'melds':[{'owner':1,'cards':['S-4#2','S-5#1','S-6#1']},"
                        "{'owner':0,'cards':['H-Q#1','H-K#2','H-A#1']},"
                        "{'owner':-1,'cards':['C-3#1','C-4#1','JOKER#2','C-6#1']},"
                        "{'owner':2,'cards':['D-2#1','D-3#1','D-4#1','D-5#1','D-6#1']},"
                        "{'owner':1,'cards':['S-9#1','H-9#3','D-9#1']},"
                        "{'owner':3,'cards':['C-10#1','C-J#1','C-Q#2']},"
                        "{'owner':2,'cards':['H-2#1','H-3#1','H-4#1']},"
                        "{'owner':1,'cards':['S-J#1','H-J#1','D-J#1','C-J#2']},"
                        "{'owner':3,'cards':['D-K#1','D-A#1','D-Q#2']},"
                        "{'owner':0,'cards':['S-7#1','S-8#1','S-9#2']}]}");
    for (auto it = extra.begin(); it != extra.end(); ++it)
        e.insert(it.key(), it.value());
    return engine_json(
        cards({"S-2#1", "S-3#1", "S-4#1", "H-9#1", "H-9#2", "D-Q#1", "C-Q#1", "S-Q#1", "JOKER#1",
               "C-5#1", "D-7#1", "H-K#1", "S-A#1", "C-2#1", "D-10#1"}),
        e, obj("{'opened':true}"));
}

inline QJsonArray melds(std::initializer_list<std::pair<int, QJsonArray>> list) {
    QJsonArray a;
    for (const auto& [owner, cards] : list)
        a.append(QJsonObject{{"owner", owner}, {"cards", cards}});
    return a;
}

// The fake server behind the controller.
struct FakeServer {
    QJsonObject game;
    std::vector<MoveRequest> moves;
    std::deque<GameLink::Done> pending; // replies the test has not given yet
    int fetches = 0, surrenders = 0, leaves = 0, quits = 0;
    bool admin = false;
    bool has_game = true;
    bool channel_down = false;
    QStringList log;
    qint64 now = 1000;

    GameLink link() {
        GameLink l;
        l.read_doc = [this] { return read_game(game, 0); };
        l.apply_game = [this](const QJsonObject& g) { game = g; };
        l.send_move = [this](const MoveRequest& m, GameLink::Done done) {
            moves.push_back(m);
            pending.push_back(std::move(done));
        };
        l.fetch_game = [this](GameLink::Done done) {
            ++fetches;
            pending.push_back(std::move(done));
        };
        l.has_game_id = [this] { return has_game; };
        l.surrender = [this](GameLink::Done done) {
            ++surrenders;
            pending.push_back(std::move(done));
        };
        l.leave_to_lobby = [this] { ++leaves; };
        l.quit_to_lobby = [this] { ++quits; };
        l.admin_watch = [this] { return admin; };
        l.connection_down = [this] { return channel_down; };
        l.log_error = [this](const QString& s) { log << s; };
        l.now_ms = [this] { return now; };
        l.unix_ms = [this] { return now; };
        return l;
    }
    // Answers the oldest request.
    void answer(const QJsonObject& result) {
        GameLink::Done done = std::move(pending.front());
        pending.pop_front();
        done(result);
    }
    void answer_game(const QJsonObject& g) { answer(QJsonObject{{"game", g}}); }
    void refuse(const QString& error) { answer(QJsonObject{{"error", error}}); }
};

// "ACTION {payload}", the payload written with single quotes like the tests' JSON.
inline QString move_text(const MoveRequest& m) {
    return m.action + " " +
           QString::fromUtf8(QJsonDocument(m.payload).toJson(QJsonDocument::Compact))
               .replace('"', '\'');
}

} // namespace game_fixture
