#pragma once
// What the game screen's benchmarks share: the screen's controller over a fake server, with
// its pop-ups, painted into a full-size image as the window paints it.

#include "../../../tests/client/screens/game/fixture.h"
#include "client/screens/game/game_paint.h"
#include "client/screens/game/popups.h"
#include "paint_bench.h"

namespace game_bench {

using namespace game_fixture;

struct BenchScreen {
    FakeServer server;
    GameController c;
    QImage image = vorta::bench::full_size_image();

    explicit BenchScreen(const QJsonObject& game) : server(serving(game)), c(server.link()) {
        install_popups(c);
    }

    // `layer`: the table kept between paints, as the window keeps it; none paints it all.
    void paint(TableLayer* layer = nullptr) {
        vorta::bench::paint_into(
            image, [&](QPainter& p) { paint_game(p, QSizeF(image.size()), c, {}, layer); });
    }

private:
    static FakeServer serving(const QJsonObject& game) {
        FakeServer s;
        s.game = game;
        return s;
    }
};

} // namespace game_bench
