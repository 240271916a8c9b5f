// The shuffle of the online game: each set's seed committed to before its deal and revealed at
// its end, the people's contributions taken until the deal, the first deal's wait for them, and
// what a player's view shows of all this.

#include "engine_fixture.h"
#include "rules/fair/deal_check.h"
#include "server/engine/texts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <set>

using namespace vorta::engine;
using namespace fixture;
namespace fair = vorta::fair;

namespace {

// Runs games in memory on a clock moved by hand from T0, with waiting() building one whose first
// deal is held back. Contributions go in through apply() as "KATKI" moves, and advance() to the
// time from next_due() lets timers do the rest. What a player may know is read from view() as a
// client would parse it, while hidden values are read straight from the engine's state. For the
// full check, seen_at_deal() notes a set just after its deal, revealed_in() reads the record once
// the set is over, and check_deal() compares the two.
std::string given(char fill) {
    return fair::to_hex(std::string(fair::CONTRIBUTION_BYTES, fill));
}

// Seats 0 and 1 are people and 2 and 3 bots, so two contributions complete the wait. The seed is
// fixed at 7, and the wait counts from T0, when the game is made.
Game waiting(int64_t wait_ms = 3000) {
    std::vector<Seating> seats{{false, "u0", "Ayşe", {}},
                               {false, "u1", "Mehmet", {}},
                               {true, {}, {}, "Bot A"},
                               {true, {}, {}, "Bot B"}};
    ShuffleStart start;
    start.contribution_wait_ms = wait_ms;
    return *Game::create({}, seats, 7, T0, nullptr, start);
}

QJsonObject view(const Game& g, int seat) {
    return QJsonDocument::fromJson(g.view_text(seat)).object();
}

QJsonObject katki(int set_no, const std::string& contribution) {
    return {{"setNo", set_no}, {"contribution", QString::fromStdString(contribution)}};
}

// What seat `seat` saw of the set being played, as its client notes it.
fair::SeenSet seen_at_deal(const Game& g, int seat, const std::string& contribution,
                           const std::string& commitment) {
    // Call this after the deal and before any move, since the hand and the discard pile are read
    // as they stand now.
    const EngineState& st = g.engine().state();
    fair::SeenSet s;
    s.set_no = st.current_set;
    s.seat = seat;
    // The commitment comes from the caller, who read it in a view before the deal. Taking it from
    // the state here would no longer test what was published in advance.
    s.commitment = commitment;
    s.contribution = contribution;
    s.deal_seen = true;
    for (CardIx c : st.players[static_cast<size_t>(seat)].hand)
        s.dealt_hand.push_back(card_id(c));
    s.indicator = card_id(st.gosterge);
    // The front of the pile is its oldest card, so the pile must not be empty here.
    s.first_discard = card_id(st.discard.front().card);
    return s;
}

// A missing or null record gives set number 0 and empty strings, which then fail the comparisons
// instead of stopping the test.
fair::RevealedSet revealed_in(const QJsonObject& v) {
    const QJsonObject r = v.value("revealedShuffle").toObject();
    fair::RevealedSet out;
    out.set_no = r.value("setNo").toInt();
    out.version = r.value("shuffleVersion").toInt();
    // Seat 0 is a real seat, so a missing start seat has to read as -1.
    out.start_seat = r.value("startSeat").toInt(-1);
    out.server_seed = r.value("serverSeed").toString().toStdString();
    out.commitment = r.value("commitment").toString().toStdString();
    const QJsonArray c = r.value("contributions").toArray();
    // The loop stops at the shorter of the two lengths: a short list leaves the remaining seats
    // empty, and entries past the last seat are ignored.
    for (int s = 0; s < fair::SEATS && s < c.size(); ++s)
        out.contributions[static_cast<size_t>(s)] = c[s].toString().toStdString();
    return out;
}

} // namespace

class TestEngineShuffle : public QObject {
    Q_OBJECT

private slots:
    void first_deal_waits_for_the_people();
    void wait_ends_for_the_slow();
    // Qt Test pairs this slot by its name with contributions_refused, which runs once for each row
    // added here.
    void contributions_refused_data();
    void contributions_refused();
    void every_set_checks_out();
    void stored_and_restored();
    void game_stored_before_shuffles_goes_on();
};

