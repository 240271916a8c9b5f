/*
 * Paints the three dialogs that sit over the table and carries out the presses on them. Each
 * dialog reads its content from the controller and draws a box, then enters its buttons'
 * rectangles in the paint record. A press is later looked up in the record of the last paint, so
 * it hits what the player saw. A dialog is up as long as its flag in the controller is set; the
 * buttons clear that flag before they call the controller's move. While a dialog is up it takes
 * every press, so nothing on the table reacts.
 */
#include "basic_overlays.h"

#include "game_controller.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"
#include "paint_parts.h"

#include "offline/paint/palette.h"

#include <QPainter>
#include <algorithm>

namespace vorta::game {
namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }
QString id(const char* s) { return QString::fromLatin1(s); }

// The overlay's own zone under the point: its zones lie above the table's, so the table's
// zones under the dialog do not count.
QString zone_at(const PaintRecord& rec, QPointF pos) {
    // Runs from the newest zone to the oldest, so where two zones overlap the one added last wins.
    // Forward order would find a table zone under the dialog first.
    for (auto it = rec.zones.rbegin(); it != rec.zones.rend(); ++it)
        if (it->rect.contains(pos)) return it->id;
    return {};
}

// Black at alpha 150 of 255 lets about 41 % of the table show through.
void dim(QPainter& p, QSizeF canvas) { p.fillRect(QRectF(QPointF(0, 0), canvas), QColor(0, 0, 0, 150)); }

// A centred dialog box of the given height; returns its rectangle.
QRectF dialog(QPainter& p, QSizeF canvas, double height) {
    // Dimming comes before the box is drawn, otherwise the box would be darkened too.
    dim(p, canvas);
    // The box keeps 40 units free at each side and is centred in height. On a 1080 × 1920 canvas a
    // height of 330 gives x 40, y 795, width 1000.
    const QRectF r(40, canvas.height() / 2 - height / 2, canvas.width() - 80, height);
    draw::round(p, r, 20, palette::PANEL, colors::GOLD, 3);
    return r;
}

// Draws the two answers at the foot of a box and records their zones. The caller must leave the
// lowest 120 units of the box free.
void yes_no(QPainter& p, PaintRecord& rec, const QRectF& box, const char* yes_label, const char* yes_id,
            const char* no_id) {
    // The 60 is three gaps of 20: left, between and right. A box 1000 wide gives two buttons of
    // 470 each.
    const double bw = (box.width() - 60) / 2;
    const QRectF yes(box.left() + 20, box.bottom() - 120, bw, 100);
    const QRectF no(yes.right() + 20, yes.top(), bw, 100);
    draw::button(p, yes, u8(yes_label), true, 26);
    draw::button(p, no, u8(texts::NO), true, 26, palette::RED_FACE);
    // The zones take the very rectangles that were drawn, so a changed layout moves the press
    // areas along with it.
    rec.add_zone(id(yes_id), yes);
    rec.add_zone(id(no_id), no);
}

// Asks before the game is given up; shown while confirm_surrender is set.
class SurrenderConfirm : public GameOverlay {
public:
    explicit SurrenderConfirm(GameController& c) : _c(c) {}
    bool shown() const override { return _c.confirm_surrender; }
    bool press(QPointF pos, const PaintRecord& last) override {
        const QString z = zone_at(last, pos);
        if (z == QLatin1String(ids::SUR_YES)) {
            // The flag falls before the call because do_surrender redraws at once with its status
            // text; the dialog must be gone by then.
            _c.confirm_surrender = false;
            _c.do_surrender();
        } else if (z == QLatin1String(ids::SUR_NO)) {
            _c.confirm_surrender = false;
        }
        // Taken even beside the buttons: true stops the controller's press before it reaches the
        // table, and the dialog stays up.
        return true;
    }
    void paint(QPainter& p, QSizeF canvas, PaintRecord& rec) override {
        // Of the 330 units the title and its line fill the part down to 130, and the buttons lie
        // from 210 to 310.
        const QRectF box = dialog(p, canvas, 330);
        draw::text(p, QRectF(box.left() + 20, box.top() + 30, box.width() - 40, 50), u8(texts::SURRENDER_TITLE), 28,
                   palette::GOLD, Qt::AlignCenter, true);
        draw::text(p, QRectF(box.left() + 20, box.top() + 90, box.width() - 40, 40), u8(texts::SURRENDER_SUB), 20,
                   palette::TEXT, Qt::AlignCenter);
        yes_no(p, rec, box, texts::YES_SURRENDER, ids::SUR_YES, ids::SUR_NO);
    }

private:
    GameController& _c;
};

// Shows the groups about to be laid down and asks for a yes; shown while confirm_open is set.
class OpenConfirm : public GameOverlay {
public:
    explicit OpenConfirm(GameController& c) : _c(c) {}
    bool shown() const override { return _c.confirm_open; }
    bool press(QPointF pos, const PaintRecord& last) override {
        const QString z = zone_at(last, pos);
        if (z == QLatin1String(ids::OPEN_YES)) {
            _c.confirm_open = false;
            // open_groups is still filled when this runs; only the "no" branch empties it here.
            _c.do_open();
        } else if (z == QLatin1String(ids::OPEN_NO)) {
            _c.confirm_open = false;
            _c.open_groups.clear();
        }
        return true;
    }
    void paint(QPainter& p, QSizeF canvas, PaintRecord& rec) override {
        const double cw = 0.5 * draw::card_width(canvas), ch = draw::card_height(cw);
        const int rows = int(_c.open_groups.size());
        // Each group adds a row of one card height plus 10. Three groups of cards 100 high give
        // 330 + 3 × 110 = 660.
        const QRectF box = dialog(p, canvas, 330 + rows * (ch + 10));
        draw::text(p, QRectF(box.left() + 20, box.top() + 24, box.width() - 40, 50), _c.open_title, 28,
                   palette::GOLD, Qt::AlignCenter, true);
        draw::text(p, QRectF(box.left() + 20, box.top() + 80, box.width() - 40, 36), _c.open_sub, 20, palette::TEXT,
                   Qt::AlignCenter);
        double y = box.top() + 130;
        for (const CardList& g : _c.open_groups) {
            double x = box.left() + 30;
            for (const CardId& card : g) {
                // A row stops before the card that would cross the right margin. The cards left
                // out are still part of the group, they are just not drawn.
                if (x + cw > box.right() - 30) break;
                draw::card(p, QRectF(x, y, cw, ch), card);
                x += cw + 4;
            }
            y += ch + 10;
        }
        yes_no(p, rec, box, texts::YES_OPEN, ids::OPEN_YES, ids::OPEN_NO);
    }

private:
    GameController& _c;
};

