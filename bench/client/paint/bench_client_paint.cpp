// Painting the offline table into a full-size raster image: a mid-game table with eight
// melds, fifteen hand cards and the confirmation dialog over it. Painting runs on every
// frame while a card is dragged, so it has to stay far inside a 60 Hz frame.

#include "../../../tests/rules/offline/card_notation.h"
#include "client/offline/offline_game.h"
#include "client/offline/paint/painter.h"
#include "paint_bench.h"

#include <QTemporaryDir>
#include <string>

using namespace vorta;

namespace {

using test::parse_cards;

// Fifteen cards: a run, a group and a run in the first two rows' fronts, loose cards after.
void lay_hand(OfflineGame& m) {
    for (auto& row : m.grid)
        for (auto& cell : row)
            cell.reset();
    const char* rows[3] = {"10s Js Qs Ks", "Ah Ad Ac", "7d 8d 9d 2c 4h jk 6s 9h"};
    for (int r = 0; r < 3; ++r) {
        const auto cards = parse_cards(QString::fromLatin1(rows[r]));
        for (size_t c = 0; c < cards.size(); ++c)
            m.add_card(cards[c], Slot{r, int(c)});
    }
}

void mid_game(OfflineGame& m) {
    m.start_game();
    m.draw_from_deck();
    lay_hand(m);
    struct Laid {
        int owner;
        const char* cards;
        bool is_double;
    };
    const Laid melds[] = {
        {1, "4h 5h 6h", false},        {2, "Jc Js Jh", false}, {3, "9d 10d jk Qd", false},
        {1, "2c 3c 4c 5c", false},     {1, "Ks Kh Kc", false}, {2, "6s 6s", true},
        {3, "8h 9h 10h Jh Qh", false}, {2, "As Ad Ac", false},
    };
    m.melds.clear();
    for (const Laid& l : melds)
        m.melds.push_back({l.owner, parse_cards(QString::fromLatin1(l.cards)), l.is_double});
    m.recalc();
    m.on_button(ButtonId::Open);
}

void paint_into_image(benchmark::State& state, bool confirmation) {
    QTemporaryDir dir;
    OfflineGame::Options o;
    o.seed = 11;
    o.data_dir = dir.path();
    o.log_enabled = false;
    OfflineGame m(o);
    m.set_screen_size(QSizeF(1080, 1920));
    mid_game(m);
    if (!confirmation) m.confirm_cancel();
    if (m.show_confirm != confirmation || m.hand_count() != 15 || m.melds.size() != 8)
        state.SkipWithError("the table is not in the state to measure");
    QImage image = bench::full_size_image();
    for (auto _ : state)
        bench::paint_into(image, [&](QPainter& p) { Painter::paint(p, m, m.hits); });
}

// The figure asked for: eight melds, fifteen hand cards, the confirmation dialog.
void paint_confirmation_table(benchmark::State& state) {
    paint_into_image(state, true);
}
BENCHMARK(paint_confirmation_table)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The frame repainted while a card is dragged: the same table without the dialog.
void paint_table(benchmark::State& state) {
    paint_into_image(state, false);
}
BENCHMARK(paint_table)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
