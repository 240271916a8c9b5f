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
    void paint(QPainter& p, QSizeF canvas, const GameController& c,
               PaintRecord& record) const override;
    void on_state() override;
    double cover_dim() const override { return 0.82; }
    quint64 cover_generation() const override { return _generation; }
    // The countdown to the next set.
    void paint_cover_live(QPainter& p, QSizeF canvas, const GameController& c) const override;

    const SetEndTracker& tracker() const { return _tracker; }

private:
    GameController& _c;
    SetEndTracker _tracker;
    quint64 _generation = 0;
};

// The colour of a shuffle check's line: green verified, red failed, orange not checked.
QColor shuffle_colour(const ShuffleLine& line);

// The pop-up's box from its record, all but the countdown; the screen under it is dimmed
// by the backdrop.
void paint_set_end(QPainter& p, QSizeF canvas, const GameSnapshot& doc, const SetResultDoc& r);
// "Yeni el %d sn sonra başlıyor..." in the box, yellow in its last seconds.
void paint_set_end_countdown(QPainter& p, QSizeF canvas, const GameSnapshot& doc,
                             const SetResultDoc& r, qint64 unix_ms);

} // namespace vorta::game
