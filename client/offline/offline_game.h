#pragma once
// The controller of the offline table: one person (seat 0) against three bots. It owns every
// piece of offline state as plain fields; the painter draws from them and stores the hit
// rectangles into `hits`, and pointer input only ever tests the rectangles of the last paint.
// Painting reads the game as const: every layout is worked out by the recompute (recalc),
// which runs after each change and when the screen size changes, never from a paint.
//
// Headless by design: no window, no real timer. The shell calls update(seconds) every frame
// (the turn timer and the bots' pause run on it), hands pointer events to pointer(), tells the
// screen size with set_screen_size(), and connects on_redraw / on_logout / on_setup_chosen.
// Randomness comes from the seeded engine `rng`.

#include "card_view.h"
#include "game_types.h"
#include "rules/core/opening.h"
#include "rules/offline/ai.h"
#include "rules/offline/rules.h"
#include "sfx.h"

#include <QDateTime>
#include <QFile>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace vorta {

// Rank text and suit symbol, as every message and log line names a card.
QString card_text(const Card& c);
QString card_text(const CardData& c);

class OfflineGame {
public:
    struct Options {
        SfxBackend* sfx = nullptr; // null: silent
        QString sfx_dir;           // empty: the packaged clips
        QString data_dir;          // empty: the per-user data folder
        QString log_dir;           // empty: the data folder
        bool log_enabled = true;
        std::function<QDateTime()> clock; // empty: the local clock
        unsigned long long seed = 0;      // 0: a seed from the system
        QSizeF screen{1080, 1920};
        SetupChoices setup; // what the setup screen offers first
    };

    // --- constants
    static constexpr int ROWS = 3;
    static constexpr int COLS = 12;
    static constexpr std::array<int, 3> SLOTS{12, 12, 12};
    static constexpr int HAND_SIZE = 14;
    static constexpr int PLAYERS = 4;
    static constexpr int DOUBLE_BARRIER = rules_core::DOUBLE_BARRIER;
    static constexpr double ZOOM_SECS = 1.0;
    static constexpr double AI_DELAY = 1.4;
    static constexpr double CANVAS_W = 1080.0;

    OfflineGame();
    explicit OfflineGame(const Options& options);
    ~OfflineGame();
    OfflineGame(const OfflineGame&) = delete;
    OfflineGame& operator=(const OfflineGame&) = delete;

    // --- shell interface
    std::function<void()> on_redraw; // a full redraw is wanted
    std::function<void()> on_logout; // "ÇIKIŞ": back to the login screen
    // A setup choice was made; the shell keeps it for the next game of this run.
    std::function<void(const SetupChoices&)> on_setup_chosen;
    void set_screen_size(QSizeF size);
    void update(double seconds);
    void update(double seconds, bool primary_held_now);
    void pointer(const PointerEvent& ev);

    // --- setup and sets
    int set_count = 9;
    int baraj = rules_core::DEFAULT_BARRIER;
    bool escalating = true;
    int move_secs = 60;
    double draw_time = 24;
    double throw_time = 60;

    bool in_setup = true;
    bool admin_open = false;
    int current_set = 1;
    std::array<int, 4> scores{0, 0, 0, 0};
    int open_barrier = rules_core::DEFAULT_BARRIER;
    int double_level = 0;
    QString last_opener;
    bool set_over = false;
    bool show_result = false;
    bool show_final = false;

    void apply_setup(const QString& key, int value);
    SetupChoices setup_choices() const;
    void start_game();
    void new_set();
    void restart_game();
    void clear_table();
    void reset_set_state();
    static QString player_name(int p);
    // Red, green, blue and opacity of the colour marking a seat.
    struct Rgba {
        double r, g, b, a;
    };
    static Rgba owner_color(int p);

    // --- deck, deal and hand grid
    std::vector<Card> deck;    // last element is the top
    std::vector<Card> discard; // last element is the top
    Card indicator;
    std::array<std::array<std::unique_ptr<CardView>, 12>, 3> grid;
    std::vector<BotRecord> opponents;
    std::vector<Card> forced_hand;
    Card forced_indicator;
    // Cards a test deal had to create because the deck no longer held them; they stay in play.
    std::vector<Card> extra_cards;
    // `gap` lies between the columns of the hand grid; `row_gap` between its rows, where
    // each group's label stands, clear of the next row's cards.
    double card_w = 0, card_h = 0, gap = 6, row_gap = 0, grid_top = 0;
    static constexpr double ROW_GAP_OF_CARD = 0.30; // `row_gap` as a share of `card_h`
    double zone_w = 0, zone_h = 0, meld_top = 0;
    QRectF zone_dk, zone_ak, zone_ind;
    double screen_w = 1080, screen_h = 1920;
    // The table's regions, laid out with the grid. Portrait: the zones' row at a quarter of
    // the height, the melds across the width below it, the buttons in two rows over the
    // grid at the bottom. Landscape (wider than tall): the zones and, below them, the
    // buttons in a column at the right (`side`); the melds in `melds` and the grid across
    // the bottom left of that column, with the turn timer's bar just above the grid.
    struct TableRegions {
        bool landscape = false;
        QRectF melds; // left and right edges of the melds' flow; its top is `meld_top`
        QRectF side;  // landscape only
    } regions;
    // Landscape: the top of the side column and of the melds, below the hint line.
    static constexpr double WIDE_TOP = 360;
    // Landscape: the share of the height the grid's three rows and their gaps take.
    static constexpr double WIDE_GRID_SHARE = 0.36;

