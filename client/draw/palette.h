/*
 * Gives one shared set of fixed colours to the code that draws the tables. The constants are
 * inline, so each source file that includes the header refers to the same object. Colours built
 * from three numbers are fully opaque; a fourth number is the alpha, from 0 to 255.
 */
#pragma once
// Colours of the card tables: the felt, texts, panels, buttons and the card faces, the same on
// the offline table and the game screen.

#include <QColor>

namespace vorta::palette {

inline const QColor FELT(18, 92, 52);
inline const QColor GOLD(242, 200, 75);
inline const QColor GOLD_BRIGHT(255, 221, 102);
inline const QColor GOLD_DIM(150, 120, 60);
inline const QColor TEXT(244, 241, 230);
inline const QColor TEXT_DIM(190, 200, 190, 160);
inline const QColor TEXT_DARK(30, 26, 14);
// Alpha 200 of 255 is about 78 % cover, so what was painted before still shows through.
inline const QColor PANEL(8, 34, 20, 200);
// White at about 16 % cover.
inline const QColor PANEL_BORDER(255, 255, 255, 40);
inline const QColor OK_GREEN(90, 230, 120);
inline const QColor GREEN_FACE(38, 150, 78);
inline const QColor RED(235, 70, 70);
inline const QColor RED_FACE(170, 42, 42);
inline const QColor DARK_RED_FACE(96, 24, 28);
inline const QColor ORANGE(255, 160, 60);
inline const QColor PURPLE(168, 92, 230);
inline const QColor PURPLE_FACE(104, 52, 160);
inline const QColor TURQUOISE(64, 214, 208);
inline const QColor TURQUOISE_FACE(30, 150, 150);
inline const QColor YELLOW(255, 236, 80);
inline const QColor PALE_BLUE(160, 200, 255);
inline const QColor GREY(150, 150, 150);
inline const QColor BUTTON_DARK(30, 44, 36);
inline const QColor BROWN_DIM(92, 72, 40);
inline const QColor CARD_FACE(250, 248, 240);
inline const QColor CARD_RED(200, 28, 40);
inline const QColor CARD_BLACK(24, 24, 30);
inline const QColor CARD_BACK(24, 44, 110);
inline const QColor CARD_BACK_LIGHT(90, 130, 210);
inline const QColor ADMIN_BG(16, 24, 52);

} // namespace vorta::palette