// Lists the places where one card can be laid off, one row for each option, and plays the row that
// is pressed.
class LayOffChoice : public GameOverlay {
public:
    explicit LayOffChoice(GameController& c) : _c(c) {}
    bool shown() const override { return _c.isle_popup; }
    bool press(QPointF pos, const PaintRecord& last) override {
        const QString z = zone_at(last, pos);
        if (z == QLatin1String(ids::ISLE_CANCEL)) {
            close();
            return true;
        }
        // A row's zone id carries its index in isle_opts, so the list must not change between the
        // paint and the press.
        for (size_t i = 0; i < _c.isle_opts.size(); ++i)
            if (z == u8(ids::ISLEOPT).arg(i)) {
                // Card and option are copied because close() empties both members; references to
                // them would be dead by the time do_isle_opt runs.
                const CardId card = _c.isle_card;
                const online::LayOffOption option = _c.isle_opts[i];
                close();
                _c.do_isle_opt(card, option);
                break;
            }
        return true;
    }
    void paint(QPainter& p, QSizeF canvas, PaintRecord& rec) override {
        // The count may be 0; the division below then uses 1 instead.
        const int n = int(_c.isle_opts.size());
        // Rows shrink so that every option fits on the screen.
        const double row_h = std::min(0.5 * draw::card_height(draw::card_width(canvas)) + 24,
                                      (canvas.height() - 420) / std::max(1, n));
        // Height leads and width follows, since the height is what gets capped. Ten options on a
        // canvas 1920 high leave (1920 − 420) / 10 = 150 a row at most, so cards of 126 × 88.7.
        const double ch = row_h - 24, cw = ch / 1.42;
        const QRectF box = dialog(p, canvas, 140 + n * row_h + 120);
        draw::text(p, QRectF(box.left() + 20, box.top() + 20, box.width() - 40, 50),
                   u8(texts::ISLE_TITLE).arg(QString::fromStdString(online::_rank_text(_c.isle_card)) +
                                             QString::fromStdString(online::_suit_sym(_c.isle_card))),
                   26, palette::GOLD, Qt::AlignCenter, true);
        double y = box.top() + 90;
        for (int i = 0; i < n; ++i, y += row_h) {
            const online::LayOffOption& o = _c.isle_opts[size_t(i)];
            // The row is 10 lower than row_h, which leaves the gap to the next row, and 14 higher
            // than a card, which gives 7 above and below it.
            const QRectF row(box.left() + 20, y, box.width() - 40, ch + 14);
            draw::round(p, row, 12, QColor(255, 255, 255, 25), QColor(255, 255, 255, 60), 2);
            // Any position other than POS_BAS and POS_SON gets the joker label.
            const char* where = o.pos == online::POS_BAS   ? texts::ISLE_POS_BAS
                                : o.pos == online::POS_SON ? texts::ISLE_POS_SON
                                                           : texts::ISLE_POS_JOKER;
            draw::text(p, QRectF(row.left() + 10, row.top(), 180, row.height()), u8(where), 22, colors::VALID,
                       Qt::AlignLeft | Qt::AlignVCenter, true);
            double x = row.left() + 200;
            for (const CardId& card : o.cards) {
                if (x + cw > row.right() - 10) break;
                draw::card(p, QRectF(x, row.top() + 7, cw, ch), card);
                x += cw + 4;
            }
            // The whole row can be pressed, not only its cards.
            rec.add_zone(u8(ids::ISLEOPT).arg(i), row);
        }
        const QRectF cancel(box.center().x() - 160, box.bottom() - 110, 320, 90);
        draw::button(p, cancel, u8(texts::ISLE_CANCEL), true, 26, palette::RED_FACE);
        rec.add_zone(id(ids::ISLE_CANCEL), cancel);
    }

private:
    // Drops the card and the options together with the flag, so the next choice starts empty.
    void close() {
        _c.isle_popup = false;
        _c.isle_card.clear();
        _c.isle_opts.clear();
    }
    GameController& _c;
};

} // namespace

// The controller takes ownership of each overlay, while the overlay keeps a reference back to it.
// Press rank and paint layer are separate orders, and the order of these calls matters only
// between equal values.
void install_basic_overlays(GameController& c) {
    c.add_overlay(press_rank::LAY_OFF, paint_layer::LAY_OFF, std::make_unique<LayOffChoice>(c));
    c.add_overlay(press_rank::SURRENDER, paint_layer::SURRENDER, std::make_unique<SurrenderConfirm>(c));
    c.add_overlay(press_rank::OPEN, paint_layer::OPEN, std::make_unique<OpenConfirm>(c));
}

} // namespace vorta::game
