// Moves through the HTTP API on scripted deals: each scenario lays out the cards, plays a
// list of moves (each must pass, or be refused with the text the player reads) and then
// checks what both people see. Then the turn timer's moves and the end of a set.

#include "game_table.h"
#include "server/engine/texts.h"
#include "server_test_main.h"

#include <QTest>
#include <map>

using namespace game_table;
using fixture::Deal;
using fixture::id;
namespace t = vorta::engine::texts;
namespace eng = vorta::engine;

namespace {

// One move and the answer it must get. `status` is compared only when `error` is set; a move that
// must pass has to answer 200.
struct Step {
    int seat;
    QString action;
    QJsonObject payload;
    QString error;    // empty: the move must pass
    int status = 409; // of a refused move: 400 for a payload the move cannot read
};

// scenario() opens a table with `rules`, hands `deal` and `poke` to arrange(), plays `steps` in
// order and runs `check` last. `poke` sets what a deal cannot say, such as who has opened, and may
// be empty.
struct Scenario {
    QJsonObject rules;
    Deal deal;
    std::function<void(eng::Game&)> poke;
    std::vector<Step> steps;
    std::function<void(GameTable&)> check;
};

// A reference into the running engine's own state: writing through it changes the game at once,
// without a move. The checks also read through it what they do not take from a view.
eng::PlayerState& seat_state(eng::Game& g, int seat) {
    return g.engine().mutable_state().players[static_cast<size_t>(seat)];
}

// The seats are copied into a vector because the returned function runs much later, when the array
// behind the initializer_list is gone.
std::function<void(eng::Game&)> opened(std::initializer_list<int> list) {
    return [seats = std::vector<int>(list)](eng::Game& g) {
        for (int s : seats)
            seat_state(g, s).opened = true;
    };
}

QJsonObject card(const char* c) {
    return {{"cardId", id(c)}};
}
// `meld` counts the table's melds from 0. `pos` is the end to lay at: "bas" puts the card before
// the meld's first, "son" after its last.
QJsonObject isle(const char* c, int meld, const char* pos) {
    return {{"cardId", id(c)}, {"meldIdx", meld}, {"position", pos}};
}
// `c` is the card given from the hand, not the joker wanted; the joker is found through the meld
// alone.
QJsonObject joker(const char* c, int meld) {
    return {{"giveCard", id(c)}, {"meldIdx", meld}};
}
// Each string is one group, its cards parted by spaces. Without `cift` the payload has no "mode"
// field at all.
QJsonObject groups(std::initializer_list<const char*> gs, bool cift = false) {
    QJsonArray a;
    for (const char* g : gs)
        a.append(fixture::ids(g));
    QJsonObject o{{"groups", a}};
    if (cift) o["mode"] = "cift";
    return o;
}
QString fill(const char* text, std::initializer_list<std::string> args) {
    return QString::fromStdString(t::fill(text, args));
}
// Keeps the written order, so comparing with a meld or the discard pile checks the order of the
// cards as well.
QStringList ids(const char* written) {
    return list_of(fixture::ids(written));
}

// The replacement works on the hand's text and hits every occurrence, also inside a longer name:
// "S-3" would change "S-3#2" too. A `from` that does not occur leaves the hand as it was. In
// nested calls the inner one is applied first.
Deal with_hand(int seat, const char* from, const char* to, Deal d = fixture::base_deal()) {
    d.hands[static_cast<size_t>(seat)].replace(from, to);
    return d;
}

// Built anew on each call and keyed by name: a second scenario under the same name would replace
// the first without a word. The rows run in the order of the names, not in the order written here.
std::map<QString, Scenario> scenarios() {
    std::map<QString, Scenario> all;
    const QJsonObject none;

    all["AK card given back"] = {{},
                                 fixture::base_deal(),
                                 [](eng::Game& g) { seat_state(g, 0).played_turn = true; },
                                 {{0, "YAKAL", none, t::NO_FREE_TAKE},
                                  {0, "AKAL", none, {}},
                                  {0, "KAGITAT", card("S-K"), t::AK_PENDING},
                                  {0, "GERIAL", none, {}},
                                  {0, "GERIAL", none, t::NO_AK_CARD},
                                  {0, "KAGITAT", card("S-K"), {}}},
                                 [](GameTable& g) {
                                     // GERIAL put the D-9 back, so it lies under the S-K thrown
                                     // later, and the H-A#2 came into the hand in its place. That
                                     // counts as the turn's draw: the throw passes without a DKAL.
                                     const QJsonObject e = g.view(0);
                                     QCOMPARE(list_of(e.value("discard")), ids("D-9 S-K"));
                                     QVERIFY(hand_of(e, 0).contains(id("H-A#2")));
                                     QVERIFY(!hand_of(e, 0).contains(id("D-9")));
                                     QCOMPARE(seat_on_turn(e), 1);
                                 }};

    // The opening must hold the AK card; a plain opening raises the barrier above itself.
    Deal ak_open = fixture::base_deal();
    // The H-9 on the pile extends the hand's H-10 to H-K, so the same opening can be tried without
    // the AK card and with it.
    ak_open.discard = "H-9";
    // Seat 0 opens with four sevens (28) and the run from the nine (9 + 10 + 10 + 10 + 10 = 49),
    // 77 in all, which makes the next barrier 78. Seat 1's C-3 to C-6 come to 18 and fall short,
    // so the refusal names both numbers.
    const std::vector<Step> ak_open_steps = {
        {0, "AKAL", none, {}},
        {0, "ELAC", groups({"S-7 H-7 D-7 C-7", "H-10 H-J H-Q H-K"}), t::AK_NOT_IN_GROUPS},
        {0, "ELAC", groups({"S-7 H-7 D-7 C-7", "H-9 H-10 H-J H-Q H-K"}), {}},
        {0, "KAGITAT", card("S-2"), {}},
        {1, "DKAL", none, {}},
        {1, "ELAC", groups({"C-3 C-4 C-5 C-6"}), fill(t::BELOW_BARRIER, {"18", "78"})}};
    // Returns the check for a given barrier: the two scenarios that share these steps differ in
    // nothing else on the table.
    const auto ak_open_check = [](int barrier) {
        return [barrier](GameTable& g) {
            const QJsonObject e = g.view(1);
            QVERIFY(e.value("akCard").isNull());
            QCOMPARE(e.value("openBarrier").toInt(), barrier);
            QCOMPARE(list_of(e.value("melds").toArray()[1].toObject().value("cards")),
                     ids("H-9 H-10 H-J H-Q H-K"));
            QCOMPARE(e.value("melds").toArray()[1].toObject().value("owner").toInt(), 0);
            QVERIFY(player_of(e, 0).value("opened").toBool());
            // 14 cards dealt and the AK card make 15; nine are laid down and one is thrown.
            QCOMPARE(player_of(e, 0).value("handCount").toInt(), 5);
        };
    };
    all["AK card in the opening, barrier raised"] = {
        {},
        ak_open,
        [](eng::Game& g) { seat_state(g, 0).played_turn = true; },
        ak_open_steps,
        ak_open_check(78)};
    // Only the last refusal changes. With `arttirmali` off the opening of 77 leaves the barrier at
    // 71, and seat 1's 18 is measured against that.
    std::vector<Step> flat_steps = ak_open_steps;
    flat_steps.back().error = fill(t::BELOW_BARRIER, {"18", "71"});
    all["AK card in the opening, barrier kept"] = {
        {{"arttirmali", false}},
        ak_open,
        [](eng::Game& g) { seat_state(g, 0).played_turn = true; },
        flat_steps,
        ak_open_check(71)};

    Deal pairs = fixture::base_deal();
    // Four pairs and two runs of three, 14 cards. The S-2 S-3 S-4 run is kept back from the
    // opening to be refused afterwards.
    pairs.hands[0] = "S-7 S-7#2 H-9 H-9#2 D-5 D-5#2 C-K C-K#2 H-10 H-J H-Q S-2 S-3 S-4";
    // The order of the steps matters: the YAKAL refused at first passes once CIFTGIT is done. The
    // first opening has three pairs where four are needed; the second lays the fourth pair and one
    // run. That run uses up what DOUBLE_ONE_PER allows, so S-2 S-3 S-4 is refused. The D-9 just
    // taken is then thrown, and seat 1 can take it neither way.
    all["going double"] = {
        {},
        pairs,
        [](eng::Game& g) { seat_state(g, 0).played_turn = true; },
        {{0, "YAKAL", none, t::NO_FREE_TAKE},
         {0, "CIFTGIT", none, {}},
         {0, "YAKAL", none, {}},
         {0, "ELAC", groups({"S-7 S-7#2", "H-9 H-9#2", "D-5 D-5#2", "H-10 H-J H-Q"}, true),
          fill(t::DOUBLE_FEW_PAIRS, {"4", "3"})},
         {0,
          "ELAC",
          groups({"S-7 S-7#2", "H-9 H-9#2", "D-5 D-5#2", "C-K C-K#2", "H-10 H-J H-Q"}, true),
          {}},
         {0, "DEVAMAC", groups({"S-2 S-3 S-4"}), t::DOUBLE_ONE_PER},
         {0, "KAGITAT", card("D-9"), {}},
         {1, "YAKAL", none, t::DISCARD_BY_DOUBLE},
         {1, "AKAL", none, t::DISCARD_BY_DOUBLE},
         {1, "DKAL", none, {}},
         {1, "ELAC", groups({"C-3 C-4 C-5 C-6", "D-8 C-8 S-9"}), fill(t::BAD_GROUP, {"8♦ 8♣ 9♠"})},
         {1, "ELAC", groups({"C-3 C-4 C-5 C-6"}), fill(t::BELOW_BARRIER, {"18", "100"})}},
        [](GameTable& g) {
            // The barrier is 100 now that a seat has opened double, so seat 1's 18 points are
            // refused against that number. The five melds are the four pairs and the run.
            const QJsonObject e = g.view(1);
            const QJsonObject p0 = player_of(e, 0);
            QVERIFY(p0.value("wentDouble").toBool() && p0.value("opened").toBool());
            QCOMPARE(p0.value("doublePers").toInt(), 1);
            QCOMPARE(e.value("doubleLevel").toInt(), 1);
            QCOMPARE(e.value("openBarrier").toInt(), 100);
            QVERIFY(e.value("lastDiscardByDouble").toBool());
            QCOMPARE(e.value("melds").toArray().size(), 5);
        }};

    Deal twin = with_hand(0, "S-2", "C-2"); // the indicator is C-2#2
    // Seat 0 holds the indicator's twin and may declare it. Taking the indicator in exchange for
    // the S-K needs CIFTGIT first, and while it is held no card can be thrown; GOSTGERIAL undoes
    // the exchange and frees the throw.
    all["indicator declared, taken and given back"] = {
        {},
        twin,
        {},
        {{0, "GOSTBENDE", none, {}},
         {0, "GOSTAL", card("S-K"), t::GOSTERGE_NEEDS_DOUBLE},
         {0, "CIFTGIT", none, {}},
         {0, "DKAL", none, {}},
         {0, "GOSTAL", card("S-K"), {}},
         {0, "KAGITAT", card("C-9"), t::GOSTERGE_HELD},
         {0, "GOSTGERIAL", none, {}},
         {0, "KAGITAT", card("C-9"), {}},
         {1, "GOSTBENDE", none, t::GOSTERGE_DECLARED}},
        [](GameTable& g) {
            const QJsonObject e = g.view(1);
            // The default of -1 matters: a missing field would otherwise read as seat 0, the very
            // seat expected. The declaration outlives giving the card back, which is why seat 1's
            // own is refused.
            QCOMPARE(e.value("gostergeSeat").toInt(-1), 0);
            QCOMPARE(e.value("gosterge").toString(), id("C-2#2"));
            QVERIFY(!e.value("gostergeTaken").toBool());
            QVERIFY(hand_of(g.view(0), 0).contains(id("S-K")));
        }};

    // Both copies held: the throw is allowed, and nobody may take the card.
    Deal locked = with_hand(0, "S-3#2", "D-5#2");
    // The D-5 fits the high end of this run, and the hand now holds both copies of it.
    locked.melds = {{1, "D-2#2 D-3 D-4#2"}};
    all["discard locked"] = {{},
                             locked,
                             opened({0}),
                             {{0, "DKAL", none, {}},
                              {0, "KAGITAT", card("D-5"), {}},
                              {1, "YAKAL", none, t::DISCARD_LOCKED},
                              {1, "AKAL", none, t::DISCARD_LOCKED},
                              {1, "DKAL", none, {}}},
                             [](GameTable& g) {
                                 QVERIFY(g.view(1).value("discardLocked").toBool());
                                 // No penalty here, though the card could have been laid off; the
                                 // next scenario throws such a card without its twin and pays 50.
                                 QCOMPARE(seat_state(g.live(), 0).isler_ceza, 0);
                             }};

    // Every card fits somewhere: one must go, it locks the pile, and it costs the penalty.
    Deal all_fit = fixture::base_deal();
    // The H-4#2 fits the low end of the run below and the H-8#2 its high end. `drawn` lets seat 0
    // throw at once; a card drawn first could be one that fits nowhere and would spoil the case.
    all_fit.hands[0] = "H-4#2 H-8#2";
    all_fit.melds = {{1, "H-5#2 H-6#2 H-7#2"}};
    all_fit.drawn = true;
    all["throwing a card that could be laid off"] = {
        {}, all_fit, opened({0}), {{0, "KAGITAT", card("H-8#2"), {}}}, [](GameTable& g) {
            QVERIFY(g.view(1).value("discardLocked").toBool());
            QCOMPARE(seat_state(g.live(), 0).isler_ceza, 50);
        }};

    // [joker, D-6, D-7]: the joker is the five, so the nine has no place and may be thrown.
    Deal gap = with_hand(0, "S-2", "D-9");
    // The hand now holds the D-9 that the base deal puts on the discard pile, so the pile gets
    // another card.
    gap.discard = "H-9";
    gap.melds = {{1, "JK2 D-6#2 D-7#2"}};
    all["a card past a gap is no lay-off"] = {{},
                                              gap,
                                              opened({0}),
                                              {{0, "DKAL", none, {}},
                                               {0, "ISLE", isle("D-9", 0, "son"), t::FITS_NOWHERE},
                                               {0, "KAGITAT", card("D-9"), {}}},
                                              [](GameTable& g) {
                                                  // An open pile and no penalty show that the throw
                                                  // judges the D-9 as ISLE did: it fits nowhere.
                                                  QVERIFY(
                                                      !g.view(1).value("discardLocked").toBool());
                                                  QCOMPARE(seat_state(g.live(), 0).isler_ceza, 0);
                                              }};

    // [H-5, H-6, joker]: the joker is the seven; the four goes at the low end, not for it.
    Deal seven = with_hand(0, "S-2", "H-4#2");
    seven.melds = {{1, "H-5#2 H-6#2 JK2"}};
    // Laying the four at the low end moves the joker from third place to fourth, and it still
    // stands for the seven: the H-7 gets it back afterwards.
    all["joker given only for its own card"] = {
        {},
        seven,
        opened({0}),
        {{0, "DKAL", none, {}},
         {0, "JOKERAL", joker("H-4#2", 0), t::NOT_JOKERS_CARD},
         {0, "ISLE", isle("H-4#2", 0, "bas"), {}},
         {0, "JOKERAL", joker("H-7", 0), {}},
         {0, "KAGITAT", card("S-K"), {}}},
        [](GameTable& g) {
            const QJsonObject e = g.view(0);
            QCOMPARE(list_of(e.value("melds").toArray()[0].toObject().value("cards")),
                     ids("H-4#2 H-5#2 H-6#2 H-7"));
            QVERIFY(hand_of(e, 0).contains(id("JK2")));
        }};

    // [S-5, S-6, joker, joker]: the second joker is the eight and can be had for it first.
    Deal two_jokers = with_hand(0, "S-K", "S-8#2", with_hand(1, "JK1", "D-3#2"));
    // JK1 lies in this meld, so with_hand() took it out of seat 1's hand above; otherwise the deal
    // would hold it twice.
    two_jokers.melds = {{3, "S-5 S-6 JK1 JK2"}};
    all["the second joker of a run"] = {
        {},
        two_jokers,
        opened({0}),
        {{0, "DKAL", none, {}},
         {0, "JOKERAL", joker("S-8#2", 0), {}},
         {0, "JOKERAL", joker("S-7", 0), {}}},
        [](GameTable& g) {
            // Each card given must land in the place of the joker it stands for: the S-7 third,
            // the S-8#2 fourth, although the eight was given first.
            const QJsonObject e = g.view(0);
            QCOMPARE(list_of(e.value("melds").toArray()[0].toObject().value("cards")),
                     ids("S-5 S-6 S-7 S-8#2"));
            QVERIFY(hand_of(e, 0).contains(id("JK1")) && hand_of(e, 0).contains(id("JK2")));
        }};

    // The inner call runs first, and the blank in "S-3 " keeps it off the "S-3#2" that the outer
    // call replaces. Seat 0 ends up with the D-6#2 and the D-2#2, one for each end of the run.
    Deal ends = with_hand(0, "S-3#2", "D-2#2", with_hand(0, "S-3 ", "D-6#2 "));
    ends.melds = {{1, "D-3 D-4#2 D-5#2"}};
    all["lay-offs at both ends"] = {
        {},
        ends,
        opened({0}),
        {{0, "DKAL", none, {}},
         {0, "ISLE", isle("D-2#2", 0, "bas"), {}},
         {0, "ISLE", isle("D-6#2", 0, "son"), {}}},
        [](GameTable& g) {
            const QJsonObject e = g.view(1);
            QCOMPARE(list_of(e.value("melds").toArray()[0].toObject().value("cards")),
                     ids("D-2#2 D-3 D-4#2 D-5#2 D-6#2"));
            QCOMPARE(e.value("islemeThisTurn").toInt(), 2);
        }};
    // The same deal and the same moves as above; went_double alone makes the second lay-off fail,
    // and the count stays at 1.
    all["one lay-off a turn once double"] = {
        {},
        ends,
        [](eng::Game& g) {
            seat_state(g, 0).opened = true;
            seat_state(g, 0).went_double = true;
        },
        {{0, "DKAL", none, {}},
         {0, "ISLE", isle("D-2#2", 0, "bas"), {}},
         {0, "ISLE", isle("D-6#2", 0, "son"), t::DOUBLE_ONE_ISLE}},
        [](GameTable& g) { QCOMPARE(g.view(1).value("islemeThisTurn").toInt(), 1); }};
    // A field of the wrong JSON type is a malformed request (400); a text that names no card is
    // a card the hand lacks (409). Neither changes the game: the turn goes on.
    const auto malformed = [](const char* field) { return fill(t::BAD_PARAMS, {field}); };
    // An unknown field is ignored, and a name of 5000 letters comes back cut to 40 in the refusal.
    // A number too large for any index, 1e300, is still a number: it gets NO_SUCH_MELD with 409,
    // not 400. The last throw passing shows that seat 0 kept its turn through all the refusals.
    all["payloads of the wrong shape"] = {
        {},
        fixture::base_deal(),
        opened({0}),
        {{0, "DKAL", {{"extra", QJsonArray{1, 2}}}, {}},
         {0, "KAGITAT", {{"cardId", 12}}, malformed("cardId"), 400},
         {0,
          "KAGITAT",
          {{"cardId", QString(5000, u'x')}},
          fill(t::CARD_NOT_IN_HAND, {std::string(40, 'x')})},
         {0, "KAGITAT", {{"cardId", "S-1"}}, fill(t::CARD_NOT_IN_HAND, {"S-1"})},
         {0, "DEVAMAC", {{"groups", "S-7"}}, malformed("groups"), 400},
         {0, "DEVAMAC", {{"groups", QJsonArray{QJsonArray{1, 2}}}}, malformed("groups"), 400},
         {0, "DEVAMAC", {{"groups", QJsonArray{"S-7"}}}, malformed("groups"), 400},
         {0, "DEVAMAC", {{"groups", QJsonArray{QJsonArray{}}}}, t::NO_GROUPS},
         {0, "DEVAMAC", {{"groups", QJsonArray{}}, {"mode", 1}}, malformed("mode"), 400},
         {0, "ISLE", {{"cardId", id("S-K")}, {"meldIdx", "x"}}, malformed("meldIdx"), 400},
         {0, "ISLE", {{"cardId", id("S-K")}, {"meldIdx", 1e300}}, t::NO_SUCH_MELD},
         {0,
          "ISLE",
          {{"cardId", id("S-K")}, {"meldIdx", 0}, {"position", 1}},
          malformed("position"),
          400},
         {0, "JOKERAL", {{"giveCard", QJsonObject{}}, {"meldIdx", 0}}, malformed("giveCard"), 400},
         {0, "KAGITAT", card("S-K"), {}}},
        [](GameTable& g) { QCOMPARE(seat_on_turn(g.view(0)), 1); }};

    // Contributions to the next set's shuffle, at any point of a turn and from either person;
    // the seed they are mixed with shows nowhere.
    const QString a(64, u'a');
    // `c` is any JSON value, so that a contribution of the wrong type can be sent as well.
    const auto katki = [](int set_no, const QJsonValue& c) {
        return QJsonObject{{"setNo", set_no}, {"contribution", c}};
    };
    // Set 1 is being played, so set 2 is the one open for contributions and set 1 is closed.
    // Sending the same text again passes; a different one is refused, as the first stands.
    all["contributions to the next shuffle"] = {
        {},
        fixture::base_deal(),
        {},
        {{0, "KATKI", katki(2, a), {}},
         {0, "DKAL", none, {}},
         {0, "KATKI", katki(2, a), {}},
         {0, "KATKI", katki(2, QString(64, u'b')), t::CONTRIBUTION_GIVEN},
         {1, "KATKI", katki(1, a), t::CONTRIBUTION_CLOSED},
         {1, "KATKI", {{"setNo", QJsonObject{}}, {"contribution", a}}, malformed("setNo"), 400},
         {1, "KATKI", katki(2, 5), malformed("contribution"), 400},
         {1, "KATKI", katki(2, "zz"), t::CONTRIBUTION_UNREADABLE}},
        [a](GameTable& g) {
            const QJsonObject e = g.view(1);
            QCOMPARE(e.value("shuffle").toObject().value("setNo").toInt(), 2);
            QVERIFY(e.value("revealedShuffle").isNull());
            const eng::SetShuffle* next = g.live().engine().shuffle_of(2);
            QVERIFY(next);
            // Seat 0's first text was kept, and none of seat 1's four refused attempts left a
            // trace.
            QCOMPARE(QString::fromStdString(next->contributions[0]), a);
            QVERIFY(next->contributions[1].empty());
            const QByteArray seeds[] = {
                QByteArray::fromStdString(next->server_seed),
                QByteArray::fromStdString(g.live().engine().shuffle_of(1)->server_seed)};
            // Looks for the seeds of the running set and of the next one, both in the full state
            // and in what seat 1 sees.
            for (const QByteArray& seed : seeds) {
                QVERIFY(!QJsonDocument(g.full()).toJson().contains(seed));
                QVERIFY(!QJsonDocument(e).toJson().contains(seed));
            }
        }};
    return all;
}

} // namespace

