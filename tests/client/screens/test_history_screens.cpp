// The history screen and the replay against the real server: the list pages on as it is
// scrolled, the statistics panel shows the server's sums, and the replay steps through a
// game that was played to its end by the engine, from the player's seat or with every hand.

#include "client/app/canvas_widget.h"
#include "client/screens/history/history_list.h"
#include "client/screens/history/history_texts.h"
#include "client/screens/history/replay_screen.h"
#include "client/screens/history/standings_list.h"
#include "online_fixture.h"
#include "server/common/clock.h"
#include "server/services/history.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

using namespace vorta;
using namespace vorta::test;
namespace srv = vorta::server;

namespace {

const QSize PHONE(540, 960);

QString id_of(const char* kind, int i) {
    return QString::fromLatin1(kind) + QStringLiteral("%1").arg(i, 22, 10, QLatin1Char('0'));
}

// A game of `user_id` and three bots played to its end by the engine alone (the person's turns
// by the timer), kept as the game service keeps one; `played` false keeps only its summary.
srv::GameRecord kept_game(const QString& user_id, int i, bool played) {
    srv::GameRecord g;
    g.id = id_of("6c", i);
    g.table_id = id_of("6a", i);
    g.status = QStringLiteral("finished");
    g.created_at = srv::iso_of(1'700'000'000'000 + qint64(i) * 60'000);
    g.updated_at = srv::iso_of(1'700'000'030'000 + qint64(i) * 60'000);
    g.version = 1;
    vorta::engine::TableRules rules;
    rules.set_count = played ? 2 : 1;
    rules.move_secs = 5;
    std::optional<vorta::engine::Game> game =
        vorta::engine::Game::create(rules, {{false, user_id, {}, {}}}, quint64(i) + 1, 0);
    g.log = {srv::history::whole_state_entry(srv::history::log_kind::start, *game, 0)};
    g.dealt = srv::SetRecord{1, game->to_text()};
    if (played) {
        // The person gives the second set's shuffle a contribution (the first was dealt
        // before anybody could).
        const QJsonObject given{{"setNo", 2}, {"contribution", QString(64, QLatin1Char('a'))}};
        if (!game->apply(0, "KATKI", given, 0).ok) return {};
        g.log.push_back(srv::history::move_entry(0, "KATKI", given, 0));
        for (int guard = 0; guard < 5000 && game->status() != u"finished"; ++guard) {
            const qint64 due = game->next_due();
            game->advance(due);
            g.log.push_back(srv::history::plain_entry(srv::history::log_kind::advance, -1, due));
        }
    } else {
        game->engine().mutable_state().phase = vorta::engine::Phase::GameEnd;
        game->engine().mutable_state().scores = {i % 7, 30, 40, 50};
    }
    g.engine = game->to_text();
    g.summary = srv::history::summary_of(g, *game, QStringLiteral("Masa %1").arg(i), g.updated_at);
    return g;
}

bool keep(srv::Store& store, const srv::GameRecord& g, const QString& creator) {
    srv::Table t;
    t.id = g.table_id;
    t.name = g.summary->table_name;
    t.status = QStringLiteral("finished");
    t.creator_id = creator;
    t.created_at = g.created_at;
    return store.save_table(t) && store.save_game(g);
}

// The labels and buttons whose text does not fit them.
QStringList overflowing(const QWidget* screen) {
    QStringList out;
    for (const QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QFontMetrics fm = w->fontMetrics();
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->text().isEmpty() || l->wordWrap()) continue;
            if (fm.horizontalAdvance(l->text()) > l->contentsRect().width()) out << l->text();
        } else if (const auto* b = qobject_cast<const QPushButton*>(w)) {
            if (fm.horizontalAdvance(b->text()) + 4 > b->width()) out << b->text();
        }
    }
    return out;
}

} // namespace

class TestHistoryScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    SignIn _ayse;
    QDir _shots;
    static constexpr int LISTED = 62;

private slots:
    void initTestCase() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start());
        _ayse = sign_up(*_server, "ayse");
        srv::Store& store = _server->app().games().store();
        QVERIFY(store.transaction([&] {
            for (int i = 0; i < LISTED; ++i)
                if (!keep(store, kept_game(_ayse.id(), i, i == LISTED - 1), _ayse.id()))
                    return false;
            return true;
        }));
        _shots.mkpath(QStringLiteral(VORTA_SCREENSHOT_DIR));
        _shots.setPath(QStringLiteral(VORTA_SCREENSHOT_DIR));
    }
    void cleanupTestCase() { _server.reset(); }

    void lobby_opens_the_history();
    void list_pages_on_as_it_is_scrolled();
    void replay_steps_through_the_game();
    void a_tampered_record_fails_the_replays_check_data();
    void a_tampered_record_fails_the_replays_check();
    void own_view_hides_the_other_hands_data();
    void own_view_hides_the_other_hands();
    void first_page_of_five_thousand_games();
    void standings_show_the_users_place();
};

