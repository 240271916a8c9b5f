// The game document as the screen reads it: defaults of missing or mistyped fields, the
// own player record and the seat names.

#include "fixture.h"

#include <QTest>

using namespace game_fixture;

// Feeds small hand-written JSON documents to read_game and read_engine and compares the fields
// that come out. Whole games go through read_game with the viewer's seat as second argument,
// engine states alone through read_engine. A slot whose name ends in _data fills the table for the
// slot of the same name without it, which runs once per row and fetches its columns by name, so a
// column's name and type must match in both. The slots share no state and can run in any order.
class TestGameDoc : public QObject {
    Q_OBJECT
private slots:
    void empty_engine_reads_as_loading() {
        // The id is taken from `_id` here and from `id` further down. A game with no engineState
        // at all and one with an array in its place both read as empty.
        const GameSnapshot d = read_game(obj("{'_id':'g1'}"), 0);
        QVERIFY(d.engine.empty);
        QCOMPARE(d.id, QStringLiteral("g1"));
        // No player record exists here, yet me() must still give a usable record, with its flags
        // off.
        QCOMPARE(d.me().opened, false);
        QVERIFY(d.my_hand.empty());
        QVERIFY(read_game(obj("{'id':'g2','engineState':[]}"), 0).engine.empty);
        QCOMPARE(read_game(obj("{'id':'g2'}"), 0).id, QStringLiteral("g2"));
    }

    void defaults_of_a_sparse_engine_state() {
        const EngineDoc e = read_engine(obj("{'phase':'playing'}"));
        QVERIFY(!e.empty);
        // A missing seat reads as -1 because 0 is a real seat; counts and times fall back to 0.
        QCOMPARE(e.current_turn_seat, -1);
        QCOMPARE(e.deck_count, 0);
        QCOMPARE(e.turn_deadline, 0.0);
        QVERIFY(!e.has_ak());
        QVERIFY(!e.gosterge_seat);
        QCOMPARE(e.match_winner_seat, -1);
        QCOMPARE(e.last_set_result.winner_seat, -1);
        QVERIFY(!e.set_end_hands);
        // With neither openBarrier nor rules.baraj given, both barriers are 51.
        QCOMPARE(e.header_barrier(), 51);
        QCOMPARE(e.check_barrier(), 51);
    }

    void fallbacks_data() {
        QTest::addColumn<QByteArray>("engine");
        QTest::addColumn<int>("deck");
        QTest::addColumn<int>("header_barrier");
        QTest::addColumn<int>("check_barrier");
        QTest::addColumn<bool>("gosterge_declared");
        // 29 copies of "1," and a last "1" make 30 entries, so the deck count comes from the
        // list's length. The barrier of the rules reaches the header (71) but not the check, which
        // stays at 51 until openBarrier is set.
        QTest::newRow("deck list of 30, rules barrier 71")
            << QByteArray("{'deck':[" + QByteArray("1,").repeated(29) + "1],'rules':{'baraj':71}}")
            << 30 << 71 << 51 << false;
        QTest::newRow("deckCount wins over deck")
            << QByteArray("{'deckCount':5,'deck':[1,2]}") << 5 << 51 << 51 << false;
        // openBarrier goes before rules.baraj, and then both barriers agree.
        QTest::newRow("openBarrier in force")
            << QByteArray("{'openBarrier':101,'rules':{'baraj':71}}") << 0 << 101 << 101 << false;
        QTest::newRow("gostergeSeat null")
            << QByteArray("{'gostergeSeat':null}") << 0 << 51 << 51 << false;
        QTest::newRow("gostergeSeat 2")
            << QByteArray("{'gostergeSeat':2}") << 0 << 51 << 51 << true;
        // Strings are not converted to numbers: '71' counts as missing and gives 51, and '1'
        // declares no seat.
        QTest::newRow("mistyped fields")
            << QByteArray("{'deckCount':'x','openBarrier':'71','gostergeSeat':'1'}") << 0 << 51
            << 51 << false;
    }
    void fallbacks() {
        QFETCH(QByteArray, engine);
        QFETCH(int, deck);
        QFETCH(int, header_barrier);
        QFETCH(int, check_barrier);
        QFETCH(bool, gosterge_declared);
        const EngineDoc e = read_engine(obj(engine));
        QCOMPARE(e.deck_count, deck);
        QCOMPARE(e.header_barrier(), header_barrier);
        QCOMPARE(e.check_barrier(), check_barrier);
        // Tells whether a seat is declared; the seat's number is not compared.
        QCOMPARE(e.gosterge_seat.has_value(), gosterge_declared);
    }

