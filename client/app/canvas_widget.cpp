#include "canvas_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

namespace vorta {

namespace {
const QColor FELT_OUTSIDE(12, 58, 34);
} // namespace

CanvasWidget::CanvasWidget(std::unique_ptr<CanvasScreen> screen, QWidget* parent)
    : QWidget(parent), _screen(std::move(screen)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    _screen->request_redraw = [this] { mark_dirty(); };
    // The screen lays itself out for a size only when told; it is told before any paint.
    fit_canvas(true);
    _tick.setTimerType(Qt::PreciseTimer);
    _tick.setInterval(IDLE_MS);
    connect(&_tick, &QTimer::timeout, this, &CanvasWidget::on_tick);
}

CanvasWidget::~CanvasWidget() {
    // The screen may call back while it is torn down; nothing is left to repaint then.
    _screen->request_redraw = nullptr;
}

bool CanvasWidget::fit_canvas(bool force) {
    const CanvasGeometry g = CanvasGeometry::for_window(size(), _screen->landscape_ready());
    const bool changed = g.size() != _geometry.size();
    _geometry = g;
    if (changed || force) _screen->resized(_geometry.size());
    return changed || force;
}

void CanvasWidget::mark_dirty() {
    // A change that lets the screen take a landscape canvas, or stops it, lays it out anew at
    // once, so that whatever reads its layout before the next paint reads the right one.
    fit_canvas();
    _dirty = true;
    QWidget::update();
}

void CanvasWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _clock.start();
    adjust_rate();
    if (!_time_by_hand) _tick.start();
}

void CanvasWidget::drive_time_by_hand() {
    _time_by_hand = true;
    _tick.stop();
}

void CanvasWidget::hideEvent(QHideEvent* event) {
    _tick.stop();
    QWidget::hideEvent(event);
}

void CanvasWidget::on_tick() {
    const double elapsed = _clock.isValid() ? double(_clock.restart()) / 1000.0 : 0.0;
    tick(elapsed);
}

void CanvasWidget::tick(double elapsed_seconds) {
    _screen->update(elapsed_seconds, _held);
    adjust_rate();
}

void CanvasWidget::adjust_rate() {
    int ms = IDLE_MS;
    switch (_screen->frame_need()) {
    case FrameNeed::Smooth:
        ms = SMOOTH_MS;
        break;
    case FrameNeed::Slow:
        ms = SLOW_MS;
        break;
    case FrameNeed::Idle:
        ms = IDLE_MS;
        break;
    }
    if (_tick.interval() != ms) _tick.setInterval(ms);
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_canvas(true);
    mark_dirty();
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    // A screen that just left or reached a state with a landscape arrangement.
    fit_canvas();
    QPainter p(this);
    const QRectF canvas = _geometry.window_rect();
    if (canvas.toAlignedRect() != rect()) p.fillRect(rect(), FELT_OUTSIDE);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(_geometry.offset_x, _geometry.offset_y);
    p.scale(_geometry.scale, _geometry.scale);
    p.setClipRect(QRectF(QPointF(0, 0), _geometry.size()));
    _screen->paint(p, _geometry.size());
    _dirty = false;
    ++_frames;
}

void CanvasWidget::send(CanvasPointer::Kind kind, QPointF window_pos, bool held, bool touch) {
    // Input hit-tests the rectangles of the last paint, so a press must never meet
    // rectangles older than the state it acts on.
    if (fit_canvas()) _dirty = true;
    if (kind == CanvasPointer::Kind::Press && _dirty && isVisible()) repaint();
    _held = held;
    CanvasPointer e;
    e.kind = kind;
    e.pos = _geometry.to_canvas(window_pos);
    e.primary_held = held;
    e.touch = touch;
    _screen->pointer(e);
    adjust_rate();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    send(CanvasPointer::Kind::Press, event->position(), true, false);
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    send(CanvasPointer::Kind::Move, event->position(), event->buttons() & Qt::LeftButton, false);
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    send(CanvasPointer::Kind::Release, event->position(), event->buttons() & Qt::LeftButton, false);
}

bool CanvasWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // One pointer: the first finger plays, the others are ignored.
        if (touch->points().isEmpty()) return true;
        const QPointF pos = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin)
            send(CanvasPointer::Kind::Press, pos, true, true);
        else if (event->type() == QEvent::TouchUpdate)
            send(CanvasPointer::Kind::Move, pos, true, true);
        else
            send(CanvasPointer::Kind::Release, pos, false, true);
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

} // namespace vorta