void TestEngineShuffle::first_deal_waits_for_the_people() {
    Game g = waiting();
    // This is a reference to the live state, so the checks below see what each apply() changed.
    const EngineState& st = g.engine().state();
    // Before the first deal the game stands in the pause between sets, with set 0 as the current
    // one and no deck.
    QCOMPARE(st.current_set, 0);
    QCOMPARE(st.phase, Phase::SetEnd);
    QVERIFY(st.deck.empty());
    QCOMPARE(QString::fromStdString(check_invariants(st)), QString());
    QJsonObject v = view(g, 0);
    // The view names the set to be dealt next, so it says 1 while the current set is still 0.
    QCOMPARE(v.value("shuffle").toObject().value("setNo").toInt(), 1);
    const QString commitment = v.value("shuffle").toObject().value("commitment").toString();
    QCOMPARE(commitment.size(), 64);
    QVERIFY(v.value("revealedShuffle").isNull());

    QVERIFY(g.apply(0, "KATKI", katki(1, given('a')), T0 + 10).ok);
    QCOMPARE(st.current_set, 0);
    // The same again is no change; the second person's completes the wait at once.
    QVERIFY(g.apply(0, "KATKI", katki(1, given('a')), T0 + 20).ok);
    // Hex in capitals is the same contribution, kept as the deal seed reads it.
    QVERIFY(g.apply(1, "KATKI",
                    katki(1, QString::fromStdString(given('\xab')).toUpper().toStdString()),
                    T0 + 30)
                .ok);
    QCOMPARE(st.current_set, 1);
    QCOMPARE(st.phase, Phase::Playing);
    QCOMPARE(st.players[0].hand.size(), size_t{HAND_SIZE});
    const std::vector<Event> events = g.take_events();
    QVERIFY(std::any_of(events.begin(), events.end(),
                        [](const Event& e) { return e.kind == Event::Kind::NewSet; }));
    // The byte 0xab is written with letters, so capitals change its text. The 'a' used for seat 0
    // is 0x61, whose digits look the same in either case and would prove nothing.
    QCOMPARE(QString::fromStdString(st.shuffles[0].contributions[1]),
             QString::fromStdString(given('\xab')));

    // The next set's commitment is out, its seed and this set's are not.
    v = view(g, 0);
    QCOMPARE(v.value("shuffle").toObject().value("setNo").toInt(), 2);
    // The loop covers the set in play as well as the next one, whose commitment is already out.
    for (const SetShuffle& sh : st.shuffles)
        QVERIFY(!g.view_text(0).contains(QByteArray::fromStdString(sh.server_seed)));
    QVERIFY(!g.view_text(0).contains(QByteArray::fromStdString(st.secret)));
    // Set 2 takes contributions while set 1 is still being played.
    QVERIFY(g.apply(1, "KATKI", katki(2, given('c')), T0 + 40).ok);
}

void TestEngineShuffle::wait_ends_for_the_slow() {
    Game g = waiting(3000);
    QVERIFY(g.apply(0, "KATKI", katki(1, given('a')), T0 + 10).ok);
    // The wait runs from the game's creation, so the contribution at T0 + 10 does not move its
    // end.
    QCOMPARE(g.next_due(), T0 + 3000);
    // One millisecond short of the end nothing is dealt; at exactly T0 + 3000 the deal happens.
    g.advance(T0 + 2999);
    QCOMPARE(g.engine().state().current_set, 0);
    g.advance(T0 + 3000);
    QCOMPARE(g.engine().state().current_set, 1);
    QVERIFY(g.engine().state().shuffles[0].contributions[1].empty());
    // Without a wait the first set is dealt at once, as a game with only bots always is.
    QCOMPARE(waiting(0).engine().state().current_set, 1);
}

void TestEngineShuffle::contributions_refused_data() {
    QTest::addColumn<int>("seat");
    QTest::addColumn<int>("set_no");
    QTest::addColumn<QString>("contribution");
    QTest::addColumn<QString>("refusal");
    const QString a = QString::fromStdString(given('a'));
    QTest::newRow("a bot's seat") << 2 << 1 << a << texts::CONTRIBUTION_FROM_BOT;
    QTest::newRow("no seat") << 4 << 1 << a << texts::BAD_SEAT;
    QTest::newRow("empty") << 0 << 1 << "" << texts::CONTRIBUTION_UNREADABLE;
    // 62 digits still make whole bytes, so it is the length that is refused.
    QTest::newRow("too short") << 0 << 1 << a.left(62) << texts::CONTRIBUTION_UNREADABLE;
    QTest::newRow("not hex") << 0 << 1 << QString(64, 'x') << texts::CONTRIBUTION_UNREADABLE;
    QTest::newRow("a set not committed to") << 0 << 2 << a << texts::CONTRIBUTION_CLOSED;
    // Seat 1 has already given 'd' when the row runs, so 'e' would replace it.
    QTest::newRow("another than given")
        << 1 << 1 << QString::fromStdString(given('e')) << texts::CONTRIBUTION_GIVEN;
}

void TestEngineShuffle::contributions_refused() {
    QFETCH(int, seat);
    QFETCH(int, set_no);
    QFETCH(QString, contribution);
    QFETCH(QString, refusal);
    Game g = waiting();
    // With seat 1 in, only seat 0 is missing. Had one of seat 0's bad contributions been taken, it
    // could have completed the wait and dealt set 1, which the last check would show.
    QVERIFY(g.apply(1, "KATKI", katki(1, given('d')), T0).ok);
    const MoveResult r = g.apply(seat, "KATKI", katki(set_no, contribution.toStdString()), T0);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, refusal);
    QCOMPARE(g.engine().state().current_set, 0);
}

