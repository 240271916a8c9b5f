// The rating: Glicko-2 against the worked example of its author's paper, and a finished game's
// placements turned into pairwise results: bots and absent people, games without two people.

#include "server/common/rating.h"

#include <QTest>
#include <map>

using namespace vorta::server::rating;

Q_DECLARE_METATYPE(std::vector<Result>)
Q_DECLARE_METATYPE(Rating)

class TestServerRating : public QObject {
    Q_OBJECT
private slots:
    void one_period_data();
    void one_period();
    void one_game_data();
    void one_game();
};

void TestServerRating::one_period_data() {
    QTest::addColumn<Rating>("before");
    QTest::addColumn<std::vector<Result>>("results");
    QTest::addColumn<Rating>("after");
    const Rating player{1500, 200, 0.06};
    // "Example of the Glicko-2 system" (Glickman), tau 0.5.
    QTest::newRow("paper's example") << player
                                     << std::vector<Result>{{{1400, 30, 0.06}, 1},
                                                            {{1550, 100, 0.06}, 0},
                                                            {{1700, 300, 0.06}, 0}}
                                     << Rating{1464.06, 151.52, 0.05999};
    // No games: the rating stays, the deviation grows by the volatility, up to the start's.
    QTest::newRow("no games") << player << std::vector<Result>{} << Rating{1500, 200.2714, 0.06};
    QTest::newRow("no games, cap")
        << Rating{1500, 350, 0.06} << std::vector<Result>{} << Rating{1500, 350, 0.06};
    // Two newcomers: the winner's side of the first game of all.
    QTest::newRow("newcomer beats newcomer")
        << Rating{} << std::vector<Result>{{Rating{}, 1}} << Rating{1662.31, 290.32, 0.06};
}

void TestServerRating::one_period() {
    QFETCH(Rating, before);
    QFETCH(std::vector<Result>, results);
    QFETCH(Rating, after);
    const Rating got = updated(before, results);
    QVERIFY2(std::abs(got.rating - after.rating) < 0.01, qPrintable(QString::number(got.rating)));
    QVERIFY2(std::abs(got.deviation - after.deviation) < 0.01,
             qPrintable(QString::number(got.deviation)));
    QVERIFY2(std::abs(got.volatility - after.volatility) < 0.00001,
             qPrintable(QString::number(got.volatility, 'f', 7)));
}

// Seats as "u:placement" ("b" for a bot, a trailing "!" for a seat a bot played while its person
// was away); `order` is the people from the largest gain to the largest loss, "-" when nobody's
// rating changes.
void TestServerRating::one_game_data() {
    QTest::addColumn<QStringList>("seats");
    QTest::addColumn<QString>("order");
    QTest::newRow("four people") << QStringList{"c:3", "a:1", "d:4", "b:2"} << "abcd";
    QTest::newRow("two people, two bots") << QStringList{"b:1", "x:2", "a:3", "x:4"} << "ba";
    QTest::newRow("one person") << QStringList{"x:1", "a:2", "x:3", "x:4"} << "-";
    QTest::newRow("bots only") << QStringList{"x:1", "x:2", "x:3", "x:4"} << "-";
    QTest::newRow("absent winner counts last") << QStringList{"c:1!", "a:2", "b:3", "x:4"} << "abc";
    QTest::newRow("two absent keep their order")
        << QStringList{"c:1!", "a:2", "d:3!", "b:4"} << "abcd";
}

void TestServerRating::one_game() {
    QFETCH(QStringList, seats);
    QFETCH(QString, order);
    std::vector<Seat> in;
    for (const QString& s : seats) {
        Seat seat;
        const QString who = s.section(u':', 0, 0);
        if (who != u"x") seat.user_id = who.toStdString();
        seat.placement = s.section(u':', 1).remove(u'!').toInt();
        seat.absent = s.endsWith(u'!');
        in.push_back(seat);
    }
    const std::vector<Change> changes = game_changes(in);
    if (order == u"-") {
        QVERIFY(changes.empty());
        return;
    }
    QCOMPARE(int(changes.size()), int(order.size()));
    std::map<std::string, double> gain;
    for (const Change& c : changes) {
        QCOMPARE(c.before.rating, 1500.0);
        gain[c.user_id] = c.after.rating - c.before.rating;
        QVERIFY(c.after.deviation < c.before.deviation);
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        QVERIFY2(gain[order.mid(i - 1, 1).toStdString()] > gain[order.mid(i, 1).toStdString()],
                 qPrintable(order.mid(i - 1, 2)));
    // Equal ratings before: the first's gain is the last's loss.
    const double first = gain[order.left(1).toStdString()];
    QVERIFY(first > 0);
    QVERIFY(std::abs(first + gain[order.right(1).toStdString()]) < 1e-9);
}

QTEST_GUILESS_MAIN(TestServerRating)
#include "test_server_rating.moc"