    void build_deck();
    bool take_from_deck(const Card& target);
    void deal();
    CardView* add_card(const Card& card, Slot slot);
    Slot first_empty_slot() const;
    int hand_count() const;
    std::vector<CardView*> hand_views() const;
    std::vector<Card> hand_datas() const;
    CardView* find_in_hand(const Card& card) const;
    bool indicator_in_hand() const;
    CardView* card_at(QPointF point) const;
    double row_left(int r) const;
    QPointF slot_pos(int r, int c) const;
    CardView* view_at(Slot s) const;
    // Empties the view's cell and discards the view (and any reference to it).
    void remove_view(CardView* view);
    void layout();

    // --- hand groups
    std::vector<GroupInfo> group_info;
    int hand_total = 0;
    int sort_mode = 0;

    void analyze();
    int cards_in_valid_groups() const;
    bool ak_card_in_per() const;
    void auto_arrange();
    QString group_debug() const;

    // --- turn flow, timers and buttons
    int current = 0;
    bool has_drawn = false;
    bool is_first_turn = true;
    bool drew_from_ak = false;
    Card ak_card;
    Card fresh_card;
    CardView* selected = nullptr;
    QString message;
    double time_left = 0;
    bool timer_active = false;
    int tick_last = -1;
    Card zoom_card;
    double zoom_time = 0;
    QString zoom_who;
    std::vector<ButtonRecord> buttons;
    double btn_h = 0;
    bool show_confirm = false;
    QString confirm_action, confirm_title, confirm_line1, confirm_line2;
    std::vector<ConfirmGroup> confirm_groups;

    void recalc();
    bool my_turn() const { return current == 0 && !set_over; }
    bool is_enabled(ButtonId id) const;
    // The enabled rule of the button at this place in `buttons`.
    bool enabled_at(int button) const;
    void on_button(ButtonId id);
    const ButtonRecord& button(ButtonId id) const { return buttons[std::size_t(id)]; }
    void ask(const QString& action, const QString& title, const QString& line1,
             const QString& line2);
    void confirm_accept();
    void confirm_cancel();
    void start_timer(double secs);
    void draw_from_deck();
    void draw_from_ak();
    void return_ak();
    bool throwable(const Card& card) const;
    void throw_card();
    void forced_throw();
    void next_turn();
    bool ak_card_in_hand() const;
    void clear_ak_if_gone();
    void tick_timer(double seconds);

    // --- opening, laying off, joker swap
    bool has_opened = false;
    bool going_double = false;
    int double_pers = 0;
    std::vector<TableMeld> melds;
    std::vector<MeldChoice> meld_options;
    bool show_meld_pick = false;
    PendingSwap pending_swap;

    int need_pairs() const { return rules_core::double_need(double_level); }
    bool may_process() const { return has_opened && !going_double; }
    int meldable_count() const;
    bool double_devam_ok() const;
    void raise_barrier(int to);
    void go_double();
    void open_hand();
    void continue_open();
    void meld_card();
    void do_meld(const LayOffOption& option);
    void try_joker_swap(int index);
    void do_joker_swap();
    std::vector<LayOffOption> can_meld(const Card& card) const;
    static bool is_same(const Card& a, const Card& b) { return Rules::is_same(a, b); }
    PairPerCount count_pairs_pers() const { return Rules::count_pairs_pers(group_info); }
    std::string double_desc() const { return Rules::double_desc(group_info, need_pairs()); }
    // A joker swap on this meld is possible right now (the "★ JOKER AL" mark).
    bool swap_possible(int index) const;

    // --- indicator
    bool has_indicator = false;
    bool indicator_declared = false;
    bool indicator_expired = false;
    bool indicator_taken = false;
    bool indicator_done = false;
    Card indicator_orig;
    Card indicator_given;

    void declare_indicator();
    void take_indicator();
    void undo_indicator();
    void expire_indicator() { indicator_expired = true; }
    bool can_take_indicator() const;

