// Painting the offline table into a full-size raster image: a mid-game table with eight
// melds, fifteen hand cards and the confirmation dialog over it. Painting runs on every
// frame while a card is dragged, so it has to stay far inside a 60 Hz frame.

#include "offline/offline_game.h"
#include "offline/paint/painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

using namespace vorta;

namespace {

Card cd(const std::string& t) {
    if (t == "JK") return make_joker();
    const char s = t.back();
    const std::string r = t.substr(0, t.size() - 1);
    const int suit = s == 's' ? 0 : s == 'h' ? 1 : s == 'd' ? 2 : 3;
    const int rank = r == "A" ? 1 : r == "J" ? 11 : r == "Q" ? 12 : r == "K" ? 13 : std::stoi(r);
    return make_card(suit, rank);
}

std::vector<Card> cds(std::initializer_list<const char*> ts) {
    std::vector<Card> out;
    for (const char* t : ts)
        out.push_back(cd(t));
    return out;
}

void lay_hand(OfflineGame& m) {
    for (auto& row : m.grid)
        for (auto& cell : row)
            cell.reset();
    const char* rows[3][6] = {{"10s", "Js", "Qs", "Ks", nullptr},
                              {"Ah", "Ad", "Ac", nullptr},
                              {"7d", "8d", "9d", "2c", "4h", nullptr}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; rows[r][c]; ++c)
            m.add_card(cd(rows[r][c]), Slot{r, c});
    for (int c = 6; c < 9; ++c)
        m.add_card(cd(c == 6 ? "JK" : c == 7 ? "6s" : "9h"), Slot{2, c});
}

void mid_game(OfflineGame& m) {
    m.start_game();
    m.draw_from_deck();
    lay_hand(m);
    m.melds = {
        {1, cds({"4h", "5h", "6h"}), false},
        {2, cds({"Jc", "Js", "Jh"}), false},
        {3, cds({"9d", "10d", "JK", "Qd"}), false},
        {1, cds({"2c", "3c", "4c", "5c"}), false},
        {1, cds({"Ks", "Kh", "Kc"}), false},
        {2, cds({"6s", "6s"}), true},
        {3, cds({"8h", "9h", "10h", "Jh", "Qh"}), false},
        {2, cds({"As", "Ad", "Ac"}), false},
    };
    m.recalc();
    m.on_button(QStringLiteral("AÇ"));
}

void paint_confirmation_table(benchmark::State& state) {
    QTemporaryDir dir;
    OfflineGame::Options o;
    o.seed = 11;
    o.data_dir = dir.path();
    o.log_enabled = false;
    OfflineGame m(o);
    m.set_screen_size(QSizeF(1080, 1920));
    mid_game(m);
    if (!m.show_confirm || m.hand_count() != 15 || m.melds.size() != 8)
        state.SkipWithError("the table is not in the state to measure");
    QImage image(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        Painter::paint(p, m);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(paint_confirmation_table)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