    void players_melds_and_results() {
        // Wrong entries are mixed in on purpose: a number inside a hand, an empty player, a meld
        // whose cards are a string, and a null in the discard.
        const EngineDoc e = read_engine(
            obj("{"
                "'players':[{'seat':0,'hand':['H-5#1',7,'JOKER#1'],'opened':true},{'seat':1,'"
                "handCount':9},{}],"
                "'melds':[{'owner':1,'cards':['S-2#1','S-3#1','S-4#1']},{'cards':'bad'}],"
                "'akCard':'H-5#1','discard':['C-2#1',null,'D-3#2'],"
                "'lastSetResult':{'setNo':2,'scores':[{'seat':1,'score':-101,'breakdown':{'durum':'"
                "bitti'}}],"
                "'cumulative':[10,-101],'winnerSeat':1,'reason':'handEmpty'},"
                "'setEndHands':[{'seat':0,'hand':['H-2#1']}]}"));
        QCOMPARE(e.players.size(), size_t(3));
        QCOMPARE(e.players[0].hand, (CardList{"H-5#1", "JOKER#1"}));
        // The 7 is dropped from the hand, so the count is 2 and not 3. The next player sends no
        // hand and takes handCount, 9.
        QCOMPARE(e.players[0].hand_count, 2);
        QCOMPARE(e.players[1].hand_count, 9);
        // An empty record keeps its place in the list, with -1 for its seat; the bad meld below is
        // likewise kept, without owner or cards.
        QCOMPARE(e.players[2].seat, -1);
        QCOMPARE(e.melds.size(), size_t(2));
        QCOMPARE(e.melds[1].owner, -1);
        QVERIFY(e.melds[1].cards.empty());
        QCOMPARE(e.ak_card, CardId("H-5#1"));
        QCOMPARE(e.discard, (CardList{"C-2#1", "D-3#2"}));
        QCOMPARE(e.last_set_result.scores[0].score, -101);
        QCOMPARE(e.last_set_result.cumulative, (std::vector<int>{10, -101}));
        // The optional is tested first, since reading the size of an absent list would be
        // undefined.
        QVERIFY(e.set_end_hands && e.set_end_hands->size() == 1);
    }

    void own_record_and_hand() {
        const GameSnapshot d = read_game(
            game_json(engine_json(cards({"H-5#1", "S-2#1"}), {}, obj("{'wentDouble':true}"))), 0);
        QCOMPARE(d.my_hand, (CardList{"H-5#1", "S-2#1"}));
        QVERIFY(d.me().went_double);
        QVERIFY(d.my_turn());
        // Seat -1 is a watcher: the document still carries seat 0's hand, but none of it becomes
        // the watcher's own, and me() falls back to a default record.
        const GameSnapshot watcher = read_game(game_json(engine_json(cards({"H-5#1"}))), -1);
        QVERIFY(watcher.my_hand.empty());
        QVERIFY(!watcher.my_turn());
        QVERIFY(!watcher.me().went_double);
    }

    void seat_names_data() {
        QTest::addColumn<QByteArray>("players");
        QTest::addColumn<int>("seat");
        QTest::addColumn<QString>("name");
        // The rows follow the order of the fallbacks: `name`, then for a bot aiName or "Bot", then
        // the user's username, then "Oyuncu".
        QTest::newRow("name first")
            << QByteArray("[{'seat':1,'name':'Zeki','isAI':true,'aiName':'B'}]") << 1 << "Zeki";
        QTest::newRow("bot name") << QByteArray("[{'seat':1,'isAI':true,'aiName':'Bot Ali'}]") << 1
                                  << "Bot Ali";
        QTest::newRow("bot without name") << QByteArray("[{'seat':1,'isAI':true}]") << 1 << "Bot";
        // An empty name counts as no name, so the username is used.
        QTest::newRow("user object")
            << QByteArray("[{'seat':2,'name':'','user':{'_id':'x','username':'Can'}}]") << 2
            << "Can";
        QTest::newRow("user object without name")
            << QByteArray("[{'seat':2,'user':{'_id':'x'}}]") << 2 << "Oyuncu";
        QTest::newRow("user id only") << QByteArray("[{'seat':2,'user':'x'}]") << 2 << "Oyuncu";
        // Seat 3 has no record at all, which gives "Koltuk" and the seat number rather than
        // "Oyuncu".
        QTest::newRow("no record") << QByteArray("[{'seat':2,'user':'x'}]") << 3 << "Koltuk 3";
        QTest::newRow("first record wins")
            << QByteArray("[{'seat':1,'name':'A'},{'seat':1,'name':'B'}]") << 1 << "A";
    }
    void seat_names() {
        QFETCH(QByteArray, players);
        QFETCH(int, seat);
        QFETCH(QString, name);
        // The game has no engineState, so the names must come from the top-level players alone.
        QJsonObject g{{"players", arr(players)}};
        QCOMPARE(read_game(g, 0).seat_name(seat), name);
    }
};

// Reading documents needs no window system, so this main creates a core application without a GUI.
// The moc include after it is needed because the Q_OBJECT class stands in a .cpp file.
QTEST_GUILESS_MAIN(TestGameDoc)
#include "test_game_doc.moc"
