// Every move's refusal, one row each: the setup it needs, the move, the text the
// player reads. A refused move must leave the whole state as it was.

#include "engine_fixture.h"
#include "server/engine/texts.h"

#include <QTest>
#include <functional>
#include <map>

using namespace fixture;
namespace t = vorta::engine::texts;

namespace {

// The table used by the lay-off rows: a diamond run that takes the 5♦ at its end,
// a küt of queens, and a heart run with a joker in the place of the 5♥.
Deal table_deal() {
    Deal d = base_deal();
    // The position in this list is the meldIdx the rows send: 0 is the diamond run, 1 the queens,
    // 2 the heart run with the joker. Reordering the melds changes what those rows test.
    d.melds = {{1, "D-2#2 D-3 D-4#2"}, {3, "S-Q#2 H-Q#2 D-Q#2"}, {1, "H-4#2 JK2 H-6#2"}};
    return d;
}

Deal pairs_deal() {
    Deal d = base_deal();
    // Fifteen cards: four pairs, the runs 10-J-Q of hearts and 2-3-4 of spades, and a loose C-9.
    // Opening with all the groups still leaves the C-9 in hand, so the rule of keeping one card
    // does not get in the way.
    d.hands[0] = "S-7 S-7#2 H-9 H-9#2 D-5 D-5#2 C-K C-K#2 H-10 H-J H-Q S-2 S-3 S-4 C-9";
    return d;
}

EngineState& st(Game& g) {
    // Writes through this reference skip the engine's move checks, so a setup can put the game
    // straight into a position that would take many turns to play.
    return g.engine().mutable_state();
}
PlayerState& me(Game& g, int s = 0) {
    return st(g).players[static_cast<size_t>(s)];
}

// Arranges the cards first, then lets poke adjust flags or play moves on that deal. The events are
// drained last, because refused() expects an empty queue after the move and events from the setup
// would fail it.
Game with(const Deal& d, const std::function<void(Game&)>& poke = {}) {
    Game g = two_people();
    arrange(g, d);
    if (poke) poke(g);
    g.take_events();
    return g;
}

// A failed QVERIFY returns from this helper only, and the setup that called it carries on.
// refused() therefore asks whether the test has already failed before it trusts the game.
void draw(Game& g) {
    QVERIFY(g.apply(0, "DKAL", {}, T0).ok);
}

// Maps the setup name a row gives to a function that builds the game. Only the function a row asks
// for is run, and each call deals a new game, so rows cannot disturb one another.
std::map<QString, std::function<Game()>> setups() {
    return {
        {"start", [] { return with(base_deal()); }},
        {"drawn", [] { return with(base_deal(), draw); }},
        {"later", [] { return with(base_deal(), [](Game& g) { me(g).played_turn = true; }); }},
        {"locked",
         [] { return with(base_deal(), [](Game& g) { st(g).discard.back().locked = true; }); }},
        {"by double",
         [] { return with(base_deal(), [](Game& g) { st(g).discard.back().by_double = true; }); }},
        {"no discard",
         [] {
             Deal d = base_deal();
             d.discard.clear();
             d.hands[3] += " D-9";
             return with(d);
         }},
        {"ak",
         [] {
             return with(base_deal(), [](Game& g) {
                 // Set before the take, so that AKAL is judged as a move of a later turn, not of
                 // the first one.
                 me(g).played_turn = true;
                 QVERIFY(g.apply(0, "AKAL", {}, T0).ok);
             });
         }},
        {"ak opened",
         [] {
             return with(base_deal(), [](Game& g) {
                 me(g).played_turn = true;
                 // Having opened, the seat can try DEVAMAC with the taken card still pending; the
                 // setup without this flag serves the same check for ELAC.
                 me(g).opened = true;
                 QVERIFY(g.apply(0, "AKAL", {}, T0).ok);
             });
         }},
        {"table drawn", [] { return with(table_deal(), draw); }},
        {"table opened", [] { return with(table_deal(), [](Game& g) { me(g).opened = true; }); }},
        {"table opened drawn",
         [] {
             return with(table_deal(), [](Game& g) {
                 me(g).opened = true;
                 draw(g);
             });
         }},
        {"double laid off",
         [] {
             return with(table_deal(), [](Game& g) {
                 me(g).opened = true;
                 me(g).went_double = true;
                 draw(g);
                 // Stands for a lay-off already made this turn. It is written after the draw, so
                 // nothing the draw does to the turn's state can undo it.
                 st(g).isleme_this_turn = 1;
             });
         }},
        {"last card",
         [] {
             Deal d = table_deal();
             // Seat 3 receives all but the first card before seat 0's hand is overwritten; the
             // other order would lose them. The base hand has to begin with S-7, or one card would
             // be doubled and another missing.
             d.hands[3] += " " + d.hands[0].section(' ', 1);
             d.hands[0] = "S-7";
             return with(d, [](Game& g) {
                 me(g).opened = true;
                 // The flag is set without a real draw, which would put a second card in the hand.
                 st(g).turn_drawn = true;
             });
         }},
        {"three cards",
         [] {
             Deal d = base_deal();
             // The cards from the fourth on go to seat 3, so the base hand must begin with the
             // three sevens kept here.
             d.hands[3] += " " + d.hands[0].section(' ', 3);
             d.hands[0] = "S-7 H-7 D-7";
             return with(d, [](Game& g) { st(g).turn_drawn = true; });
         }},
        {"opened drawn",
         [] {
             return with(base_deal(), [](Game& g) {
                 me(g).opened = true;
                 draw(g);
             });
         }},
        {"double", [] { return with(base_deal(), [](Game& g) { me(g).went_double = true; }); }},
        {"double drawn",
         [] {
             return with(base_deal(), [](Game& g) {
                 QVERIFY(g.apply(0, "CIFTGIT", {}, T0).ok);
                 draw(g);
             });
         }},
        {"pairs double",
         [] {
             return with(pairs_deal(), [](Game& g) {
                 me(g).went_double = true;
                 // Marked as drawn without taking a card, so the hand stays exactly the fifteen
                 // cards that the groups were chosen from.
                 st(g).turn_drawn = true;
             });
         }},
        {"pairs double opened",
         [] {
             return with(pairs_deal(), [](Game& g) {
                 me(g).went_double = true;
                 me(g).opened = true;
                 // Counts the one meld a double player is allowed, so that a further one is
                 // refused.
                 me(g).double_pers = 1;
                 st(g).turn_drawn = true;
             });
         }},
        {"opened", [] { return with(base_deal(), [](Game& g) { me(g).opened = true; }); }},
        {"twin",
         [] {
             Deal d = base_deal();
             d.hands[0].replace("S-2", "C-2");
             return with(d);
         }},
        {"twin drawn",
         [] {
             Deal d = base_deal();
             // The C-2 is the twin GOSTBENDE asks for. The replacement works on text, not on
             // cards: it would also alter an S-2#2, and it does nothing if the hand has no S-2.
             d.hands[0].replace("S-2", "C-2");
             return with(d, draw);
         }},
        {"declared",
         [] {
             Deal d = base_deal();
             d.hands[0].replace("S-2", "C-2");
             return with(d, [](Game& g) { QVERIFY(g.apply(0, "GOSTBENDE", {}, T0).ok); });
         }},
        {"declared double",
         [] {
             Deal d = base_deal();
             d.hands[0].replace("S-2", "C-2");
             return with(d, [](Game& g) {
                 QVERIFY(g.apply(0, "GOSTBENDE", {}, T0).ok);
                 QVERIFY(g.apply(0, "CIFTGIT", {}, T0).ok);
             });
         }},
        {"declared double drawn",
         [] {
             Deal d = base_deal();
             d.hands[0].replace("S-2", "C-2");
             return with(d, [](Game& g) {
                 // Declaring comes first because it is refused once the seat has drawn.
                 QVERIFY(g.apply(0, "GOSTBENDE", {}, T0).ok);
                 QVERIFY(g.apply(0, "CIFTGIT", {}, T0).ok);
                 draw(g);
             });
         }},
        {"taken",
         [] {
             Deal d = base_deal();
             d.hands[0].replace("S-2", "C-2");
             // Each step clears one refusal that the GOSTAL rows test: not declared, not gone
             // double, not drawn. Only then can S-K be given for the indicator.
             return with(d, [](Game& g) {
                 QVERIFY(g.apply(0, "GOSTBENDE", {}, T0).ok);
                 QVERIFY(g.apply(0, "CIFTGIT", {}, T0).ok);
                 draw(g);
                 QVERIFY(g.apply(0, "GOSTAL", {{"cardId", id("S-K")}}, T0).ok);
             });
         }},
        {"closed",
         [] {
             Deal d = base_deal();
             d.hands[0].replace("S-2", "C-2");
             // The hand holds the twin, so a declaration can fail only because it is closed, not
             // for want of the card.
             return with(d, [](Game& g) { st(g).gosterge_done = true; });
         }},
        {"set end", [] { return with(base_deal(), [](Game& g) { st(g).phase = Phase::SetEnd; }); }},
        {"game end",
         [] { return with(base_deal(), [](Game& g) { st(g).phase = Phase::GameEnd; }); }},
    };
}

QString fill(const char* text, std::initializer_list<std::string> args) {
    // The texts carry suit signs, and fromStdString decodes the bytes as UTF-8.
    return QString::fromStdString(t::fill(text, args));
}

} // namespace

