// The offline table laid out for the windows people use, phones and desktops: on a crowded
// table no text and no card lies over another and everything stays on the canvas, a desktop
// window gets the landscape arrangement with a hand large enough to read and drag, and the
// presses land where the paint put things.

#include "paint_fixture.h"
#include "states.h"
#include "tests/support/painted_boxes.h"

#include <QTest>
#include <algorithm>

using namespace vorta;
using namespace vorta::test;

namespace {

std::vector<Card> cards_of(std::initializer_list<const char*> texts) {
    std::vector<Card> out;
    for (const char* t : texts)
        for (const QString& one : QString::fromLatin1(t).split(' '))
            out.push_back(parse_card(one));
    return out;
}

// A crowded moment: fifteen cards in the hand, sixteen melds of all four seats in three
// rows or more, a discard pile, the indicator declared, two bots opened, the turn timer running.
void crowded(Window& w) {
    mid_game(w);
    OfflineGame& m = w.m();
    auto hand = Window::row_of(0, 0, cds({"7s", "8s", "9s"}));
    for (auto& e : Window::row_of(0, 4, cds({"5h", "5d", "5c"})))
        hand.push_back(e);
    for (auto& e : Window::row_of(0, 8, cds({"Kd", "Jd", "3c", "4d"})))
        hand.push_back(e);
    for (auto& e : Window::row_of(1, 0, cds({"Qc", "Jh", "3d", "Ah"})))
        hand.push_back(e);
    hand.push_back({Slot{2, 5}, cd("JK")});
    w.set_hand(hand);
    // Sixteen melds: three rows or more on any table.
    for (const char* meld : {"7c 8c 9c", "10s Js Qs Ks", "3h 3s 3d", "6c 6d 6h", "Jc Qc Kc Ac",
                             "8d 8s 8c", "2h 2s 2c 2d"})
        m.melds.push_back({int(m.melds.size()) % 4, cards_of({meld}), false});
    m.melds.push_back({0, cards_of({"2d 3d 4d 5d 6d"}), false});
    m.discard = cds({"4s", "Kc", "9h"});
    m.timer_active = true;
    m.time_left = 12;
    m.selected = nullptr;
    m.recalc();
}

const QList<QSize> WINDOWS = {QSize(1280, 800), QSize(1920, 1080), QSize(1024, 768),
                              QSize(390, 844),  QSize(360, 800),   QSize(412, 915)};

} // namespace

