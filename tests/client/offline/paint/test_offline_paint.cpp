// Painting of the offline game in a real window: every main state renders at two window
// sizes, and the rectangles the painting stores are the ones input reaches.

#include "offline/paint/painter.h"
#include "states.h"

#include <QTest>

using namespace vorta;
using namespace vorta::test;

using StateFn = void (*)(Window&);
Q_DECLARE_METATYPE(StateFn)

namespace {

void setup_screen(Window&) {}

const QSize PHONE(540, 960);
const QSize WIDE(800, 1200); // the squat end of the canvas: 1.5 times as high as wide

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
};

QTEST_MAIN(TestOfflinePaint)
#include "test_offline_paint.moc"
