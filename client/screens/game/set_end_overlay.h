#pragma once
// The result of the set that just ended, over the table: why it ended, the countdown to the
// next set, every seat's score with its parts, and the hands left. It opens by itself when a
// newer result arrives and closes by itself when the next set is under way.

#include "game_overlay.h"
#include "set_end_rules.h"

namespace vorta::game {

class GameController;

class SetEndOverlay : public GameOverlay {
public:
    // Reads the documents on hand as those of the screen's entry.
    explicit SetEndOverlay(GameController& c);

    bool shown() const override;
    bool press(QPointF pos, const PaintRecord& last_paint) override;
    void paint(QPainter& p, QSizeF canvas, PaintRecord& record) override;
    void on_state() override;

    const SetEndTracker& tracker() const { return _tracker; }

private:
    GameController& _c;
    SetEndTracker _tracker;
};

// The pop-up's drawing from its record, for the overlay and the benchmarks.
void paint_set_end(QPainter& p, QSizeF canvas, const GameDoc& doc, const SetResult& r, qint64 unix_ms);

} // namespace vorta::game