void TestHistoryScreens::lobby_opens_the_history() {
    Player p(*_server, "p");
    p.sign_in(_ayse);
    p.open(ScreenId::TableList);
    QAbstractButton* open = button_named(p.window.current_screen(), u8(history_texts::OPEN));
    QVERIFY(open);
    click(open);
    QTRY_COMPARE(p.shown(), ScreenId::History);
}

void TestHistoryScreens::list_pages_on_as_it_is_scrolled() {
    Player p(*_server, "p");
    p.sign_in(_ayse);
    p.window.resize(PHONE);
    p.open(ScreenId::History);
    auto* list = p.screen<history::HistoryList>();
    QVERIFY(list);
    QTRY_COMPARE(list->rows(), 30);
    QTRY_VERIFY(list->stats_label()->text().contains(QStringLiteral("Oyun %1").arg(LISTED)));
    // Newest first: the game played last ended last.
    QVERIFY(label_texts(list).join('\n').contains(QStringLiteral("Masa %1").arg(LISTED - 1)));
    for (const QSize size : {PHONE, QSize(1000, 600)}) {
        p.window.resize(size);
        QTest::qWait(50); // layouts settle; nothing here waits on time
        QVERIFY(p.window.grab().save(_shots.filePath(
            QStringLiteral("history_%1x%2.png").arg(size.width()).arg(size.height()))));
        const QStringList bad = overflowing(list);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join("; ")));
    }
    p.window.resize(PHONE);
    QTest::qWait(50);
    // Only the first page was asked for until the list is scrolled.
    QCOMPARE(p.count("GET /api/history"), 1);
    for (int rows : {60, LISTED}) {
        QScrollBar* bar = list->list_area()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(list->rows(), rows);
    }
    QTRY_VERIFY(!list->has_more());
    QCOMPARE(p.requests.filter("GET /api/history?after=").size(), 2);
}

void TestHistoryScreens::a_tampered_record_fails_the_replays_check_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("fault");
    QTest::newRow("seed") << "serverSeed" << int(vorta::fair::DealFault::SeedNotCommitted);
    QTest::newRow("commitment") << "commitment" << int(vorta::fair::DealFault::CommitmentChanged);
    QTest::newRow("contribution") << "contributions" << int(vorta::fair::DealFault::HandDiffers);
}

