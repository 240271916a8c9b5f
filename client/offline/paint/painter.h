#pragma once
// Draws the offline game from its controller. The painter keeps no state and changes none:
// it reads the controller as const and writes only the rectangles that pointer input
// hit-tests into the HitRects it is given, so input always works on what was drawn last.

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>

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
    static void felt(QPainter& p, double w, double h);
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
    // One card picture: face down, face up, or a blank face when `card` is null.
    static void mini_card(QPainter& p, const QRectF& r, const CardData* card, bool face_up = true);
    static void round_rect(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                           const QColor& border = Qt::transparent, double border_w = 0);
    static void round_outline(QPainter& p, const QRectF& r, double radius, const QColor& color,
                              double width);
    // Text in a box; the box is where alignment applies. Text too wide for the box is
    // shrunk to fit, so nothing spills out of its box.
    static void txt(QPainter& p, const QRectF& box, const QString& text, double size,
                    const QColor& color, int align = 0x0084 /* Qt::AlignCenter */,
                    bool bold = false, bool shadow = false);
    static double ih_of(double width);
    // The width a text takes at a pixel size.
    static double text_width(const QString& text, double size, bool bold);
    // Told about every text drawn: the size asked for, the pixel size used after shrinking
    // it into its box, the box and the width drawn. Lets tests check that texts stay legible.
    static inline std::function<void(const QString& text, double asked, int used, const QRectF& box,
                                     double width)>
        text_observer;
    // Draws what `draw` paints into `r` (and `margin` around it, for shadows) from a picture
    // rendered once per key and device size. `draw` gets the rectangle to paint into.
    static void picture(QPainter& p, const QRectF& r, double margin, const QString& key,
                        const std::function<void(QPainter&, const QRectF&)>& draw);
    // The height of the top bar and the top of the sound button row.
    static constexpr double BAND_H = 46.0;
    static constexpr double TOP_ROW_Y = 54.0;
};

} // namespace vorta
