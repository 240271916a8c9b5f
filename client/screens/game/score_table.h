#pragma once
// The score table of every set so far, shown by "📊 TABLO" and closed by the next press,
// with the chart of the game's course under its totals.

#include "game_doc.h"
#include "game_overlay.h"

namespace vorta::game {

class GameController;

class ScoreTable : public GameOverlay {
public:
    // Hooks itself to the controller's "📊 TABLO".
    explicit ScoreTable(GameController& c);

    bool shown() const override;
    bool press(QPointF pos, const PaintRecord& last_paint) override;
    void paint(QPainter& p, QSizeF canvas, PaintRecord& record) override;

    double cover_dim() const override { return 0.85; }
    quint64 cover_generation() const override { return _generation; }
    void on_state() override { ++_generation; }

    void show() {
        _shown = true;
        ++_generation;
    }

private:
    GameController& _c;
    bool _shown = false;
    quint64 _generation = 0;
};

// The table's box; the screen under it is dimmed by the backdrop.
void paint_score_table(QPainter& p, QSizeF canvas, const GameSnapshot& doc);

} // namespace vorta::game