// The second set's revealed record, changed after the fact in every step that shows it: the
// replay's check of that set names what no longer holds.
void TestHistoryScreens::a_tampered_record_fails_the_replays_check() {
    QFETCH(QString, key);
    QFETCH(int, fault);
    std::vector<history::ReplayFrame> frames;
    {
        Player p(*_server, "p");
        p.sign_in(_ayse);
        p.state.history_game_id = id_of("6c", LISTED - 1);
        p.open(ScreenId::Replay);
        auto* replay = dynamic_cast<history::ReplayScreen*>(
            &static_cast<CanvasWidget*>(p.window.current_screen())->screen());
        QVERIFY(replay);
        QTRY_VERIFY(replay->model().size() > 40);
        frames = replay->model().frames();
    }
    const auto flip = [](QString hex) {
        hex[0] = hex[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        return hex;
    };
    int changed = 0;
    for (history::ReplayFrame& f : frames) {
        QJsonObject r = f.state.value("revealedShuffle").toObject();
        if (r.value("setNo").toInt() != 2) continue;
        if (key == u"contributions") {
            QJsonArray c = r.value(key).toArray();
            c[0] = flip(c[0].toString());
            r.insert(key, c);
        } else {
            r.insert(key, flip(r.value(key).toString()));
        }
        f.state.insert("revealedShuffle", r);
        ++changed;
    }
    QVERIFY(changed > 0);
    const std::map<int, vorta::fair::DealFault> checks = history::deal_checks_of(frames, 0);
    QCOMPARE(int(checks.at(2)), fault);
    QCOMPARE(checks.at(1), vorta::fair::DealFault::NoContributionSent);
}

void TestHistoryScreens::replay_steps_through_the_game() {
    Player p(*_server, "p");
    p.sign_in(_ayse);
    p.window.resize(PHONE);
    p.state.history_game_id = id_of("6c", LISTED - 1);
    p.open(ScreenId::Replay);
    auto* widget = p.window.current_screen();
    QVERIFY(widget);
    auto* replay =
        dynamic_cast<history::ReplayScreen*>(&static_cast<CanvasWidget*>(widget)->screen());
    QVERIFY(replay);
    QTRY_VERIFY(replay->model().size() > 40);
    const history::ReplayModel& m = replay->model();
    QCOMPARE(m.my_seat(), 0);
    QCOMPARE(m.frame().kind, QStringLiteral("start"));
    // Each set's shuffle checked from the own seat: the first had no contribution of the
    // person's, the second checks out.
    QCOMPARE(m.deal_checks().size(), size_t(2));
    QCOMPARE(m.deal_checks().at(1), vorta::fair::DealFault::NoContributionSent);
    QCOMPARE(m.deal_checks().at(2), vorta::fair::DealFault::None);

    // Every step painted, one after another, as the play would show them.
    QImage canvas(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    double first_ms = -1, total_ms = 0, worst_ms = 0;
    int steps = 0, set_ends = 0;
    const auto paint = [&] {
        QPainter painter(&canvas);
        QElapsedTimer t;
        t.start();
        replay->paint(painter, QSizeF(1080, 1920));
        const double ms = t.nsecsElapsed() / 1e6;
        // The first paint fills the caches of the card faces and the fonts.
        if (first_ms < 0) {
            first_ms = ms;
            return;
        }
        total_ms += ms;
        worst_ms = std::max(worst_ms, ms);
        ++steps;
    };
    paint();
    QVERIFY(canvas.save(_shots.filePath("replay_start.png")));
    while (m.index() < m.size() - 1) {
        replay->press_control(history::ReplayScreen::Control::Next);
        paint();
        if (m.frame().kind == QLatin1String("setEnd") && set_ends++ == 0) {
            QVERIFY(canvas.save(_shots.filePath("replay_set_end.png")));
            // The set's result is there for its pop-up, and in the score table.
            QCOMPARE(replay->controller()->doc().engine.last_set_result.set_no, 1);
            QCOMPARE(replay->controller()->doc().engine.set_results.size(), size_t(1));
        }
        if (m.frame().kind == QLatin1String("newSet"))
            QCOMPARE(replay->controller()->doc().engine.set_results.size(), size_t(1));
        if (m.index() == 30) QVERIFY(canvas.save(_shots.filePath("replay_step.png")));
    }
    QVERIFY(canvas.save(_shots.filePath("replay_game_end.png")));
    QCOMPARE(set_ends, 1); // the second set's end is the game's
    QCOMPARE(m.frame().kind, QStringLiteral("gameEnd"));
    QCOMPARE(replay->controller()->doc().engine.set_results.size(), size_t(2));
    qInfo("replay: first paint %.2f ms, then %d steps at %.2f ms a step on average, %.2f ms "
          "at most",
          first_ms, steps, total_ms / steps, worst_ms);

    // The set buttons jump between the sets' first steps; play runs on by the clock.
    replay->press_control(history::ReplayScreen::Control::PrevSet);
    QCOMPARE(m.frame().set_no, 2);
    QCOMPARE(m.frame().kind, QStringLiteral("newSet"));
    replay->press_control(history::ReplayScreen::Control::PrevSet);
    QCOMPARE(m.index(), 0);
    replay->press_control(history::ReplayScreen::Control::Speed);
    QCOMPARE(m.speed(), 2);
    replay->press_control(history::ReplayScreen::Control::Play);
    replay->update(1.0, false);
    QCOMPARE(m.index(), 2);
    replay->press_control(history::ReplayScreen::Control::Hands);
    QVERIFY(m.all_hands());
    paint();
    QVERIFY(canvas.save(_shots.filePath("replay_all_hands.png")));
    // The bar's controls take presses where they were drawn.
    const auto& controls = replay->controls();
    QCOMPARE(controls.back().first, history::ReplayScreen::Control::Quit);
    replay->pointer({CanvasPointer::Kind::Press, controls.back().second.center(), true, false});
    QTRY_COMPARE(p.shown(), ScreenId::History);
}

void TestHistoryScreens::own_view_hides_the_other_hands_data() {
    QTest::addColumn<int>("seat");
    QTest::addColumn<QList<int>>("hands"); // the cards of each seat left in the view
    QTest::newRow("seat 0") << 0 << QList<int>{2, 0, 0};
    QTest::newRow("seat 2") << 2 << QList<int>{0, 0, 1};
    QTest::newRow("nobody's") << -1 << QList<int>{0, 0, 0};
}

void TestHistoryScreens::own_view_hides_the_other_hands() {
    QFETCH(int, seat);
    QFETCH(QList<int>, hands);
    const QJsonObject state{
        {"deck", QJsonArray{"H-1#1"}},
        {"players", QJsonArray{QJsonObject{{"seat", 0}, {"hand", QJsonArray{"H-2#1", "H-3#1"}}},
                               QJsonObject{{"seat", 1}, {"hand", QJsonArray{"H-4#1"}}},
                               QJsonObject{{"seat", 2}, {"hand", QJsonArray{"H-5#1"}}}}}};
    const QJsonObject v = history::seat_view(state, seat);
    QVERIFY(!v.contains("deck"));
    const QJsonArray players = v.value("players").toArray();
    for (int s = 0; s < 3; ++s) {
        const QJsonObject pl = players[s].toObject();
        QCOMPARE(int(pl.value("hand").toArray().size()), hands[s]);
        // The counts stay for every seat.
        QCOMPARE(pl.value("handCount").toInt(pl.value("hand").toArray().size()),
                 state.value("players").toArray()[s].toObject().value("hand").toArray().size());
    }
}

void TestHistoryScreens::first_page_of_five_thousand_games() {
    const SignIn many = sign_up(*_server, "cokoyun");
    srv::Store& store = _server->app().games().store();
    // The same kept game under 5,000 ids: only the rows of the list differ.
    srv::GameRecord g = kept_game(many.id(), 100'000, false);
    QVERIFY(store.transaction([&] {
        for (int i = 0; i < 5000; ++i) {
            g.id = id_of("6d", i);
            g.table_id = id_of("6e", i);
            g.summary->game_id = g.id;
            g.summary->table_id = g.table_id;
            g.summary->finished_at = g.updated_at = srv::iso_of(1'710'000'000'000 + i * 1000LL);
            if (!keep(store, g, many.id())) return false;
        }
        return true;
    }));
    Player p(*_server, "p");
    p.sign_in(many);
    p.window.resize(PHONE);
    QElapsedTimer t;
    t.start();
    p.open(ScreenId::History);
    auto* list = p.screen<history::HistoryList>();
    QVERIFY(list);
    QTRY_COMPARE(list->rows(), 30);
    qInfo("history of 5,000 games: first page shown %lld ms after opening", t.elapsed());
    QCOMPARE(p.count("GET /api/history"), 1);
}

void TestHistoryScreens::standings_show_the_users_place() {
    // Six people, rated by three games of two against two bots.
    std::vector<SignIn> people;
    for (int i = 0; i < 6; ++i)
        people.push_back(sign_up(*_server, QStringLiteral("siralama%1").arg(i)));
    srv::Store& store = _server->app().games().store();
    for (int i = 0; i < 3; ++i) {
        srv::GameRecord g = kept_game(people[size_t(2 * i)].id(), 200'000 + i, false);
        g.summary->seats[1].user_id = people[size_t(2 * i + 1)].id();
        g.summary->seats[1].is_ai = false;
        g.summary->seats[1].placement = 1;
        g.summary->seats[0].placement = 2;
        QVERIFY(store.transaction([&] { return keep(store, g, _ayse.id()); }));
    }
    Player p(*_server, "p");
    p.sign_in(people[0]);
    p.window.resize(PHONE);
    p.open(ScreenId::TableList);
    QAbstractButton* open = button_named(p.window.current_screen(), u8(history_texts::STANDINGS));
    QVERIFY(open);
    click(open);
    QTRY_COMPARE(p.shown(), ScreenId::Standings);
    auto* list = p.screen<history::StandingsList>();
    QVERIFY(list);
    QTRY_COMPARE(list->rows(), 6);
    QVERIFY(!list->has_more());
    // Everybody is within five places of everybody: all six are around the user too, who lost,
    // and each rating is provisional after one game.
    QCOMPARE(list->rows_around(), 6);
    QVERIFY(list->mine_label()->isHidden());
    const QStringList texts = label_texts(list);
    // Ties go by user id: the user is among the three who lost.
    QVERIFY2(texts.filter(QRegularExpression(QStringLiteral("^[456]\\. siralama0$"))).size() == 2,
             qPrintable(texts.join("; ")));
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const QString& t) { return t.contains(QStringLiteral("? · 1 oyun")); }));
    for (const QSize size : {PHONE, QSize(1000, 600)}) {
        p.window.resize(size);
        QTest::qWait(50); // layouts settle; nothing here waits on time
        QVERIFY(p.window.grab().save(_shots.filePath(
            QStringLiteral("standings_%1x%2.png").arg(size.width()).arg(size.height()))));
        const QStringList bad = overflowing(list);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join("; ")));
    }

    // Somebody without a rated game is told how to get one.
    Player q(*_server, "q");
    q.sign_in(sign_up(*_server, QStringLiteral("yeni")));
    q.open(ScreenId::Standings);
    auto* empty = q.screen<history::StandingsList>();
    QVERIFY(empty);
    QTRY_COMPARE(empty->mine_label()->text(), u8(history_texts::STANDINGS_NONE));
    QCOMPARE(empty->rows_around(), 0);
    QTRY_COMPARE(empty->rows(), 6);
}

QTEST_MAIN(TestHistoryScreens)
#include "test_history_screens.moc"