// Each `_data` slot supplies the rows for the slot of the same name. Every row opens a GameTable
// of its own, so no row depends on what another played.
class TestGameMoves : public QObject {
    Q_OBJECT

private slots:
    void scenario_data();
    void scenario();
    void turn_timer_moves_data();
    void turn_timer_moves();
    void set_end_scores_data();
    void set_end_scores();
};

// A row carries only the scenario's name. The functions inside a Scenario would need a Qt metatype
// to travel as test data; scenario() looks them up instead.
void TestGameMoves::scenario_data() {
    QTest::addColumn<QString>("name");
    for (const auto& [name, s] : scenarios())
        QTest::newRow(qPrintable(name)) << name;
}

void TestGameMoves::scenario() {
    QFETCH(QString, name);
    // Has to be a copy: the map is a temporary and is gone at the end of this line.
    const Scenario s = scenarios().at(name);
    GameTable g;
    QVERIFY(g.open(s.rules));
    QVERIFY(g.arrange(s.deal, s.poke));
    for (const Step& step : s.steps) {
        const Reply r = g.move(step.seat, step.action, step.payload);
        const QString what = step.action + " by seat " + QString::number(step.seat);
        if (step.error.isEmpty()) {
            QVERIFY2(r.status == 200, qPrintable(what + ": " + r.error()));
        } else {
            QVERIFY2(r.status == step.status,
                     qPrintable(what + ": " + QString::number(r.status) + " " + r.error()));
            // The whole text is compared, numbers and card names filled in, so a refusal for the
            // wrong reason fails even when its status is right.
            QCOMPARE(r.error(), step.error);
        }
    }
    // A failed QCOMPARE in here returns from the check alone. The test is marked as failed, but
    // the lines below still run.
    s.check(g);
    QVERIFY2(g.first_problem.isEmpty(), qPrintable(g.first_problem));
    QVERIFY2(g.push_problem().isEmpty(), qPrintable(g.push_problem()));
}