    // --- bots
    struct OneShotTimer {
        double left = 0;
        bool active = false;
        void start(double secs) {
            left = secs;
            active = true;
        }
        void stop() { active = false; }
    };
    OneShotTimer ai_timer;

    void run_ai_turn();
    void ai_open(int seat, const OpenPlan& plan);
    void ai_open_double(int seat, const DoublePlan& plan);
    // Lays off what the bot can.
    void ai_process(int seat);

    // --- set end
    std::vector<ResultRow> last_result;
    void end_set(const QString& text, int winner = -1);
    std::vector<RankRow> final_order() const;

    // --- pointer input
    CardView* dragging = nullptr;
    QPointF drag_offset;
    Slot drag_origin;
    QPointF pointer_pos;
    bool primary_held = false;
    // Hit rectangles stored by the last paint.
    HitRects hits;

    void _on_grab(CardView& view);
    void drop();
    Slot nearest_slot(QPointF point) const;
    bool overlay_blocks_hand() const;

    // --- test-hand picker
    std::vector<Card> admin_picked;
    Card admin_indicator;
    int admin_pick_mode = 0;
    std::vector<AdminCell> admin_cells;
    QRectF admin_mode_btn, admin_ind_slot, admin_clear, admin_random, admin_deal, admin_close;
    std::vector<AdminPreset> admin_presets;
    QRectF admin_strip; // the chosen-hand band: its slots split the width less 20 on each side
    int admin_count(int suit, int rank) const;
    void open_admin();

    // --- sounds
    SfxBackend* sfx_backend = nullptr;
    QString sfx_dir;
    QString data_dir;
    // std::less<>: a clip is looked up by its Latin-1 id without making a QString of it.
    std::map<QString, std::unique_ptr<SfxPlayer>, std::less<>> sfx_players;
    bool sound_on = true;
    void toggle_sound();

    // --- log
    std::unique_ptr<QFile> log_file;
    QString log_path;
    QString log_dir;
    std::function<QDateTime()> clock;
    void lg(const QString& text);
    void log_state(const QString& action);
    bool logging() const { return log_file != nullptr; }

    // --- randomness
    std::mt19937_64 rng;

private:
    void redraw();
    void lay_group(const GroupInfo& g, int& points);
    void place_in_meld(TableMeld& meld, const Card& card, const std::string& pos);
    void take_timer_action();
    // The hand's places and the zones, as layout(); says how many cards the hand holds.
    int layout_hand();
    // `count`: the cards of the hand.
    void layout_buttons(int count);
    // The button places depend only on these; they are placed again when one changes.
    struct ButtonShape {
        double w = -1, gap = 0, top = 0, h = 0, left = 20;
        int cols = 5;
        bool operator==(const ButtonShape&) const = default;
    } button_shape;
    void place_buttons(const ButtonShape& shape);
    bool enabled_at(int button, int hand_count) const;
    // What the last analysis read: the card in every cell and the doubles mode. The groups
    // depend on nothing else, so an unchanged grid keeps its analysis.
    std::array<const CardData*, 36> _analyzed_cells{};
    bool _analyzed_double = false;
    bool _analysis_valid = false;
    // Each row's cards as last analysed, with its groups and the points of its valid ones.
    struct AnalyzedRow {
        std::array<const CardData*, 12> cells{};
        std::vector<GroupInfo> groups;
        int total = 0;
    };
    std::array<AnalyzedRow, 3> _analyzed_rows;
    void analyze_row(int r, AnalyzedRow& row) const;
    void finish_drag_visuals(CardView* view);
    CardView* take_ak_view() const;

public:
    // The lay-off places of the table as it is now. The table changes on a few turns of a set
    // only, so its fits are kept and worked out again only when a meld, a card of a meld or
    // where the melds are kept differs from what they were read from.
    const LayoffTable& table_fit() const;

private:
    bool table_fit_current() const;
    mutable std::optional<LayoffTable> _table_fit;
    // What the kept fits were read from: the meld count, then per meld where its cards are
    // kept, their count, and each card's record and its suit and rank.
    mutable std::vector<std::uintptr_t> _table_fit_key;

    // A bot's open_potential kept from its last turn: the hand it threw from had these melds,
    // and the thrown card joins nothing in what is left, so what is left counts the same. Kept
    // with the hand it belongs to, record by record with suit and rank, and used only for that
    // very hand.
    struct KeptPotential {
        std::vector<std::uintptr_t> hand;
        int potential = 0;
    };
    std::array<KeptPotential, PLAYERS> _kept_potential;
    std::optional<int> kept_potential(int seat) const;
    void keep_potential(int seat, int potential);
};

} // namespace vorta
