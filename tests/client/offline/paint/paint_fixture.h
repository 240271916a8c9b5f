#pragma once
// An offline game in a real shell window on the offscreen platform: silent, seeded, its
// log in a temporary folder. Presses go through the window as mouse or touch events at
// the window position of a canvas point, so the mapping into canvas units is part of
// every test.

#include "../../../rules/offline/card_notation.h"
#include "client/app/canvas_widget.h"
#include "client/app/screen_host.h"
#include "client/offline/paint/offline_screen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

namespace vorta::test {

struct RecordingHost : ScreenHost {
    std::vector<ScreenId> switches;
    void go(ScreenId id, SwitchWhen) override { switches.push_back(id); }
};

inline Card cd(const char* t) {
    return parse_card(QString::fromLatin1(t));
}

inline std::vector<Card> cds(std::initializer_list<const char*> ts) {
    std::vector<Card> out;
    for (const char* t : ts)
        out.push_back(cd(t));
    return out;
}

class Window {
public:
    // `remembered`: the setup choices the screen offers and keeps, as the program's are.
    explicit Window(QSize size = QSize(540, 960), unsigned long long seed = 7,
                    SetupChoices* remembered = nullptr) {
        OfflineGame::Options o;
        o.seed = seed;
        o.data_dir = dir.path();
        o.log_dir = dir.path();
        auto screen = std::make_unique<OfflineScreen>(&host, o, false, remembered);
        _screen = screen.get();
        widget = std::make_unique<CanvasWidget>(std::move(screen));
        widget->resize(size);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        paint();
    }

    OfflineGame& m() { return _screen->game(); }
    OfflineScreen& screen() { return *_screen; }

    // Paints now, so that the stored rectangles are those of the current state.
    void paint() { widget->repaint(); }

    QPoint at(QPointF canvas) const { return widget->geometry_now().to_window(canvas).toPoint(); }
    void click(QPointF canvas) {
        paint();
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, at(canvas));
    }
    void click(const QRectF& r) { click(r.center()); }
    // Paints first, then presses the centre of a rectangle the paint stored.
    void press(QRectF HitRects::*field) {
        paint();
        click(m().hits.*field);
    }
    // The same for a rectangle the recompute stores (the test-hand picker's).
    void press(QRectF OfflineGame::*field) {
        paint();
        click(m().*field);
    }
    void touch(QPointF canvas) {
        paint();
        QTest::touchEvent(widget.get(), touch_device()).press(0, at(canvas));
        QTest::touchEvent(widget.get(), touch_device()).release(0, at(canvas));
    }
    // A mouse drag from one canvas point to another; the drop happens at the next frame
    // tick after the button is let go, as the game expects.
    void drag(QPointF from, QPointF to) {
        paint();
        QTest::mousePress(widget.get(), Qt::LeftButton, {}, at(from));
        QTest::mouseMove(widget.get(), at((from + to) / 2));
        QTest::mouseMove(widget.get(), at(to));
        QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, at(to));
        widget->tick(0.016);
    }

    QImage render() {
        paint();
        return widget->grab().toImage();
    }
    // Saves a picture of the window into the build folder for a person to look at.
    void save(const QString& name) {
        const QString out = QDir(QCoreApplication::applicationDirPath()).filePath("paint_output");
        QDir().mkpath(out);
        render().save(QDir(out).filePath(name + ".png"));
    }

    QString log() const {
        QFile f(_screen->game().log_path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Replaces the hand by these cards, placed at the given slots.
    void set_hand(const std::vector<std::pair<Slot, Card>>& cards) {
        OfflineGame& g = m();
        g.selected = nullptr;
        g.dragging = nullptr;
        for (auto& row : g.grid)
            for (auto& cell : row)
                cell.reset();
        for (const auto& [slot, card] : cards)
            g.add_card(card, slot);
        g.recalc();
    }
    // Lays cards into consecutive slots of one row from a column.
    static std::vector<std::pair<Slot, Card>> row_of(int row, int col, std::vector<Card> cards) {
        std::vector<std::pair<Slot, Card>> out;
        for (size_t i = 0; i < cards.size(); ++i)
            out.push_back({Slot{row, col + int(i)}, cards[i]});
        return out;
    }

    QTemporaryDir dir;
    RecordingHost host;
    std::unique_ptr<CanvasWidget> widget;

    // One touch screen for the whole test run, as Qt registers every device it is given.
    static QPointingDevice* touch_device() {
        static QPointingDevice* d = QTest::createTouchDevice();
        return d;
    }

private:
    OfflineScreen* _screen = nullptr;
};

} // namespace vorta::test