void TestGameMoves::turn_timer_moves_data() {
    QTest::addColumn<bool>("ak_card");
    QTest::newRow("nothing done") << false;
    QTest::newRow("AK card taken") << true;
}

// Steps the clock to one millisecond before each deadline and then over it, so a timer that fires
// early is noticed as well as one that fires late. Both rows end with the same throw and the same
// hand.
void TestGameMoves::turn_timer_moves() {
    QFETCH(bool, ak_card);
    GameTable g;
    QVERIFY(g.open({{"minMoveTime", 10}})); // 4 s to draw, 10 s to throw
    // The 2♠ could go at the low end of the table's run; the 3♠ is the lowest that could not.
    Deal d = with_hand(0, "S-3#2", "D-4#2");
    // The run uses the S-3#2, so with_hand() swapped it out of seat 0's hand, which keeps the
    // plain S-3.
    d.melds = {{1, "S-3#2 S-4 S-5"}};
    QVERIFY(g.arrange(d, [](eng::Game& e) { seat_state(e, 0).played_turn = true; }));
    const QStringList dealt = hand_of(g.view(0), 0);
    if (ak_card) {
        // Taking the card moves the deadline: after 9999 ms it is still pending, well past the 4 s
        // allowed for a draw.
        QCOMPARE(g.move(0, "AKAL").status, 200);
        g.pass(9999);
        QVERIFY(!g.view(0).value("akCard").isNull());
        g.pass(1); // the card goes back and one is drawn instead, with half the time to throw
        const QJsonObject e = g.view(0);
        QVERIFY(e.value("akCard").isNull());
        QCOMPARE(list_of(e.value("discard")), ids("D-9"));
        QCOMPARE(static_cast<qint64>(e.value("turnDeadline").toDouble()), g.now() + 5000);
        // Half of the 10 s is 5000 ms; this stops one short of it, where the other branch stops
        // after 9999 of its 10000.
        g.pass(4999);
    } else {
        g.pass(3999);
        QVERIFY(!g.view(0).value("turnDrawn").toBool());
        g.pass(1);
        const QJsonObject e = g.view(0);
        QVERIFY(e.value("turnDrawn").toBool());
        // The 14 cards dealt and the one the timer drew.
        QCOMPARE(player_of(e, 0).value("handCount").toInt(), 15);
        QCOMPARE(static_cast<qint64>(e.value("turnDeadline").toDouble()), g.now() + 10000);
        g.pass(9999);
    }
    QCOMPARE(seat_on_turn(g.view(0)), 0);
    g.pass(1);
    const QJsonObject e = g.view(0);
    QCOMPARE(seat_on_turn(e), 1);
    QCOMPARE(list_of(e.value("discard")).last(), id("S-3"));
    // The expected hand is built in order: the cards as dealt without the S-3, then the drawn
    // H-A#2 at the end. The AK card is in neither row's hand, since it went back to the pile.
    QStringList kept = dealt;
    kept.removeOne(id("S-3"));
    kept << id("H-A#2");
    QCOMPARE(hand_of(e, 0), kept);

    // The events are read from what seat 1's connection has received, so it is synced first.
    QVERIFY(g.peers[1]->sync());
    QStringList automatic;
    for (const auto& [name, payload] : events_of(*g.peers[1]))
        if (name == "game:move" && payload.value("auto").toBool())
            automatic << payload.value("action").toString();
    // After an AK card the automatic draw is no move of its own: GERIAL covers both the return and
    // the new card.
    const QStringList expected =
        ak_card ? QStringList{"GERIAL", "KAGITAT"} : QStringList{"DKAL", "KAGITAT"};
    QCOMPARE(automatic, expected);
    QVERIFY2(g.first_problem.isEmpty(), qPrintable(g.first_problem));
}

