// Painting of the offline game in a real window: every main state renders at two window
// sizes, and the rectangles the painting stores are the ones input reaches.

#include "offline/paint/painter.h"
#include "offline/paint/palette.h"
#include "states.h"

#include <QTest>

using namespace vorta;
using namespace vorta::test;

using StateFn = void (*)(Window&);
Q_DECLARE_METATYPE(StateFn)
// Button looks: each case changes the mid-game table so that one button shows one look.
using LookFn = void (*)(OfflineGame&);
Q_DECLARE_METATYPE(LookFn)

namespace {

void setup_screen(Window&) {}

const QSize PHONE(540, 960);
const QSize WIDE(800, 1200); // the squat end of the canvas: 1.5 times as high as wide

ButtonRecord& button(OfflineGame& m, const QString& id) {
    for (ButtonRecord& b : m.buttons)
        if (b.id == id) return b;
    qFatal("no button %s", qPrintable(id));
}

} // namespace

class TestOfflinePaint : public QObject {
    Q_OBJECT
private slots:
    void renders_data() {
        QTest::addColumn<StateFn>("state");
        QTest::addColumn<QSize>("size");
        const std::pair<const char*, StateFn> states[] = {
            {"setup", setup_screen}, {"picker", picker},       {"table", mid_game},
            {"zoom", zoom},          {"meld_pick", meld_pick}, {"confirm", confirm_open},
            {"result", set_result},  {"final", final_table},
        };
        for (const auto& [name, fn] : states) {
            QTest::newRow(qPrintable(QStringLiteral("%1 phone").arg(name))) << fn << PHONE;
            QTest::newRow(qPrintable(QStringLiteral("%1 wide").arg(name))) << fn << WIDE;
        }
    }
    void renders() {
        QFETCH(StateFn, state);
        QFETCH(QSize, size);
        Window w(size);
        state(w);
        // Every text fits its box; none has to shrink so far that it can no longer be read.
        QStringList squeezed;
        Painter::text_observer = [&](const QString& text, double asked, int used, const QRectF& box,
                                     double width) {
            if (width > box.width() + 1 || used < 0.75 * asked)
                squeezed << QStringLiteral("\"%1\" %2 px -> %3 px, %4 wide in %5")
                                .arg(text)
                                .arg(asked)
                                .arg(used)
                                .arg(width)
                                .arg(box.width());
        };
        const QImage img = w.render();
        Painter::text_observer = nullptr;
        QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed.join('\n')));
        QCOMPARE(img.size(), size);
        w.save(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        // The logout button is drawn and stored on every screen.
        QVERIFY(!w.m().logout_btn.isEmpty());
    }

    // Every look of the action buttons' table, read from the painted face: a point left of
    // the labels, between their two lines.
    void button_looks_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<LookFn>("look");
        QTest::addColumn<QColor>("face");
        auto row = [](const char* name, const char* id, LookFn fn, const QColor& face) {
            QTest::newRow(name) << QString::fromUtf8(id) << fn << face;
        };
        row(
            "enabled", "DİZ", [](OfflineGame&) {}, palette::GOLD);
        row(
            "disabled", "DESTEDEN AL", [](OfflineGame&) {}, palette::BUTTON_DARK);
        row(
            "ÇİFT going double, disabled", "ÇİFT", [](OfflineGame& m) { m.going_double = true; },
            palette::PURPLE_FACE);
        row(
            "ÇİFT going double, enabled", "ÇİFT",
            [](OfflineGame& m) {
                m.going_double = true;
                button(m, QStringLiteral("ÇİFT")).enabled = true;
            },
            palette::PURPLE_FACE);
        row(
            "GÖST used up", "GÖST",
            [](OfflineGame& m) {
                m.indicator_done = true;
                button(m, QStringLiteral("GÖST")).enabled = true;
            },
            palette::BUTTON_DARK);
        row(
            "GÖST taken", "GÖST", [](OfflineGame& m) { m.indicator_taken = true; },
            palette::GREEN_FACE);
        row(
            "GÖST declared, enabled", "GÖST",
            [](OfflineGame& m) { button(m, QStringLiteral("GÖST")).enabled = true; },
            palette::GOLD_BRIGHT);
        row(
            "GÖST declared, disabled", "GÖST", [](OfflineGame&) {}, palette::BROWN_DIM);
        row(
            "İŞLE enabled", "İŞLE", [](OfflineGame&) {}, palette::TURQUOISE_FACE);
        row(
            "AT refused for a card that must be laid off", "AT", [](OfflineGame&) {},
            palette::DARK_RED_FACE);
        row(
            "AT with nothing selected", "AT", [](OfflineGame& m) { m.selected = nullptr; },
            palette::BUTTON_DARK);
    }
    void button_looks() {
        QFETCH(QString, id);
        QFETCH(LookFn, look);
        QFETCH(QColor, face);
        Window w(PHONE);
        mid_game(w); // opened, drawn, indicator declared, K♦ selected: it fits a table meld
        OfflineGame& m = w.m();
        look(m);
        const QImage img = w.render();
        const QRectF r = button(m, id).rect;
        const QPoint at = w.at(QPointF(r.left() + 10, r.top() + 0.62 * r.height()));
        const QColor got = img.pixelColor(at);
        const int off = std::abs(got.red() - face.red()) + std::abs(got.green() - face.green()) +
                        std::abs(got.blue() - face.blue());
        QVERIFY2(off <= 12,
                 qPrintable(QStringLiteral("%1 is %2, not %3").arg(id, got.name(), face.name())));
    }
};

QTEST_MAIN(TestOfflinePaint)
#include "test_offline_paint.moc"
