#pragma once
// Hosts one painted screen: scales the canvas into the window, runs the frame tick at
// the rate the screen asks for, and turns mouse and touch input into canvas events.

#include "canvas_geometry.h"
#include "canvas_screen.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace vorta {

class CanvasWidget : public QWidget {
    Q_OBJECT
public:
    // Tick intervals in milliseconds for each frame need.
    static constexpr int SMOOTH_MS = 16;
    static constexpr int SLOW_MS = 66;
    static constexpr int IDLE_MS = 250;

    explicit CanvasWidget(std::unique_ptr<CanvasScreen> screen, QWidget* parent = nullptr);
    ~CanvasWidget() override;

    CanvasScreen& screen() { return *_screen; }
    const CanvasGeometry& geometry_now() const { return _geometry; }
    int tick_interval() const { return _tick.interval(); }
    // Frames painted since the widget was made; lets a test see whether idling repaints.
    long long frames_painted() const { return _frames; }
    bool primary_held() const { return _held; }

    // Runs one frame tick now with the given elapsed time (tests drive time this way).
    void tick(double elapsed_seconds);
    // Stops the widget's own frame timer for good, so that only tick() moves time: a test
    // that counts frames or waits out a countdown must not race the wall clock.
    void drive_time_by_hand();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void on_tick();
    void send(CanvasPointer::Kind kind, QPointF window_pos, bool held, bool touch);
    void adjust_rate();
    void mark_dirty();
    // Lays the canvas out for the window and what the screen can take; tells the screen
    // when its size changed. True then.
    bool fit_canvas(bool force = false);

    std::unique_ptr<CanvasScreen> _screen;
    CanvasGeometry _geometry;
    QTimer _tick;
    bool _time_by_hand = false;
    QElapsedTimer _clock;
    bool _dirty = true;
    bool _held = false;
    long long _frames = 0;
};

} // namespace vorta
