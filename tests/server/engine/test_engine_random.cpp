// Seeded all-bot games through the engine, with the invariants checked after
// every step: every card in exactly one place, every table meld a valid group in
// table order, totals equal to the sum of the set scores, and every game ends.

#include "server/engine/game.h"
#include "server/engine/invariants.h"

#include <QJsonDocument>
#include <QTest>

using namespace vorta::engine;

class TestEngineRandom : public QObject {
    Q_OBJECT

private slots:
    void all_bot_games();
    void texts_read_back();
};

void TestEngineRandom::all_bot_games() {
    // About half a minute under the sanitizers, so every build plays all of them.
    const int games = 500;
    long steps_total = 0;
    int finished = 0, deck_out = 0, doubles = 0, opened = 0, isler = 0;
    // Games in which some bot opened, went double, laid a card off; and the bots' moves.
    int games_opening = 0, games_doubling = 0, games_laying_off = 0;
    long bot_moves = 0, lay_offs = 0, refused = 0, dropped = 0;
    for (int n = 0; n < games; ++n) {
        TableRules rules;
        rules.set_count = 1 + n % 3;
        rules.baraj = n % 2 ? 51 : 71;
        rules.escalating = n % 4 != 0;
        Game g = *Game::create(rules, {}, static_cast<uint64_t>(n) * 7919 + 1, 1'000'000);
        int64_t now = 1'000'000;
        int steps = 0;
        while (g.engine().state().phase != Phase::GameEnd) {
            const int64_t due = g.next_due();
            QVERIFY2(due > 0, qPrintable(QString("game %1 stalled").arg(n)));
            now = std::max(now, due);
            g.advance(now);
            ++steps;
            const std::string bad = check_invariants(g.engine().state());
            if (!bad.empty())
                QFAIL(qPrintable(QString("game %1 step %2: %3")
                                     .arg(n)
                                     .arg(steps)
                                     .arg(QString::fromStdString(bad))));
            QVERIFY2(steps < 20000, "game does not end");
        }
        const EngineState& st = g.engine().state();
        const BotTally& tally = g.engine().bot_tally();
        games_opening += tally.made(Action::ELAC) > 0;
        games_doubling += tally.made(Action::CIFTGIT) > 0;
        games_laying_off += tally.made(Action::ISLE) > 0;
        lay_offs += tally.made(Action::ISLE);
        for (long made : tally.moves)
            bot_moves += made;
        refused += tally.refused;
        dropped += tally.dropped;
        for (const SetResult& r : st.set_results) {
            (r.reason == "handEmpty" ? finished : deck_out) += 1;
            for (const ScoreRow& row : r.scores) {
                if (row.breakdown.carpan == 2) ++doubles;
                if (row.breakdown.durum != "açmadı") ++opened;
                if (row.breakdown.isler_ceza > 0) ++isler;
            }
        }
        QCOMPARE(static_cast<int>(st.set_results.size()), st.rules.set_count);
        int best = 0;
        for (int s = 1; s < SEATS; ++s)
            if (st.scores[static_cast<size_t>(s)] < st.scores[static_cast<size_t>(best)]) best = s;
        QCOMPARE(st.match_winner_seat, best);
        steps_total += steps;
    }
    qInfo("%d games, %ld steps; sets finished %d, deck out %d; seats opened %d, doubled %d, "
          "with lay-off penalty %d",
          games, steps_total, finished, deck_out, opened, doubles, isler);
    qInfo("games where bots opened %d, went double %d, laid off %d; bot moves %ld, lay-offs %ld, "
          "refused %ld, plans dropped %ld",
          games_opening, games_doubling, games_laying_off, bot_moves, lay_offs, refused, dropped);
    // Bots play the game rather than draw and throw: most games see them open and lay off, and
    // a fair share see one go double.
    QVERIFY(games_opening >= games * 9 / 10);
    QVERIFY(games_laying_off >= games * 8 / 10);
    QVERIFY(games_doubling >= games / 10);
    // They plan by the rules that judge them: the engine refuses none of their moves, and they
    // all but never give up a plan those rules would refuse.
    QCOMPARE(refused, 0L);
    QVERIFY2(dropped * 2000 <= bot_moves, qPrintable(QString("%1 plans dropped").arg(dropped)));
}

// The stored text and the views' texts are written by hand, not by Qt: at every step of whole
// games the stored text must read back and restore the very same game, and each seat's view
// must be the view of nobody plus that seat's stored hand. Names carry what JSON has to escape.
void TestEngineRandom::texts_read_back() {
    const auto read = [](const QByteArray& text) {
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(text, &error).object();
        return error.error == QJsonParseError::NoError ? o : QJsonObject{{"unreadable", true}};
    };
    const std::vector<Seating> seats{{false, "u-0", QStringLiteral("Ayşe \"Çılgın\" \\ Öz"), {}},
                                     {true, {}, {}, QStringLiteral("Bot\t2\n")},
                                     {false, "u-2", QString(QChar(1)) + QStringLiteral("ğ/ş"), {}},
                                     {true, {}, {}, {}}};
    for (int n = 0; n < 6; ++n) {
        TableRules rules;
        rules.set_count = 1 + n % 2;
        rules.escalating = n % 2 == 0;
        Game g = *Game::create(rules, seats, static_cast<uint64_t>(n) * 104729 + 3, 1'000'000);
        for (int step = 0; g.engine().state().phase != Phase::GameEnd && step < 20000; ++step) {
            const QByteArray text = g.to_text();
            const QJsonObject stored = read(text);
            if (step == 0)
                for (int seat = 0; seat < SEATS; ++seat)
                    QCOMPARE(stored.value("seats")[seat].toObject().value("name").toString(),
                             seats[static_cast<size_t>(seat)].name);
            // What is stored restores the very same game.
            const std::optional<Game> restored = Game::from_json(stored);
            QVERIFY(restored);
            if (restored->to_text() != text)
                QFAIL(qPrintable(QString("game %1 step %2: %3").arg(n).arg(step).arg(text)));
            // Each view is the view of nobody plus the seat's own hand, as stored.
            const QJsonObject nobody = read(g.view_text(-1));
            const QJsonObject admin = read(g.admin_view_text());
            for (int seat = 0; seat < SEATS; ++seat) {
                const QJsonValue hand = stored.value("players")[seat].toObject().value("hand");
                QJsonObject view = read(g.view_text(seat));
                QJsonArray players = view.value("players").toArray();
                QJsonObject own = players[seat].toObject();
                QCOMPARE(own.take("hand"), hand);
                QCOMPARE(admin.value("players")[seat].toObject().value("hand"), hand);
                players[seat] = own;
                view["players"] = players;
                QCOMPARE(view, nobody);
            }
            g.advance(std::max<int64_t>(g.next_due(), 1'000'000));
        }
        QCOMPARE(g.engine().state().phase, Phase::GameEnd);
    }
}

QTEST_GUILESS_MAIN(TestEngineRandom)
#include "test_engine_random.moc"