class TestOfflineLayout : public QObject {
    Q_OBJECT
private slots:
    void crowded_table_keeps_texts_and_cards_apart_data() {
        QTest::addColumn<QSize>("window");
        for (const QSize& w : WINDOWS)
            QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height()))) << w;
    }
    void crowded_table_keeps_texts_and_cards_apart() {
        QFETCH(QSize, window);
        Window w(window);
        crowded(w);
        OfflineGame& m = w.m();
        PaintedBoxes boxes;
        w.paint();
        boxes.listen(w.widget->geometry_now());
        w.paint();
        PaintedBoxes::stop();
        w.save(QStringLiteral("offline-%1x%2").arg(window.width()).arg(window.height()));
        const CanvasGeometry& g = w.widget->geometry_now();
        QCOMPARE(g.landscape(), window.width() > window.height());
        QCOMPARE(m.screen_w, g.width);
        int hand = 0;
        for (const CardView* v : m.hand_views()) {
            boxes.card(card_text(v->data), v->rect());
            ++hand;
        }
        QCOMPARE(hand, 15);
        for (const MeldRect& r : m.hits.meld_rects)
            boxes.card(QStringLiteral("meld %1").arg(r.meld), r.rect);
        QCOMPARE(m.hits.meld_rects.size(), size_t(16));
        // The melds take three rows or more in portrait; the landscape rows are longer.
        std::vector<double> rows;
        for (const MeldRect& r : m.hits.meld_rects)
            if (std::find(rows.begin(), rows.end(), r.rect.top()) == rows.end())
                rows.push_back(r.rect.top());
        QVERIFY2(rows.size() >= (g.landscape() ? 2u : 3u),
                 qPrintable(QString::number(rows.size())));
        boxes.card(QStringLiteral("indicator"), m.zone_ind);
        boxes.card(QStringLiteral("deck"), m.zone_dk);
        boxes.card(QStringLiteral("discard"), m.zone_ak);
        for (const ButtonRecord& b : m.buttons)
            boxes.control(b.l1, b.rect);
        boxes.control(QStringLiteral("sound"), m.hits.sound_btn);
        boxes.control(QStringLiteral("logout"), m.hits.logout_btn);
        const QStringList faults = boxes.faults(g.size());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        const double card_px = m.card_w * g.scale;
        if (window == QSize(1280, 800))
            QVERIFY2(card_px >= 48, qPrintable(QString::number(card_px)));
    }

    // The overlays fit the landscape canvas: every text on it, at a size that reads.
    void overlays_fit_a_desktop_window_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("window");
        for (const char* s : {"zoom", "meld pick", "confirm", "set result", "final table"})
            for (const QSize& w : {QSize(1280, 800), QSize(1024, 768)})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 %2x%3").arg(s).arg(w.width()).arg(w.height())))
                    << QString::fromLatin1(s) << w;
    }
    void overlays_fit_a_desktop_window() {
        QFETCH(QString, state);
        QFETCH(QSize, window);
        Window w(window);
        if (state == "zoom") zoom(w);
        if (state == "meld pick") meld_pick(w);
        if (state == "confirm") confirm_open(w);
        if (state == "set result") set_result(w);
        if (state == "final table") final_table(w);
        w.paint();
        QStringList small;
        std::vector<PaintedBoxes::Box> texts;
        const CanvasGeometry g = w.widget->geometry_now();
        QVERIFY(g.landscape());
        kit::text_observer = [&](const QString& s, double asked, int used, const QRectF&, double) {
            if (used < 0.7 * asked && asked >= 14)
                small << QStringLiteral("%1 (%2 -> %3)").arg(s).arg(asked).arg(used);
        };
        kit::drawn_text_observer = [&](const QString& s, const QRectF& r) {
            texts.push_back({s, QRectF(g.to_canvas(r.topLeft()), g.to_canvas(r.bottomRight()))});
        };
        w.paint();
        PaintedBoxes::stop();
        w.save(QStringLiteral("offline-%1-%2x%3")
                   .arg(state)
                   .arg(window.width())
                   .arg(window.height())
                   .replace(' ', '_'));
        QVERIFY(!texts.empty());
        const QRectF canvas(QPointF(0, 0), g.size());
        for (const auto& t : texts)
            QVERIFY2(canvas.adjusted(-2, -2, 2, 2).contains(t.rect), qPrintable(t.name));
        QVERIFY2(small.isEmpty(), qPrintable(small.join("; ")));
    }

    // The setup screen and the test-hand picker keep their portrait column in a desktop
    // window; the table that follows the setup takes the landscape canvas at once.
    void setup_and_picker_stay_portrait() {
        Window w(QSize(1280, 800));
        QVERIFY(w.m().in_setup);
        w.save(QStringLiteral("offline-setup-1280x800"));
        QVERIFY(!w.widget->geometry_now().landscape());
        QCOMPARE(w.m().screen_w, CanvasGeometry::WIDTH);
        w.click(w.m().hits.start_btn);
        QVERIFY(!w.m().in_setup);
        QVERIFY(w.widget->geometry_now().landscape());
        QCOMPARE(w.m().screen_w, w.widget->geometry_now().width);
        picker(w);
        w.save(QStringLiteral("offline-picker-1280x800"));
        QVERIFY(!w.widget->geometry_now().landscape());
        QCOMPARE(w.m().screen_w, CanvasGeometry::WIDTH);
    }
};

QTEST_MAIN(TestOfflineLayout)
#include "test_offline_layout.moc"
