/*
 * Runs the offline game from its options through setup, sets and final ranking, and keeps the
 * screen geometry and the per-frame clock. start_game and new_set reset the set's state, clear the
 * table, build a deck and deal, in that order. Changes to the table end in recalc, which renews
 * layout, groups and buttons and then asks for a redraw. update is called with the elapsed seconds
 * and moves a dragged card, the zoom, the person's timer and the bot pause.
 */
#include "offline_game.h"

#include "admin_ui.h"
#include "client/common/captions.h"
#include "game_log.h"

#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cmath>

namespace vorta {

QString card_text(const CardData& c) {
    return QString::fromStdString(c.text());
}
QString card_text(const Card& c) {
    return c ? card_text(*c) : QString();
}

OfflineGame::OfflineGame() : OfflineGame(Options{}) {}

// An empty directory option falls back to a default, and a seed of 0 asks random_device for one.
// log_dir is settled after data_dir because it falls back to it, and before GameLog::open needs
// it.
OfflineGame::OfflineGame(const Options& o)
    : sfx_backend(o.sfx), sfx_dir(o.sfx_dir.isEmpty() ? QString::fromLatin1(Sfx::DIR) : o.sfx_dir),
      data_dir(o.data_dir), log_dir(o.log_dir), clock(o.clock),
      rng(o.seed ? o.seed : std::random_device{}()) {
    if (data_dir.isEmpty())
        data_dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (log_dir.isEmpty()) log_dir = data_dir;
    screen_w = o.screen.width();
    screen_h = o.screen.height();
    set_count = o.setup.set_count;
    baraj = o.setup.baraj;
    escalating = o.setup.escalating;
    move_secs = o.setup.move_secs;
    Sfx::setup(*this);
    Sfx::load_pref(*this);
    Sfx::apply(*this);
    if (o.log_enabled) GameLog::open(*this);
    recalc();
}

OfflineGame::~OfflineGame() {
    // Views go before anything that might point at them.
    dragging = nullptr;
    selected = nullptr;
}

void OfflineGame::set_screen_size(QSizeF size) {
    if (size == QSizeF(screen_w, screen_h)) return;
    screen_w = size.width();
    screen_h = size.height();
    recalc();
}

QString OfflineGame::player_name(int p) {
    // Asked for on every bot turn: the seats' names are made once.
    static const std::array<QString, PLAYERS> names = {
        QString::fromUtf8(captions::SEAT_ME), QStringLiteral("Oyuncu 2"),
        QStringLiteral("Oyuncu 3"), QStringLiteral("Oyuncu 4")};
    if (p >= 0 && p < PLAYERS) return names[static_cast<std::size_t>(p)];
    return QStringLiteral("Oyuncu %1").arg(p + 1);
}

OfflineGame::Rgba OfflineGame::owner_color(int p) {
    switch (p) {
    case 0:
        return {0.35, 0.95, 0.5, 1.0};
    case 1:
        return {0.95, 0.7, 0.3, 1.0};
    case 2:
        return {0.45, 0.7, 1.0, 1.0};
    case 3:
        return {0.95, 0.45, 0.75, 1.0};
    default:
        return {1.0, 1.0, 1.0, 0.6};
    }
}

// Stores one choice; draw_time and throw_time follow when start_game derives them from move_secs.
// An unknown key returns before the callback and the redraw.
void OfflineGame::apply_setup(const QString& key, int value) {
    if (key == QLatin1String("set"))
        set_count = value;
    else if (key == QLatin1String("baraj"))
        baraj = value;
    else if (key == QLatin1String("kdv"))
        escalating = value != 0;
    else if (key == QLatin1String("sure"))
        move_secs = value;
    else
        return;
    if (on_setup_chosen) on_setup_chosen(setup_choices());
    redraw();
}

// The values must stay in the order of the fields of SetupChoices, since they are matched by
// position.
SetupChoices OfflineGame::setup_choices() const {
    return SetupChoices{set_count, baraj, escalating, move_secs};
}

// Resets the flags and the barrier of one set; cards and melds are left to clear_table, scores to
// start_game. It has to run before deal, which sets has_indicator and starts the turn timer.
void OfflineGame::reset_set_state() {
    show_result = show_confirm = show_meld_pick = false;
    confirm_action.clear();
    confirm_groups.clear();
    pending_swap = PendingSwap{};
    set_over = has_drawn = has_opened = false;
    is_first_turn = true;
    drew_from_ak = false;
    ak_card = fresh_card = zoom_card = nullptr;
    going_double = false;
    double_pers = 0;
    has_indicator = indicator_declared = indicator_expired = indicator_taken = indicator_done =
        false;
    indicator_orig = indicator_given = nullptr;
    selected = nullptr;
    sort_mode = 0;
    open_barrier = baraj;
    double_level = 0;
    last_opener.clear();
    // A bot pause left over from another set must not play into this one.
    ai_timer.stop();
}

void OfflineGame::start_game() {
    in_setup = admin_open = show_final = false;
    // With move_secs at 60, draw_time becomes 24 seconds and throw_time 60.
    draw_time = 0.4 * move_secs;
    throw_time = move_secs;
    scores = {0, 0, 0, 0};
    current_set = 1;
    reset_set_state();
    // A game started over a finished one must not keep the last set's cards.
    clear_table();
    lg(QString());
    lg(QStringLiteral("### OYUN BAŞLADI: %1 set, baraj %2, KDV %3, süre %4 sn")
           .arg(set_count)
           .arg(baraj)
           .arg(escalating ? QStringLiteral("true") : QStringLiteral("false"))
           .arg(move_secs));
    build_deck();
    deal();
}

// After the last set it shows the final ranking instead of dealing, and current_set stays as it
// is.
void OfflineGame::new_set() {
    if (current_set >= set_count) {
        if (logging()) {
            lg(QString());
            lg(QStringLiteral("### OYUN BİTTİ ###"));
            for (const RankRow& r : final_order())
                lg(QStringLiteral("  %1. %2 — %3 puan").arg(r.rank).arg(r.name).arg(r.total));
        }
        show_result = false;
        show_final = true;
        Sfx::play(*this, "setend");
        recalc();
        return;
    }
    ++current_set;
    reset_set_state();
    clear_table();
    build_deck();
    deal();
}

void OfflineGame::restart_game() {
    show_final = false;
    in_setup = true;
    clear_table();
    scores = {0, 0, 0, 0};
    current_set = 1;
    open_barrier = baraj;
    double_level = 0;
    last_opener.clear();
    recalc();
}

// Empties what the last set put on the table. The deck is left alone because build_deck replaces
// it.
void OfflineGame::clear_table() {
    melds.clear();
    discard.clear();
    opponents.clear();
    meld_options.clear();
    // The boxes of melds that are gone match no press until the next paint.
    hits.meld_rects.clear();
    // Cleared before the cells, as both may point at views that are about to be destroyed.
    dragging = nullptr;
    selected = nullptr;
    for (auto& row : grid)
        for (auto& cell : row)
            cell.reset();
}

void OfflineGame::redraw() {
    if (on_redraw) on_redraw();
}

void OfflineGame::lg(const QString& text) {
    GameLog::line(*this, text);
}

void OfflineGame::log_state(const QString& action) {
    GameLog::state(*this, action);
}

QString OfflineGame::group_debug() const {
    return GameLog::groups_text(*this);
}

void OfflineGame::toggle_sound() {
    sound_on = !sound_on;
    Sfx::apply(*this);
    Sfx::save_pref(*this);
    lg(QStringLiteral(">>> SES: ") +
       (sound_on ? QStringLiteral("AÇIK") : QStringLiteral("KAPALI")));
    recalc();
}

// To be called after a change to cards, flags or screen size. layout_hand comes first because it
// also supplies the card count for the buttons, which saves a second walk through the grid.
void OfflineGame::recalc() {
    const int count = layout_hand();
    clear_ak_if_gone();
    analyze();
    layout_buttons(count);
    if (admin_open) AdminUI::store_layout(*this, AdminUI::layout(QSizeF(screen_w, screen_h)));
    redraw();
}

void OfflineGame::layout() {
    layout_hand();
}

// Derives card size, view positions and zones from the screen size and returns the number of cards
// in the grid, the dragged one included. A square screen counts as portrait.
int OfflineGame::layout_hand() {
    int count = 0;
    regions.landscape = screen_w > screen_h;
    if (regions.landscape) {
        // A width of 1280 gives 307.2, raised to 360; 1920 gives 460.8, cut to 460.
        const double side_w = std::clamp(0.24 * screen_w, 360.0, 460.0);
        regions.side = QRectF(screen_w - 20 - side_w, WIDE_TOP, side_w, screen_h - 20 - WIDE_TOP);
        regions.melds = QRectF(24, WIDE_TOP, regions.side.left() - 20 - 24, 0);
        // The hand takes three card heights and two row gaps, themselves fractions of a card
        // height. Dividing the allowed height by 3 + 2 * ROW_GAP_OF_CARD gives the card height,
        // and W / H turns it into a width.
        const double by_height =
            WIDE_GRID_SHARE * screen_h / (3 + 2 * ROW_GAP_OF_CARD) * CardView::W / CardView::H;
        card_w = std::min((regions.melds.width() - gap * 11) / 12, by_height);
    } else {
        const double usable = screen_w - 40;
        card_w = (usable - gap * 11) / 12;
        regions.melds = QRectF(24, 0, screen_w - 48, 0);
        regions.side = QRectF();
    }
    card_h = card_w * CardView::H / CardView::W;
    row_gap = ROW_GAP_OF_CARD * card_h;
    grid_top = screen_h - (3 * card_h + 2 * row_gap) - 50;
    const bool hidden = admin_open || in_setup || show_final;
    const double scale = card_w / CardView::W;
    for (int r = 0; r < ROWS; ++r) {
        // slot_pos, with the row's own terms worked out once.
        const double left = row_left(r);
        const double top = grid_top + r * (card_h + row_gap);
        for (int c = 0; c < COLS; ++c) {
            CardView* v = grid[r][c].get();
            if (!v) continue;
            ++count;
            v->visible = !hidden;
            // The dragged card is counted but keeps its place, because update moves it with the
            // pointer.
            if (v == dragging) continue;
            v->scale = scale;
            v->pos = QPointF(left + c * (card_w + gap), top);
        }
    }
    // Landscape: the zones' row fits the side column, its labels below the hint line.
    zone_w =
        regions.landscape ? std::min(1.45 * card_w, regions.side.width() / 4.4) : 1.45 * card_w;
    zone_h = zone_w * CardView::H / CardView::W;
    const double cx = regions.landscape ? regions.side.center().x() : screen_w / 2;
    // The outer zone ends 1.7 + 0.5 = 2.2 widths from the centre, so the row needs at most 4.4
    // widths; that is the divisor used for zone_w in landscape.
    const double cy = regions.landscape ? WIDE_TOP + 60 : screen_h / 4, spacing = 1.7 * zone_w;
    zone_dk = QRectF(cx - zone_w / 2, cy, zone_w, zone_h);
    zone_ak = QRectF(cx + spacing - zone_w / 2, cy, zone_w, zone_h);
    const double iw = 0.42 * zone_w, ih = iw * CardView::H / CardView::W;
    zone_ind = QRectF(cx - spacing - iw / 2, cy + zone_h / 2 - ih / 2, iw, ih);
    meld_top = regions.landscape ? WIDE_TOP : cy + zone_h + 34;
    regions.melds.moveTop(meld_top);
    return count;
}

// The rows share one left edge, so the row number is ignored. In landscape, width left over when
// the height limits the cards is split evenly between both sides.
double OfflineGame::row_left(int) const {
    const double grid_w = 12 * card_w + 11 * gap;
    if (regions.landscape) return regions.melds.left() + (regions.melds.width() - grid_w) / 2;
    return (screen_w - grid_w) / 2;
}

// Must agree with the formula inside layout_hand, or a new view would jump at the next layout.
QPointF OfflineGame::slot_pos(int r, int c) const {
    return QPointF(row_left(r) + c * (card_w + gap), grid_top + r * (card_h + row_gap));
}

void OfflineGame::update(double seconds, bool primary_held_now) {
    primary_held = primary_held_now;
    update(seconds);
}

void OfflineGame::update(double seconds) {
    bool want_redraw = false;
    // A bot pause started during this frame (by a throw just now) waits from now on.
    const bool ai_waiting = ai_timer.active;
    if (dragging) {
        if (!primary_held) {
            drop();
        } else {
            // A card held still needs no new frame.
            const QPointF follow = pointer_pos - drag_offset;
            if (dragging->pos != follow) {
                dragging->pos = follow;
                want_redraw = true;
            }
        }
    }
    if (zoom_card) {
        zoom_time -= seconds;
        if (zoom_time <= 0) zoom_card = nullptr;
        want_redraw = true;
    }
    // The person's clock stands still behind the overlays, on the other screens and during the
    // bots' turns.
    const bool timer_runs = !in_setup && !admin_open && timer_active && !show_result &&
                            !show_confirm && !show_meld_pick && !set_over && !show_final &&
                            current == 0;
    if (timer_runs) {
        // The bar and its count show whole seconds; repainting the table every frame for
        // them would keep a core busy for the whole of the person's turn.
        const long shown = std::lround(time_left);
        tick_timer(seconds);
        // Going from 12.6 to 12.4 changes the rounded value from 13 to 12 and redraws; going from
        // 12.4 to 12.0 does not.
        if (std::lround(time_left) != shown) want_redraw = true;
    }
    // Both checks are needed: the pause must have been running when the frame began and must not
    // have been stopped since.
    if (ai_waiting && ai_timer.active) {
        ai_timer.left -= seconds;
        if (ai_timer.left <= 0) {
            // Stopped before the bot plays, so that a pause started by that turn is not cancelled
            // afterwards.
            ai_timer.stop();
            run_ai_turn();
        }
    }
    if (want_redraw) redraw();
}

} // namespace vorta