class TestEngineRefusals : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this by its _data suffix and runs refused() once for each row added here.
    void refused_data();
    void refused();
    void surrender_twice();
};

void TestEngineRefusals::refused_data() {
    // The names and types must match the QFETCH lines in refused(), and the order must match the
    // values that the row helper streams in.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("seat");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("params");
    QTest::addColumn<QString>("error");

    const QJsonObject none;
    auto card = [](const char* c) { return QJsonObject{{"cardId", id(c)}}; };
    auto isle = [](const char* c, int meld, const char* pos) {
        return QJsonObject{{"cardId", id(c)}, {"meldIdx", meld}, {"position", pos}};
    };
    auto joker = [](const char* c, int meld) {
        return QJsonObject{{"giveCard", id(c)}, {"meldIdx", meld}};
    };
    auto groups = [](std::initializer_list<const char*> gs, bool cift = false) {
        QJsonArray a;
        for (const char* g : gs)
            a.append(ids(g));
        QJsonObject o{{"groups", a}};
        // The mode key is left out unless asked for, so the plain rows send an ordinary opening.
        if (cift) o["mode"] = "cift";
        return o;
    };
    auto row = [](const char* name, const char* setup, int seat, const char* action,
                  const QJsonObject& params, const QString& error) {
        QTest::newRow(name) << QString(setup) << seat << QString(action) << params << error;
    };

    // Seat 0 is on turn in these games, so the rows after the next one all move as seat 0.
    row("seat out of range", "start", 7, "DKAL", none, t::BAD_SEAT);
    row("not the seat on turn", "start", 1, "DKAL", none, t::NOT_YOUR_TURN);
    row("unknown action", "start", 0, "XYZ", none, fill(t::UNKNOWN_MOVE, {"XYZ"}));
    row("between sets", "set end", 0, "DKAL", none, t::NOT_PLAYING);
    row("after the game", "game end", 0, "DKAL", none, t::GAME_OVER);

    row("draw twice", "drawn", 0, "DKAL", none, t::ALREADY_DREW);
    row("take after drawing", "drawn", 0, "YAKAL", none, t::ALREADY_DREW);
    row("locked discard", "locked", 0, "YAKAL", none, t::DISCARD_LOCKED);
    row("discard of a double player", "by double", 0, "AKAL", none, t::DISCARD_BY_DOUBLE);
    row("free take after the first turn", "later", 0, "YAKAL", none, t::NO_FREE_TAKE);
    row("empty discard pile", "no discard", 0, "AKAL", none, t::DISCARD_EMPTY);
    row("give back without AK card", "drawn", 0, "GERIAL", none, t::NO_AK_CARD);

    row("throw before drawing", "start", 0, "KAGITAT", card("S-K"), t::DRAW_FIRST_THROW);
    row("throw a card not held", "drawn", 0, "KAGITAT", card("C-5"),
        fill(t::CARD_NOT_IN_HAND, {"5♣"}));
    // An id that is no card has no face to show, so the text repeats it as sent, where a real card
    // is shown as 5♣.
    row("throw an unknown id", "drawn", 0, "KAGITAT", QJsonObject{{"cardId", "bogus"}},
        fill(t::CARD_NOT_IN_HAND, {"bogus"}));
    row("throw without a card", "drawn", 0, "KAGITAT", none, t::CARD_MISSING);
    row("throw with the AK card pending", "ak", 0, "KAGITAT", card("S-K"), t::AK_PENDING);
    // The D-5 fits after the D-4 of meld 0. The throw is refused even though the seat has not
    // opened and could not lay the card off itself.
    row("throw a card that could be laid off", "table drawn", 0, "KAGITAT", card("D-5"),
        t::ISLER_NO_THROW);
    row("throw while holding the indicator", "taken", 0, "KAGITAT", card("C-9"), t::GOSTERGE_HELD);

    row("lay off before opening", "table drawn", 0, "ISLE", isle("D-5", 0, "son"), t::OPEN_FIRST);
    row("lay off before drawing", "table opened", 0, "ISLE", isle("D-5", 0, "son"),
        t::DRAW_FIRST_ISLE);
    row("lay off a card that fits nowhere", "table opened drawn", 0, "ISLE", isle("S-K", 0, "son"),
        t::FITS_NOWHERE);
    // The D-5 does fit meld 0, so the text differs from that of the S-K above, which fits no meld
    // at all.
    row("lay off on the wrong meld", "table opened drawn", 0, "ISLE", isle("D-5", 1, "son"),
        t::NOT_THIS_MELD);
    row("lay off on a missing meld", "table opened drawn", 0, "ISLE", isle("D-5", 7, "son"),
        t::NO_SUCH_MELD);
    row("lay off at an odd place", "table opened drawn", 0, "ISLE", isle("D-5", 0, "orta"),
        t::BAD_POSITION);
    row("second lay-off of a double player", "double laid off", 0, "ISLE", isle("D-5", 0, "son"),
        t::DOUBLE_ONE_ISLE);
    // The S-7 does not fit the queens either, so this row also fixes the order of the checks:
    // keeping one card is tested before the fit.
    row("lay off the last card", "last card", 0, "ISLE", isle("S-7", 1, "son"), t::KEEP_ONE_CARD);

    row("joker from a meld without one", "table opened drawn", 0, "JOKERAL", joker("D-5", 0),
        t::MELD_NO_JOKER);
    // The joker in meld 2 stands for the 5♥; a five of another suit does not free it.
    row("joker for a card it does not stand for", "table opened drawn", 0, "JOKERAL",
        joker("D-5", 2), t::NOT_JOKERS_CARD);
    // The D-5 is the wrong card for this joker, yet the expected text is about opening, so the
    // state of the turn is judged before the card. The next row does the same for drawing.
    row("joker before opening", "table drawn", 0, "JOKERAL", joker("D-5", 2), t::OPEN_FIRST);
    row("joker before drawing", "table opened", 0, "JOKERAL", joker("D-5", 2), t::DRAW_FIRST_JOKER);

    row("open before drawing", "start", 0, "ELAC", groups({"S-7 H-7 D-7 C-7"}), t::DRAW_FIRST_OPEN);
    // Four sevens make 28 and 10-J-Q-K make 40, as the court cards count ten each: 68 against a
    // barrier of 71.
    row("open below the barrier", "drawn", 0, "ELAC",
        groups({"S-7 H-7 D-7 C-7", "H-10 H-J H-Q H-K"}), fill(t::BELOW_BARRIER, {"68", "71"}));
    row("open with no group", "drawn", 0, "ELAC", groups({}), t::NO_GROUPS);
    row("open a run with a gap", "drawn", 0, "ELAC", groups({"H-10 H-Q H-K"}),
        fill(t::BAD_GROUP, {"10♥ Q♥ K♥"}));
    // The same cards ascending would be a run. The engine judges the order as sent, and the text
    // shows the cards in that order.
    row("open a run out of order", "drawn", 0, "ELAC", groups({"H-K H-Q H-J H-10"}),
        fill(t::BAD_GROUP, {"K♥ Q♥ J♥ 10♥"}));
    row("open a pair without going double", "drawn", 0, "ELAC", groups({"S-3 S-3#2"}),
        fill(t::PAIR_NEEDS_DOUBLE, {"3♠ 3♠"}));
    // Three sevens make only 21, far below the barrier, but the expected text is about keeping a
    // card, so that check comes first.
    row("open every card", "three cards", 0, "ELAC", groups({"S-7 H-7 D-7"}), t::KEEP_ONE_OPEN);
    row("open without the AK card", "ak", 0, "ELAC", groups({"S-7 H-7 D-7 C-7"}),
        t::AK_NOT_IN_GROUPS);
    // The second group is no valid meld, yet the repeated S-7 is what gets reported: duplicates
    // are looked for before the shape of the groups.
    row("open one card twice", "drawn", 0, "ELAC", groups({"S-7 H-7 D-7", "S-7 H-10 H-J"}),
        fill(t::CARD_TWICE, {"7♠"}));
    row("open a card not held", "drawn", 0, "ELAC", groups({"S-9 S-10 S-J"}),
        fill(t::CARD_NOT_IN_HAND, {"9♠"}));
    row("open double without going double", "drawn", 0, "ELAC", groups({"S-3 S-3#2"}, true),
        t::DOUBLE_NEEDS_CIFTGIT);
    // The text names the four pairs needed and the one offered; the three sevens count as a meld,
    // not as a pair.
    row("open double with too few pairs", "double drawn", 0, "ELAC",
        groups({"S-3 S-3#2", "S-7 H-7 D-7"}, true), fill(t::DOUBLE_FEW_PAIRS, {"4", "1"}));
    row("open double with two melds", "pairs double", 0, "ELAC",
        groups({"S-7 S-7#2", "H-9 H-9#2", "D-5 D-5#2", "C-K C-K#2", "H-10 H-J H-Q", "S-2 S-3 S-4"},
               true),
        fill(t::DOUBLE_MANY_PERS, {"2"}));
    // Four pairs and no meld. With the row above, this shows that four pairs go neither with no
    // meld nor with two.
    row("open double with four pairs alone", "pairs double", 0, "ELAC",
        groups({"S-7 S-7#2", "H-9 H-9#2", "D-5 D-5#2", "C-K C-K#2"}, true),
        fill(t::DOUBLE_BAD_MIX, {"4", "0"}));
    row("open twice", "opened drawn", 0, "ELAC", groups({"S-7 H-7 D-7 C-7"}), t::ALREADY_OPENED);
    row("continue before opening", "drawn", 0, "DEVAMAC", groups({"S-7 H-7 D-7 C-7"}),
        t::OPEN_FIRST);
    row("continue without the AK card", "ak opened", 0, "DEVAMAC", groups({"S-7 H-7 D-7 C-7"}),
        t::AK_NOT_IN_GROUPS);
    // The run is valid and in hand, so only the meld already counted in the setup stands against
    // it.
    row("second meld of a double player", "pairs double opened", 0, "DEVAMAC",
        groups({"S-2 S-3 S-4"}), t::DOUBLE_ONE_PER);

    row("go double twice", "double", 0, "CIFTGIT", none, t::ALREADY_DOUBLE);
    row("go double after opening", "opened", 0, "CIFTGIT", none, t::NO_DOUBLE_AFTER_OPEN);

    row("declare without the twin", "start", 0, "GOSTBENDE", none, t::GOSTERGE_NO_TWIN);
    row("declare after drawing", "twin drawn", 0, "GOSTBENDE", none, t::GOSTERGE_FIRST_TURN);
    row("declare twice", "declared", 0, "GOSTBENDE", none, t::GOSTERGE_DECLARED);
    row("declare once closed", "closed", 0, "GOSTBENDE", none, t::GOSTERGE_CLOSED);
    row("take the indicator undeclared", "double drawn", 0, "GOSTAL", card("S-K"),
        t::GOSTERGE_NOT_YOURS);
    row("take the indicator without going double", "declared", 0, "GOSTAL", card("S-K"),
        t::GOSTERGE_NEEDS_DOUBLE);
    row("take the indicator before drawing", "declared double", 0, "GOSTAL", card("S-K"),
        t::DRAW_FIRST_GOSTERGE);
    row("take the indicator giving nothing", "declared double drawn", 0, "GOSTAL", none,
        t::GOSTERGE_PICK_CARD);
    // Offers the S-7 because the S-K was already given away in the setup.
    row("take the indicator twice", "taken", 0, "GOSTAL", card("S-7"), t::GOSTERGE_ALREADY_TAKEN);
    row("give back an indicator not taken", "declared double drawn", 0, "GOSTGERIAL", none,
        t::GOSTERGE_NOT_TAKEN);
}