// A whole game of people run by their timers: each set's revealed record passes the check of
// each person's view, and the sets' seeds all differ.
void TestEngineShuffle::every_set_checks_out() {
    Game g = waiting();
    TableRules rules;
    rules.set_count = 3;
    // The rules are changed in place while no set has been dealt yet.
    g.engine().mutable_state().rules = rules;
    int64_t now = T0;
    std::set<std::string> seeds;
    for (int set_no = 1; set_no <= rules.set_count; ++set_no) {
        // The commitment must be read before the deal, because afterwards the view's shuffle moves
        // on to the next set.
        const QJsonObject before = view(g, 0);
        QCOMPARE(before.value("shuffle").toObject().value("setNo").toInt(), set_no);
        const std::string commitment =
            before.value("shuffle").toObject().value("commitment").toString().toStdString();
        // The fill changes with the set and the seat: set 1 uses 'b' and 'l', set 2 uses 'c' and
        // 'm'.
        std::array<std::string, 2> mine = {given(char('a' + set_no)), given(char('k' + set_no))};
        for (int seat : {0, 1})
            QVERIFY(g.apply(seat, "KATKI", katki(set_no, mine[static_cast<size_t>(seat)]), now).ok);
        // The second contribution deals set 1 at once, but later sets are dealt only when the
        // pause after the previous one runs out.
        if (set_no > 1) {
            now = g.next_due();
            g.advance(now);
        }
        QCOMPARE(g.engine().state().current_set, set_no);
        std::array<fair::SeenSet, 2> seen = {seen_at_deal(g, 0, mine[0], commitment),
                                             seen_at_deal(g, 1, mine[1], commitment)};
        // Nobody moves, so each step jumps to the next timer until the set is over.
        while (g.engine().state().phase == Phase::Playing) {
            now = g.next_due();
            g.advance(now);
        }
        const fair::RevealedSet r = revealed_in(view(g, 0));
        QCOMPARE(r.set_no, set_no);
        for (const fair::SeenSet& s : seen)
            QCOMPARE(fair::check_deal(s, r), fair::DealFault::None);
        seeds.insert(r.server_seed);
    }
    QCOMPARE(g.engine().state().phase, Phase::GameEnd);
    QCOMPARE(seeds.size(), size_t{3});
    // No set follows the last one, so there is nothing left to commit to.
    QVERIFY(view(g, 0).value("shuffle").isNull());
}

void TestEngineShuffle::stored_and_restored() {
    Game g = waiting();
    QVERIFY(g.apply(0, "KATKI", katki(1, given('a')), T0).ok);
    std::optional<Game> back = Game::from_json(QJsonDocument::fromJson(g.to_text()).object());
    QVERIFY(back);
    QCOMPARE(back->to_text(), g.to_text());
    // Both games get the same last contribution, so equal hands show that the stored copy kept
    // what the deal depends on.
    QVERIFY(back->apply(1, "KATKI", katki(1, given('b')), T0).ok);
    QVERIFY(g.apply(1, "KATKI", katki(1, given('b')), T0).ok);
    QCOMPARE(hand_text(*back, 0), hand_text(g, 0));

    // A stored shuffle that is not one is refused with the rest.
    QJsonObject saved = QJsonDocument::fromJson(g.to_text()).object();
    QJsonArray shuffles = saved.value("shuffles").toArray();
    QJsonObject first = shuffles[0].toObject();
    first["serverSeed"] = "nope";
    // Qt's JSON values are copies, so the changed entry has to be put back level by level.
    shuffles[0] = first;
    saved["shuffles"] = shuffles;
    QString why;
    QVERIFY(!Game::from_json(saved, &why));
    QCOMPARE(why, QString("shuffles"));
}

void TestEngineShuffle::game_stored_before_shuffles_goes_on() {
    Game g = two_people();
    QJsonObject saved = QJsonDocument::fromJson(g.to_text()).object();
    saved.remove("secret");
    saved.remove("shuffles");
    std::optional<Game> old = Game::from_json(saved);
    QVERIFY(old);
    EngineState& st = old->engine().mutable_state();
    // With no stored secret, the game gets the one derived from its seed.
    QCOMPARE(QString::fromStdString(st.secret),
             QString::fromStdString(Engine::secret_from_seed(7)));
    // Its set ends; the next is dealt, committed to as it is dealt.
    while (st.phase == Phase::Playing)
        old->advance(old->next_due());
    // The loop stops in the pause after set 1, and this further step deals set 2.
    old->advance(old->next_due());
    QCOMPARE(st.current_set, 2);
    QCOMPARE(QString::fromStdString(check_invariants(st)), QString());
    QVERIFY(old->engine().shuffle_of(2) && old->engine().shuffle_of(2)->dealt);
}

// The tests run without an application object, so nothing here can rely on an event loop.
QTEST_APPLESS_MAIN(TestEngineShuffle)
#include "test_engine_shuffle.moc"
