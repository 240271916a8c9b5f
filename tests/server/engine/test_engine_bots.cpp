// A bot seat's next move on tables where the offline reading of the melds and the online one
// part: runs lie in positional order (a joker at a run's low end stands for the card below
// its first real card) and pairs on the table take nothing. The bot must plan what the
// engine accepts, without giving a plan up on the way.

#include "engine_fixture.h"
#include "server/engine/bot_driver.h"

#include <QTest>

using namespace vorta::engine;
using namespace fixture;

namespace {

constexpr int BOT = 2;

QString move_text(const Move& m) {
    QString text = action_name(m.action);
    if (m.card != NO_CARD) text += ' ' + QString::fromStdString(card_id(m.card));
    if (m.action == Action::ISLE)
        text += QString(" %1 %2").arg(m.meld).arg(m.place == Place::Bas ? "bas" : "son");
    return text;
}

} // namespace

class TestEngineBots : public QObject {
    Q_OBJECT

private slots:
    void plans_what_the_table_accepts_data();
    void plans_what_the_table_accepts();
};

void TestEngineBots::plans_what_the_table_accepts_data() {
    QTest::addColumn<QString>("melds"); // table order, melds apart by "|"
    QTest::addColumn<QString>("hand");
    QTest::addColumn<bool>("melds_done"); // nothing more to lay off this turn
    QTest::addColumn<QString>("move");
    QTest::newRow("joker low in a run: the card above it")
        << "JK1 S-5 S-6 S-7"
        << "S-4 S-8 H-K D-2" << false << "ISLE S-8#1 0 son";
    QTest::newRow("joker low in a run: the card below it")
        << "JK1 S-5 S-6 S-7"
        << "S-3 H-K D-2" << false << "ISLE S-3#1 0 bas";
    QTest::newRow("a joker where it counts most") << "JK1 S-5 S-6|D-5 D-6 D-7"
                                                  << "JK2 H-K" << false << "ISLE JOKER#2 1 son";
    QTest::newRow("a pair takes nothing") << "S-9 JK1"
                                          << "H-9 C-2" << false << "KAGITAT C-2#1";
    QTest::newRow("throws the card that fits nowhere") << "JK1 S-5 S-6 S-7"
                                                       << "S-3 D-9" << true << "KAGITAT D-9#1";
    QTest::newRow("keeps its own run, as a timeout does")
        << "JK1 S-5 S-6 S-7"
        << "C-3 C-4 C-5 D-9" << true << "KAGITAT D-9#1";
}

void TestEngineBots::plans_what_the_table_accepts() {
    QFETCH(QString, melds);
    QFETCH(QString, hand);
    QFETCH(bool, melds_done);
    QFETCH(QString, move);
    Game g = two_people();
    Deal d;
    d.hands = {"C-K", "C-Q#2", hand, "D-K#2"};
    for (const QString& m : melds.split('|'))
        d.melds.push_back({1, m});
    d.discard = "D-9#2";
    d.deck_top = "H-A#2";
    d.turn = BOT;
    d.drawn = true;
    arrange(g, d);
    PlayerState& bot = g.engine().mutable_state().players[BOT];
    bot.opened = true;
    bot.played_turn = true;
    g.engine().mutable_state().bot_melds_done = melds_done;

    const Move m = BotDriver(g.engine(), BOT).next_move();
    QCOMPARE(move_text(m), move);
    QCOMPARE(g.engine().bot_tally().dropped, 0L);
    QCOMPARE(QString::fromStdString(g.engine().apply(BOT, m, T0)), QString());
}

QTEST_GUILESS_MAIN(TestEngineBots)
#include "test_engine_bots.moc"