void TestEngineRefusals::refused() {
    QFETCH(QString, setup);
    QFETCH(int, seat);
    QFETCH(QString, action);
    QFETCH(QJsonObject, params);
    QFETCH(QString, error);

    const auto all = setups();
    // A misspelt setup name fails here with the name shown, instead of as an exception from at().
    QVERIFY2(all.count(setup), qPrintable(setup));
    Game g = all.at(setup)();
    if (QTest::currentTestFailed()) return;
    // The stored text stands for the whole state. It is taken after the setup, so the comparison
    // below sees only what the refused move did.
    const QByteArray before = g.to_text();
    // The move comes later than the setup's T0, so a time written by a refused move would differ
    // from the one stored before.
    const MoveResult r = g.apply(seat, action, params, T0 + 10);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, error);
    QCOMPARE(g.to_text(), before);
    QVERIFY(g.take_events().empty());
}

void TestEngineRefusals::surrender_twice() {
    Game g = with(base_deal());
    // Surrendering is a call of its own, not an action for apply(), so it has no rows in the
    // table. Seat 1 becomes a bot here and the second try is refused; seat 2 was a bot from the
    // start.
    QVERIFY(g.surrender(1, T0).ok);
    QCOMPARE(g.surrender(1, T0).error, QString(t::ALREADY_BOT));
    QCOMPARE(g.surrender(2, T0).error, QString(t::ALREADY_BOT));
    QCOMPARE(g.surrender(-1, T0).error, QString(t::BAD_SEAT));
}

// Runs without a GUI application. The moc file is included after it because the Q_OBJECT class is
// defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestEngineRefusals)
#include "test_engine_refusals.moc"
