/*
 * Fills the game's screen with a title, a line of text and a button back to the table list. The
 * title is chosen once, at construction, from the watching flag in the shared state, and the
 * button clears that flag before it changes screens.
 */
#include "game_placeholder.h"

#include "screen_texts.h"
#include "widgets.h"

#include <QVBoxLayout>

namespace vorta {

namespace {
constexpr char STARTED[] = "Oyun başladı";
constexpr char WATCHING[] = "Oyunu izliyorsun";
constexpr char DETAIL[] = "Oyun masası yakında bu ekranda.";
} // namespace

GamePlaceholder::GamePlaceholder(ScreenHost& host, OnlineContext& ctx, QWidget* parent)
    : OnlinePage(parent), _host(host), _ctx(ctx) {
    auto* column = new QVBoxLayout(this);
    auto* title = make_label(QString::fromUtf8(_ctx.state.admin_watch ? WATCHING : STARTED), "title", this, true);
    title->setAlignment(Qt::AlignCenter);
    _message = make_label(QString::fromUtf8(DETAIL), "subtitle", this, true);
    _message->setAlignment(Qt::AlignCenter);
    _back = make_button(QString::fromUtf8(screen_texts::BACK_TO_LOBBY), this);
    // With one share of the free height above and two below, the block stands higher than the
    // middle.
    column->addStretch(1);
    column->addWidget(title);
    column->addWidget(_message);
    column->addSpacing(40);
    column->addWidget(_back);
    column->addStretch(2);
    connect(_back, &QPushButton::clicked, this, [this] {
        // Leaving a game keeps its ids, so a reconnect still finds the room; only a
        // watch ends here.
        _ctx.state.admin_watch = false;
        _host.go(ScreenId::TableList);
    });
    // Must come after the layout has been created, since the call does nothing without one.
    apply_unit();
}

void GamePlaceholder::apply_unit() {
    if (!layout()) return;
    const int m = px(80);
    layout()->setContentsMargins(m, m, m, m);
    layout()->setSpacing(px(24));
}

} // namespace vorta
