// The shell: canvas geometry, pointer mapping, frame pacing and screen switching.

#include "client/app/app_window.h"
#include "client/app/canvas_widget.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace vorta;

namespace {

class FakeScreen : public CanvasScreen {
public:
    std::vector<CanvasPointer> events;
    std::vector<double> updates;
    std::vector<bool> held_at_update;
    QSizeF last_size;
    int paints = 0;
    int paints_at_an_untold_size = 0;
    FrameNeed need = FrameNeed::Idle;
    bool landscape = false;

    void paint(QPainter& p, QSizeF canvas) override {
        ++paints;
        if (canvas != last_size) ++paints_at_an_untold_size;
        p.fillRect(QRectF(QPointF(), canvas), Qt::darkGreen);
    }
    void update(double dt, bool held) override {
        updates.push_back(dt);
        held_at_update.push_back(held);
    }
    void pointer(const CanvasPointer& e) override { events.push_back(e); }
    void resized(QSizeF canvas) override { last_size = canvas; }
    FrameNeed frame_need() const override { return need; }
    bool landscape_ready() const override { return landscape; }
    void ask_redraw() { redraw(); }
};

} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void geometry_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("landscape_ok");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("off_x");
        QTest::addColumn<double>("off_y");
        QTest::newRow("phone 9:16")
            << QSize(540, 960) << false << 1080.0 << 1920.0 << 0.5 << 0.0 << 0.0;
        QTest::newRow("exactly 1.5")
            << QSize(720, 1080) << false << 1080.0 << 1620.0 << 2.0 / 3.0 << 0.0 << 0.0;
        // Too tall: the canvas stops at 2.4 and is centred vertically.
        QTest::newRow("very tall")
            << QSize(540, 1500) << false << 1080.0 << 2592.0 << 0.5 << 0.0 << 102.0;
        // Landscape for a screen without a landscape arrangement: the canvas stops at 1.5 and
        // is centred horizontally.
        QTest::newRow("landscape, portrait screen")
            << QSize(1600, 900) << false << 1080.0 << 1620.0 << 900.0 / 1620.0
            << (1600 - 1080 * 900.0 / 1620.0) / 2 << 0.0;
        // A screen with a landscape arrangement in a window wider than tall: 1080 units high,
        // the width following the aspect between 4/3 and 2.4 times the height.
        QTest::newRow("desktop 16:10")
            << QSize(1280, 800) << true << 1728.0 << 1080.0 << 800.0 / 1080 << 0.0 << 0.0;
        QTest::newRow("desktop 4:3")
            << QSize(1024, 768) << true << 1440.0 << 1080.0 << 768.0 / 1080 << 0.0 << 0.0;
        QTest::newRow("nearly square") << QSize(1100, 1000) << true << 1440.0 << 1080.0
                                       << 1100.0 / 1440 << 0.0 << (1000 - 1080 * 1100.0 / 1440) / 2;
        QTest::newRow("very wide") << QSize(3000, 1000) << true << 2592.0 << 1080.0 << 1000.0 / 1080
                                   << (3000 - 2592 * 1000.0 / 1080) / 2 << 0.0;
        QTest::newRow("portrait, landscape ready")
            << QSize(540, 960) << true << 1080.0 << 1920.0 << 0.5 << 0.0 << 0.0;
        QTest::newRow("square, landscape ready")
            << QSize(900, 900) << true << 1080.0 << 1620.0 << 900.0 / 1620
            << (900 - 1080 * 900.0 / 1620) / 2 << 0.0;
    }
    void geometry() {
        QFETCH(QSize, window);
        QFETCH(bool, landscape_ok);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, scale);
        QFETCH(double, off_x);
        QFETCH(double, off_y);
        const auto g = CanvasGeometry::for_window(window, landscape_ok);
        QCOMPARE(g.width, width);
        QCOMPARE(g.height, height);
        QCOMPARE(g.scale, scale);
        QCOMPARE(g.offset_x, off_x);
        QCOMPARE(g.offset_y, off_y);
        const QPointF p(123, 456);
        QCOMPARE(g.to_canvas(g.to_window(p)), p);
        // The canvas always fits inside the window.
        QVERIFY(g.window_rect().width() <= window.width() + 1e-9);
        QVERIFY(g.window_rect().height() <= window.height() + 1e-9);
    }

    void degenerate_window_size_gives_a_usable_canvas() {
        const auto g = CanvasGeometry::for_window(QSize(0, 0));
        QVERIFY(g.scale > 0);
        QVERIFY(g.height >= CanvasGeometry::WIDTH * 1.5);
    }

    // A screen that comes to have a landscape arrangement (the offline game leaving its setup)
    // is laid out on the landscape canvas as soon as it asks for a redraw, and presses are
    // mapped by that canvas.
    void a_screen_takes_the_landscape_canvas_when_it_can() {
        auto* fake = new FakeScreen;
        CanvasWidget w{std::unique_ptr<CanvasScreen>(fake)};
        w.resize(1280, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(fake->last_size, QSizeF(1080, 1620));
        fake->landscape = true;
        fake->ask_redraw();
        QCOMPARE(fake->last_size, QSizeF(1728, 1080));
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(640, 400));
        QCOMPARE(fake->events.back().pos, QPointF(864, 540));
        fake->landscape = false;
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(640, 400));
        QCOMPARE(fake->last_size, QSizeF(1080, 1620));
        QCOMPARE(fake->events.back().pos, QPointF(540, 810));
        w.repaint();
        QCOMPARE(fake->paints_at_an_untold_size, 0);
    }

    void mouse_events_arrive_in_canvas_units() {
        auto* fake = new FakeScreen;
        CanvasWidget w{std::unique_ptr<CanvasScreen>(fake)};
        w.resize(540, 1500); // canvas offset 102 px down, half scale
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(270, 102 + 500));
        QTest::mouseMove(&w, QPoint(280, 102 + 510));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(290, 102 + 520));
        QTest::mouseClick(&w, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(fake->events.size(), size_t(3));
        QCOMPARE(fake->events[0].kind, CanvasPointer::Kind::Press);
        QCOMPARE(fake->events[0].pos, QPointF(540, 1000));
        QVERIFY(fake->events[0].primary_held);
        QCOMPARE(fake->events[1].kind, CanvasPointer::Kind::Move);
        QCOMPARE(fake->events[1].pos, QPointF(560, 1020));
        QVERIFY(fake->events[1].primary_held);
        QCOMPARE(fake->events[2].kind, CanvasPointer::Kind::Release);
        QVERIFY(!fake->events[2].primary_held);
        QVERIFY(!fake->events[2].touch);
        // The frame tick hands the held state on, for screens that drop on release.
        w.tick(0.02);
        QCOMPARE(fake->held_at_update.back(), false);
        QCOMPARE(fake->last_size, QSizeF(1080, 2592));
    }

    // Screens lay themselves out on resized() and only draw in paint(): the shell tells
    // every canvas size, the first one included, before it paints at it.
    void every_paint_follows_the_size_it_is_painted_at() {
        auto* fake = new FakeScreen;
        CanvasWidget w{std::unique_ptr<CanvasScreen>(fake)};
        QVERIFY(!fake->last_size.isEmpty());
        w.resize(540, 960);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QSize size : {QSize(800, 1200), QSize(540, 1500), QSize(600, 900)}) {
            w.resize(size);
            w.repaint();
            QCOMPARE(fake->last_size, w.geometry_now().size());
        }
        QVERIFY(fake->paints >= 4);
        QCOMPARE(fake->paints_at_an_untold_size, 0);
    }

    void touch_events_arrive_as_one_pointer() {
        auto* fake = new FakeScreen;
        CanvasWidget w{std::unique_ptr<CanvasScreen>(fake)};
        w.resize(540, 960);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const std::unique_ptr<QPointingDevice> dev(QTest::createTouchDevice());
        QTest::touchEvent(&w, dev.get()).press(0, QPoint(100, 200));
        QTest::touchEvent(&w, dev.get()).move(0, QPoint(110, 220));
        QTest::touchEvent(&w, dev.get()).release(0, QPoint(110, 220));
        QCOMPARE(fake->events.size(), size_t(3));
        QCOMPARE(fake->events[0].kind, CanvasPointer::Kind::Press);
        QCOMPARE(fake->events[0].pos, QPointF(200, 400));
        QVERIFY(fake->events[0].touch);
        QCOMPARE(fake->events[1].kind, CanvasPointer::Kind::Move);
        QVERIFY(fake->events[1].primary_held);
        QCOMPARE(fake->events[2].kind, CanvasPointer::Kind::Release);
        QVERIFY(!fake->events[2].primary_held);
    }

    void tick_rate_follows_what_the_screen_needs() {
        auto* fake = new FakeScreen;
        CanvasWidget w{std::unique_ptr<CanvasScreen>(fake)};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.tick_interval(), CanvasWidget::IDLE_MS);
        fake->need = FrameNeed::Smooth;
        w.tick(0.01);
        QCOMPARE(w.tick_interval(), CanvasWidget::SMOOTH_MS);
        fake->need = FrameNeed::Slow;
        w.tick(0.01);
        QCOMPARE(w.tick_interval(), CanvasWidget::SLOW_MS);
        QCOMPARE(fake->updates.back(), 0.01);
    }

    void idle_ticks_do_not_repaint() {
        auto* fake = new FakeScreen;
        CanvasWidget w{std::unique_ptr<CanvasScreen>(fake)};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(fake->paints > 0);
        QCoreApplication::processEvents();
        const int before = fake->paints;
        for (int i = 0; i < 5; ++i)
            w.tick(0.25);
        QCoreApplication::processEvents();
        QCOMPARE(fake->paints, before);
        fake->ask_redraw();
        QTRY_COMPARE(fake->paints, before + 1);
    }

    void a_press_sees_the_rectangles_of_a_fresh_paint() {
        auto* fake = new FakeScreen;
        CanvasWidget w{std::unique_ptr<CanvasScreen>(fake)};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(fake->paints > 0);
        const int before = fake->paints;
        fake->ask_redraw(); // a state change whose paint is still queued
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(fake->paints, before + 1);
        QCOMPARE(fake->events.size(), size_t(1));
    }

    void switching_at_once_and_after_the_frame() {
        AppWindow win;
        int built = 0;
        win.register_screen(ScreenId::Login, [&](ScreenHost&) -> QWidget* {
            ++built;
            return new QLabel("login");
        });
        win.register_screen(ScreenId::Offline, [&](ScreenHost&) -> QWidget* {
            ++built;
            return new QLabel("offline");
        });
        QSignalSpy changed(&win, &AppWindow::screen_changed);
        win.go(ScreenId::Login);
        QCOMPARE(win.current_id(), ScreenId::Login);
        QPointer<QWidget> first = win.current_screen();

        win.go(ScreenId::Offline, SwitchWhen::AfterFrame);
        QCOMPARE(win.current_id(), ScreenId::Login);
        QTRY_COMPARE(win.current_id(), ScreenId::Offline);
        // The screen that was left goes away once its event is over.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(changed.count(), 2);

        win.go(ScreenId::TableList); // nothing registered: stays where it is
        QCOMPARE(win.current_id(), ScreenId::Offline);
        QCOMPARE(built, 2);
    }

    // A screen may know while it is built that it has to move on (a waiting room whose
    // table is already cancelled); it must not end up shown over the one it asked for.
    // The screen that is left says goodbye before the next one is built, and from then
    // on no longer counts as shown.
    void a_switch_asked_while_building_comes_after_it() {
        struct Leaving : QLabel, LeavingScreen {
            std::vector<QString>* log;
            ScreenHost* host;
            Leaving(std::vector<QString>* l, ScreenHost* h) : log(l), host(h) {}
            void leaving() override {
                log->push_back(host->shows(this) ? "leaving, shown" : "leaving");
            }
        };
        AppWindow win;
        std::vector<QString> log;
        win.register_screen(ScreenId::Login,
                            [&](ScreenHost& host) -> QWidget* { return new Leaving(&log, &host); });
        win.register_screen(ScreenId::Table, [&](ScreenHost& host) -> QWidget* {
            log.push_back("table built");
            host.go(ScreenId::TableList);
            return new QLabel("table");
        });
        win.register_screen(ScreenId::TableList, [&](ScreenHost&) -> QWidget* {
            log.push_back("lobby built");
            return new QLabel("lobby");
        });
        win.go(ScreenId::Login);
        QVERIFY(win.shows(win.current_screen()));
        win.go(ScreenId::Table);
        QCOMPARE(win.current_id(), ScreenId::TableList);
        QCOMPARE(log, (std::vector<QString>{"leaving, shown", "table built", "lobby built"}));
    }

    void window_takes_the_screens_shape_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("desktop 1920x1040") << QSize(1920, 1040) << true;
        QTest::newRow("laptop 1280x760") << QSize(1280, 760) << true;
        QTest::newRow("old 1024x728") << QSize(1024, 728) << true;
        QTest::newRow("ultra-wide 3440x1400") << QSize(3440, 1400) << true;
        QTest::newRow("phone 390x844") << QSize(390, 844) << false;
        QTest::newRow("turned monitor 1080x1880") << QSize(1080, 1880) << false;
    }
    // The first window fits the room it is given and has the screen's shape, so that a
    // desktop opens the tables in their landscape arrangement.
    void window_takes_the_screens_shape() {
        QFETCH(QSize, available);
        QFETCH(bool, landscape);
        const QSize size = AppWindow::initial_window_size(available);
        QCOMPARE(size.width() > size.height(), landscape);
        QVERIFY(size.width() <= available.width() && size.height() <= available.height());
        QVERIFY(size.width() >= available.width() * 0.5 ||
                size.height() >= available.height() * 0.8);
    }

    void window_is_resizable() {
        AppWindow win;
        win.fit_to_screen();
        QVERIFY(win.minimumSize() != win.maximumSize());
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
