#pragma once
// One card of the person's hand as an object on screen. It lives without a window: the
// controller places and scales it, the painter draws it, and pointer input reaches the
// controller, which finds the card under a press itself.

#include "rules/offline/card.h"

#include <QPointF>
#include <QRectF>
#include <functional>

namespace vorta {

// A place in the hand grid; (-1, -1) when there is none.
struct Slot {
    int row = -1;
    int col = -1;

    bool valid() const { return row >= 0 && col >= 0; }
    friend bool operator==(const Slot&, const Slot&) = default;
};

class CardView {
public:
    static constexpr double W = 150.0;
    static constexpr double H = 215.0;

    Card data;
    Slot slot;
    QPointF pos;        // top-left corner in canvas units
    double scale = 1.0; // uniform, from the top-left corner
    bool visible = true;
    bool on_top = false; // drawn above every other card while dragged

    // Sent when the view itself receives a primary press; the controller treats it as a pick-up.
    std::function<void(CardView&)> grabbed;
    // Asked for whenever the view's look changes.
    std::function<void()> changed;

    CardView() = default;
    explicit CardView(Card card) : data(std::move(card)) {}

    void setup(Card card) {
        data = std::move(card);
        if (changed) changed();
    }
    // The press reached the view itself.
    void press() {
        if (grabbed) grabbed(*this);
    }
    QRectF rect() const { return QRectF(pos, QSizeF(W * scale, H * scale)); }
};

} // namespace vorta
