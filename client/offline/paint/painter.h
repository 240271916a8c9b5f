#pragma once
// Draws the offline game from its controller. The painter keeps no state and changes none:
// it reads the controller as const and writes only the rectangles that pointer input
// hit-tests into the HitRects it is given, so input always works on what was drawn last.
// Text, shapes, the felt and the card pictures come from the drawing kit (client/draw).

#include <QRectF>

class QPainter;

namespace vorta {

class OfflineGame;
class CardView;
struct CardData;
struct HitRects;

class Painter {
public:
    // --- screens
    // The picker, the setup screen or the table, then the hand's card views above them.
    static void paint(QPainter& p, const OfflineGame& m, HitRects& hits);
    // "ÇIKIŞ", drawn last on every offline screen; stores `logout_btn`.
    static void logout_button(QPainter& p, const OfflineGame& m, HitRects& hits);
    static void table(QPainter& p, const OfflineGame& m, HitRects& hits);
    static void setup(QPainter& p, const OfflineGame& m, HitRects& hits);
    static void admin(QPainter& p, const OfflineGame& m);
    static void card_views(QPainter& p, const OfflineGame& m);
    static void card_view(QPainter& p, const CardView& v);
    // One card view's drawing in its own 150 x 215 units, placed at the rectangle's corner.
    static void card_view_face(QPainter& p, const QRectF& r, const CardData* card);

    // --- parts of the table
    static void header(QPainter& p, const OfflineGame& m);
    static void last_opener(QPainter& p, const OfflineGame& m);
    static void sound_button(QPainter& p, const OfflineGame& m, HitRects& hits);
    static void badge(QPainter& p, const OfflineGame& m);
    static void rivals(QPainter& p, const OfflineGame& m);
    static void message_line(QPainter& p, const OfflineGame& m);
    static void status_panel(QPainter& p, const OfflineGame& m);
    static void group_line(QPainter& p, const OfflineGame& m);
    static void hint_line(QPainter& p, const OfflineGame& m);
    static void double_tag(QPainter& p, const OfflineGame& m);
    static void zones(QPainter& p, const OfflineGame& m);
    // Returns the lower edge of the last line of meld blocks.
    static double table_melds(QPainter& p, const OfflineGame& m, HitRects& hits);
    static void draw_hint_box(QPainter& p, const OfflineGame& m, double top);
    static void hand(QPainter& p, const OfflineGame& m);
    static void timer_bar(QPainter& p, const OfflineGame& m);
    static void buttons(QPainter& p, const OfflineGame& m);

    // --- overlays
    static void zoom(QPainter& p, const OfflineGame& m);
    static void meld_pick(QPainter& p, const OfflineGame& m, HitRects& hits);
    static void confirm(QPainter& p, const OfflineGame& m, HitRects& hits);
    static void result(QPainter& p, const OfflineGame& m, HitRects& hits);
    static void final_table(QPainter& p, const OfflineGame& m, HitRects& hits);

    // --- helpers
    // The height of a card view drawn `width` wide.
    static double ih_of(double width);
    // The height of the top bar and the top of the sound button row.
    static constexpr double BAND_H = 46.0;
    static constexpr double TOP_ROW_Y = 54.0;
};

} // namespace vorta
