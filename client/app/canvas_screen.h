#pragma once
// What a painted screen offers the shell: drawing in canvas units, the frame tick,
// pointer events already mapped into canvas units, and size changes.

#include <QPointF>
#include <QSizeF>
#include <functional>

class QPainter;

namespace vorta {

struct CanvasPointer {
    enum class Kind { Press, Move, Release };
    Kind kind = Kind::Press;
    QPointF pos;               // canvas units
    bool primary_held = false; // left button or a touch is down after this event
    bool touch = false;        // from a touch screen rather than a mouse
};

// How often a screen wants its frame tick.
enum class FrameNeed {
    Idle,   // nothing moves: a slow tick is enough for the screen's own countdowns
    Slow,   // something changes a few times a second (a countdown bar)
    Smooth, // something follows the pointer or animates
};

class CanvasScreen {
public:
    virtual ~CanvasScreen() = default;

    // Draws the whole screen; the painter is already scaled to canvas units and
    // clipped to the canvas of the given size.
    virtual void paint(QPainter& painter, QSizeF canvas) = 0;
    // `primary_held`: whether the primary button or a touch is down right now.
    virtual void update(double elapsed_seconds, bool primary_held) = 0;
    virtual void pointer(const CanvasPointer& event) = 0;
    virtual void resized(QSizeF canvas) = 0;
    virtual FrameNeed frame_need() const = 0;
    // Whether the screen, as it stands now, can be drawn on a landscape canvas; the shell
    // asks before every paint and every pointer event, and tells a change through resized().
    virtual bool landscape_ready() const { return false; }

    // Set by the shell: asks for a repaint after the current event.
    std::function<void()> request_redraw;

protected:
    void redraw() {
        if (request_redraw) request_redraw();
    }
};

} // namespace vorta