void TestGameMoves::set_end_scores_data() {
    QTest::addColumn<int>("set_count");
    QTest::newRow("a set of two") << 2;
    QTest::newRow("the last set") << 1;
}

// Ends a set with one throw and checks the score of each seat, then what follows: the end of the
// game after the last set, or a pause and the next deal.
void TestGameMoves::set_end_scores() {
    QFETCH(int, set_count);
    GameTable g;
    QVERIFY(g.open({{"setCount", set_count}}));
    Deal d = fixture::base_deal();
    // A single card left and the draw already done: throwing it empties the hand, which ends the
    // set as "handEmpty".
    d.hands[0] = "S-K";
    d.drawn = true;
    QVERIFY(g.arrange(d, [](eng::Game& e) {
        seat_state(e, 0).opened = true;      // finishes
        seat_state(e, 2).opened = true;      // keeps 98 points
        seat_state(e, 2).isler_ceza = 50;    // threw a card that could be laid off
        seat_state(e, 3).went_double = true; // not opened, doubled
    }));
    QCOMPARE(g.move(0, "KAGITAT", card("S-K")).status, 200);

    const QJsonObject e = g.view(1);
    const QJsonObject result = e.value("lastSetResult").toObject();
    QCOMPARE(result.value("setNo").toInt(), 1);
    QCOMPARE(result.value("winnerSeat").toInt(), 0);
    QCOMPARE(result.value("reason").toString(), QString("handEmpty"));
    struct Row {
        int score;
        const char* durum;
        int taban, eldeki, carpan, isler, bonus;
    };
    // Each score follows from its breakdown: 100 + 50 = 150 for seat 1, which never opened; 98 +
    // 50 penalty = 148 for seat 2; 100 times 2 = 200 for seat 3, which went double without
    // opening. The winner gets the bonus of -50 and nothing else.
    const Row rows[4] = {{-50, t::DURUM_WINNER, 0, 0, 1, 0, -50},
                         {150, t::DURUM_NOT_OPENED, 100, 50, 1, 0, 0},
                         {148, "elde 14 kart", 0, 98, 1, 50, 0},
                         {200, t::DURUM_NOT_OPENED, 100, 0, 2, 0, 0}};
    const QJsonArray scores = result.value("scores").toArray();
    for (int s = 0; s < 4; ++s) {
        const QJsonObject row = scores[s].toObject();
        const QJsonObject b = row.value("breakdown").toObject();
        QCOMPARE(row.value("seat").toInt(), s);
        QCOMPARE(row.value("score").toInt(), rows[s].score);
        QCOMPARE(b.value("durum").toString(), QString(rows[s].durum));
        QCOMPARE(b.value("taban").toInt(), rows[s].taban);
        QCOMPARE(b.value("eldeki").toInt(), rows[s].eldeki);
        QCOMPARE(b.value("carpan").toInt(), rows[s].carpan);
        QCOMPARE(b.value("islerCeza").toInt(), rows[s].isler);
        QCOMPARE(b.value("bonus").toInt(), rows[s].bonus);
        // After the first set the running totals equal the set's own scores, so both are held
        // against the same row.
        QCOMPARE(e.value("scores").toArray()[s].toInt(), rows[s].score);
        QCOMPARE(result.value("cumulative").toArray()[s].toInt(), rows[s].score);
    }

    // The last set has no pause: the game is over at once, the hands left are not shown, and the
    // table is listed as finished.
    if (set_count == 1) {
        QCOMPARE(e.value("phase").toString(), QString("gameEnd"));
        QCOMPARE(e.value("matchWinnerSeat").toInt(), 0);
        QVERIFY(e.value("setEndHands").isNull());
        QCOMPARE(g.server.request("GET", "/api/tables/" + g.table, {}, g.people[1].token)
                     .json.value("table")
                     .toObject()
                     .value("status")
                     .toString(),
                 QString("finished"));
    } else {
        // The pause shows every hand that was left, to everybody, for eight seconds.
        QCOMPARE(e.value("phase").toString(), QString("setEnd"));
        const QJsonArray hands = e.value("setEndHands").toArray();
        QCOMPARE(hands.size(), 4);
        QVERIFY(hands[0].toObject().value("hand").toArray().isEmpty());
        // Seat 2 never moved, so its hand must be shown exactly as it was dealt.
        QCOMPARE(list_of(hands[2].toObject().value("hand")),
                 ids(fixture::base_deal().hands[2].toUtf8().constData()));
        QCOMPARE(static_cast<qint64>(e.value("setEndDeadline").toDouble()), g.now() + 8000);
        g.pass(7999);
        QCOMPARE(g.view(0).value("phase").toString(), QString("setEnd"));
        g.pass(1);
        const QJsonObject next = g.view(0);
        QCOMPARE(next.value("phase").toString(), QString("playing"));
        QCOMPARE(next.value("currentSet").toInt(), 2);
        QCOMPARE(seat_on_turn(next), 1); // each set begins one seat further on
        QVERIFY(next.value("setEndHands").isNull());
        QCOMPARE(next.value("setEndDeadline").toInt(), 0);
        for (int s = 0; s < 4; ++s)
            QCOMPARE(player_of(next, s).value("handCount").toInt(), 14);
    }
    QVERIFY2(g.first_problem.isEmpty(), qPrintable(g.first_problem));
    QVERIFY2(g.push_problem().isEmpty(), qPrintable(g.push_problem()));
}

// Defines main(). The moc include has to follow because a class with Q_OBJECT is declared in this
// source and not in a header.
VORTA_SERVER_TEST_MAIN(TestGameMoves)
#include "test_game_moves.moc"
