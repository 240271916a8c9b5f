// The game screen laid out for the windows people use, phones and desktops: on a crowded
// table no text and no card lies over another, everything stays on the canvas, a desktop
// window gets the landscape arrangement with a hand large enough to read and drag, and the
// presses land where the paint put things.

#include "client/app/canvas_geometry.h"
#include "client/screens/game/game_paint.h"
#include "client/screens/game/game_texts.h"
#include "client/screens/game/popups.h"
#include "fixture.h"
#include "tests/support/painted_boxes.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>

using namespace game_fixture;
using vorta::CanvasGeometry;
using vorta::test::PaintedBoxes;

namespace {

// A crowded moment: ten melds of five owners, fifteen cards in the hand (both sevens of
// diamonds, which fit a table meld, among them), a high discard pile, the indicator turned up and
// held, the turn timer running, two others opened.
QJsonObject crowded() {
    QJsonObject e = busy_table(obj("{'turnDeadline':1000000,'gostergeSeat':2,'openBarrier':71,"
                                   "'deckCount':31,'discard':['C-9#1','H-3#2','S-K#1','D-8#2']}"));
    QJsonArray players = e["players"].toArray();
    // Both sevens of diamonds, which fit the run of diamonds on the table.
    QJsonObject me = players[0].toObject();
    QJsonArray hand = me["hand"].toArray();
    hand[12] = QStringLiteral("D-7#2");
    me.insert("hand", hand);
    players[0] = me;
    for (int seat : {1, 2}) {
        QJsonObject ps = players[seat].toObject();
        ps.insert("opened", true);
        players[seat] = ps;
    }
    e.insert("players", players);
    return e;
}

struct Painted {
    CanvasGeometry geometry;
    QImage image;
};

// Paints the screen as the window of this size shows it: the canvas the shell gives the
// game screen, scaled and centred in the window.
Painted paint_window(GameController& c, QSize window, PaintedBoxes* boxes = nullptr) {
    Painted out;
    out.geometry = CanvasGeometry::for_window(window, true);
    out.image = QImage(window, QImage::Format_ARGB32_Premultiplied);
    out.image.fill(Qt::black);
    if (boxes) boxes->listen(out.geometry);
    QPainter p(&out.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(out.geometry.offset_x, out.geometry.offset_y);
    p.scale(out.geometry.scale, out.geometry.scale);
    paint_game(p, out.geometry.size(), c, c.record());
    p.end();
    PaintedBoxes::stop();
    return out;
}

void save(const QImage& img, const QString& name) {
    const QString dir = QDir::temp().filePath(QStringLiteral("vorta-layout-pictures"));
    QDir().mkpath(dir);
    img.save(dir + '/' + name + ".png");
}

// The cards and controls of the last paint, from the screen's own record.
void read_record(const PaintRecord& rec, PaintedBoxes& boxes) {
    for (const HandHit& h : rec.hand_hits)
        boxes.card(QString::fromStdString(h.card), rec.hand.slot_rect(h.slot));
    for (const MeldFrame& m : rec.meld_frames)
        boxes.card(QStringLiteral("meld %1").arg(m.meld), m.rect);
    for (const TapZone& z : rec.zones) {
        if (z.id == ZoneId::GOSTERGE_Z)
            boxes.card(QStringLiteral("indicator"), z.rect);
        else if (z.id == ZoneId::DECK_TAP)
            boxes.card(QStringLiteral("deck"), z.rect.adjusted(10, 10, -10, -10));
        else if (z.id == ZoneId::YER_TAP)
            boxes.card(QStringLiteral("discard"), z.rect.adjusted(16, 16, -16, -16));
        else
            boxes.control(QStringLiteral("zone %1").arg(int(z.id)), z.rect);
    }
}

const QList<QSize> WINDOWS = {QSize(1280, 800), QSize(1920, 1080), QSize(1024, 768),
                              QSize(390, 844),  QSize(360, 800),   QSize(412, 915)};

void window_rows() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("selected");
    for (const QSize& w : WINDOWS) {
        const QString size = QStringLiteral("%1x%2").arg(w.width()).arg(w.height());
        QTest::newRow(qPrintable(size)) << w << QString();
        // A card that fits a table meld: lifted, and the discard pile's lock explained.
        QTest::newRow(qPrintable(size + QStringLiteral(" locking card")))
            << w << QStringLiteral("D-7#1");
    }
}

} // namespace

