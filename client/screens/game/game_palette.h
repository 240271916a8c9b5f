#pragma once
// Colours of the game screen that carry meaning; the rest comes from the tables' shared
// palette (client/draw/palette.h), so both tables look alike.

#include <QColor>

namespace vorta::game::colors {

// The colour that marks each seat wherever it is named in colour.
inline const QColor SEAT_0 = QColor::fromRgbF(0.45f, 1.0f, 0.6f);
inline const QColor SEAT_1 = QColor::fromRgbF(0.5f, 0.78f, 1.0f);
inline const QColor SEAT_2 = QColor::fromRgbF(1.0f, 0.78f, 0.38f);
inline const QColor SEAT_3 = QColor::fromRgbF(0.86f, 0.62f, 1.0f);
inline const QColor SEAT_OTHER = QColor::fromRgbF(0.75f, 0.75f, 0.78f);

inline const QColor VALID(70, 230, 110); // a valid group, a barrier reached, my turn
inline const QColor NOT_REACHED(255, 150, 50);
inline const QColor SELECTED(60, 230, 255); // the selected card's glow
inline const QColor DOUBLE(170, 100, 240);  // going double
inline const QColor DOUBLE_TINT(120, 60, 200, 38);
inline const QColor LOCKED(230, 50, 50);
inline const QColor URGENT_FILL(110, 16, 16, 235);
inline const QColor URGENT_FRAME(255, 130, 40);
inline const QColor TIMER_FILL(10, 60, 30, 235);
inline const QColor AMBER(255, 196, 60);
inline const QColor AWAY(255, 150, 70); // a seat whose person's connection is gone
inline const QColor DROP(255, 236, 80);
inline const QColor TURN_YELLOW(255, 230, 90);
inline const QColor BUTTON_ON(38, 150, 78);
inline const QColor BUTTON_OFF(70, 78, 74, 220);
inline const QColor TEXT_ON(250, 255, 245);
inline const QColor TEXT_OFF(200, 205, 200, 120);
inline const QColor PANEL_TURN(30, 120, 60, 220);
inline const QColor PANEL_TURN_FRAME(110, 255, 140);
inline const QColor PANEL(8, 30, 18, 200);
inline const QColor PANEL_FRAME(255, 255, 255, 50);
inline const QColor GOLD(242, 200, 75);
inline const QColor WARNING_FILL(40, 20, 8, 235);

} // namespace vorta::game::colors