class TestGameLayout : public QObject {
    Q_OBJECT
private slots:
    void crowded_table_keeps_texts_and_cards_apart_data() { window_rows(); }
    void crowded_table_keeps_texts_and_cards_apart() {
        QFETCH(QSize, window);
        QFETCH(QString, selected);
        FakeServer server;
        server.game = game_json(crowded());
        GameController c(server.link());
        if (!selected.isEmpty()) c.select(selected.toStdString());
        PaintedBoxes boxes;
        const Painted shown = paint_window(c, window, &boxes);
        save(shown.image, QStringLiteral("game-%1x%2%3")
                              .arg(window.width())
                              .arg(window.height())
                              .arg(selected.isEmpty() ? QString() : QStringLiteral("-locking")));
        if (!selected.isEmpty())
            QVERIFY(std::any_of(boxes.texts.begin(), boxes.texts.end(), [](const auto& t) {
                return t.name == QString::fromUtf8(texts::LOCK_HINT);
            }));
        QCOMPARE(shown.geometry.landscape(), window.width() > window.height());
        read_record(c.record(), boxes);
        QCOMPARE(c.record().hand_hits.size(), size_t(15));
        QCOMPARE(c.record().meld_frames.size(), size_t(10));
        std::vector<double> rows;
        for (const MeldFrame& m : c.record().meld_frames)
            if (std::find(rows.begin(), rows.end(), m.rect.top()) == rows.end())
                rows.push_back(m.rect.top());
        QVERIFY2(rows.size() >= 3, qPrintable(QString::number(rows.size())));
        const QStringList faults = boxes.faults(shown.geometry.size());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        // Read and dragged with a mouse: at least 48 pixels wide in a desktop window.
        const double card_px = c.record().hand.cw * shown.geometry.scale;
        if (window == QSize(1280, 800))
            QVERIFY2(card_px >= 48, qPrintable(QString::number(card_px)));
    }

    // The pop-ups and the views that replace the table fit the landscape canvas: every text
    // on it, at a size that reads.
    void pop_ups_fit_a_desktop_window_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QSize>("window");
        for (const char* s : {"surrender", "lay-off", "warning", "game end"})
            for (const QSize& w : {QSize(1280, 800), QSize(1024, 768)})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 %2x%3").arg(s).arg(w.width()).arg(w.height())))
                    << QString::fromLatin1(s) << w;
    }
    void pop_ups_fit_a_desktop_window() {
        QFETCH(QString, shown);
        QFETCH(QSize, window);
        FakeServer server;
        server.game = game_json(shown == "game end" ? obj("{'phase':'gameEnd'}") : crowded());
        GameController c(server.link());
        const Popups popups = install_popups(c);
        if (shown == "surrender") popups.surrender->open();
        if (shown == "lay-off") {
            c.select("S-A#1");
            popups.lay_off->ask("JOKER#1",
                                online_rules::_find_all_melds_for("JOKER#1", c.doc().engine.melds));
        }
        if (shown == "warning")
            c.set_status(QString::fromUtf8("Açamazsın: çifte açış: 3 çift + 1 per uygun değil "
                                           "(4çift+1per / 5çift+3lüper / 6çift+1per / 7çift)"));
        QStringList small;
        vorta::kit::text_observer = [&](const QString& s, double asked, int used, const QRectF&,
                                        double) {
            if (used < 0.7 * asked && asked >= 14)
                small << QStringLiteral("%1 (%2 -> %3)").arg(s).arg(asked).arg(used);
        };
        PaintedBoxes boxes;
        const CanvasGeometry g = CanvasGeometry::for_window(window, true);
        vorta::kit::drawn_text_observer = [&](const QString& s, const QRectF& r) {
            boxes.texts.push_back(
                {s, QRectF(g.to_canvas(r.topLeft()), g.to_canvas(r.bottomRight()))});
        };
        const Painted painted = paint_window(c, window);
        save(painted.image, QStringLiteral("game-%1-%2x%3")
                                .arg(shown)
                                .arg(window.width())
                                .arg(window.height())
                                .replace(' ', '_'));
        QVERIFY(!boxes.texts.empty());
        const QRectF canvas(QPointF(0, 0), painted.geometry.size());
        for (const auto& t : boxes.texts)
            QVERIFY2(canvas.adjusted(-2, -2, 2, 2).contains(t.rect), qPrintable(t.name));
        QVERIFY2(small.isEmpty(), qPrintable(small.join("; ")));
    }

    // Presses follow the landscape paint: a hand card dragged onto the discard pile is thrown,
    // and a tap on the deck draws.
    void presses_follow_the_landscape_arrangement() {
        FakeServer server;
        server.game = game_json(crowded());
        GameController c(server.link());
        paint_window(c, QSize(1280, 800));
        const PaintRecord& rec = c.record();
        const HandHit card = rec.hand_hits.back();
        QCOMPARE(rec.hand.slot_at(card.rect.center() + QPointF(0, 6)), card.slot);
        server.now += 1000;
        c.press(card.rect.center());
        c.motion(rec.yer_rect.center());
        c.release(rec.yer_rect.center());
        QCOMPARE(server.moves.size(), size_t(1));
        QCOMPARE(server.moves[0].action, QStringLiteral("KAGITAT"));

        FakeServer fresh;
        fresh.game = game_json(engine_json(cards({"S-2#1", "H-9#1"})));
        GameController d(fresh.link());
        paint_window(d, QSize(1280, 800));
        d.press(d.record().zone(ZoneId::DECK_TAP)->rect.center());
        d.release(d.record().zone(ZoneId::DECK_TAP)->rect.center());
        QCOMPARE(fresh.moves.size(), size_t(1));
    }
};

QTEST_MAIN(TestGameLayout)
#include "test_game_layout.moc"
