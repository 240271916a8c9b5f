/*
 * Polls the server for a watched game and paints the table with every hand the document carries.
 * WatchPoller gathers elapsed time in update, numbers each request and passes a successful reply's
 * game to the link's apply callback. The painting functions never touch the poller; they read the
 * engine document from the GameController. The text functions between them turn that document into
 * the header, meld and seat lines.
 */
#include "admin_watch.h"

#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "client/draw/palette.h"
#include "client/services/result_record.h"
#include "game_controller.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vorta::game {
namespace {

QString std_text(const std::string& s) {
    return QString::fromStdString(s);
}

// The card width as a share of the canvas width; the gap and the side margin below are in canvas
// units.
constexpr double CARD_SHARE = 0.058;
constexpr double CARD_GAP = 4;
constexpr double SIDE = 12;

QString card_text(const CardId& card) {
    // A joker is written without a suit sign.
    if (online_rules::_is_joker(card)) return std_text(online_rules::_rank_text(card));
    return std_text(online_rules::_rank_text(card)) + std_text(online_rules::_suit_sym(card));
}

} // namespace

// --- polling

WatchPoller::WatchPoller(WatchLink link)
    : _link(std::move(link)), _alive(std::make_shared<WatchPoller*>(this)) {}

// Replies still on their way hold only a weak pointer to _alive, so they find the poller gone and
// do nothing.
WatchPoller::~WatchPoller() {
    *_alive = nullptr;
}

void WatchPoller::update(double elapsed_seconds) {
    _acc += elapsed_seconds;
    if (_acc < POLL_SECONDS) return;
    // Set to zero rather than reduced by the interval, so a long pause leads to one poll and not a
    // burst of them.
    _acc = 0;
    poll();
}

void WatchPoller::poll() {
    // The has_game_id check is optional: without it polling goes on, and with it polling waits
    // until there is a game.
    if (!_link.fetch || (_link.has_game_id && !_link.has_game_id())) return;
    const quint64 number = ++_sent;
    _link.fetch([alive = std::weak_ptr<WatchPoller*>(_alive), number](const QJsonObject& result) {
        if (const auto self = alive.lock(); self && *self) (*self)->on_reply(number, result);
    });
}

void WatchPoller::on_reply(quint64 poll, const QJsonObject& result) {
    // Counts every reply, failed ones included, so it must come before the early returns.
    ++_replies;
    if (services::is_failure(result)) return;
    const QJsonValue game = result.value(QLatin1String("game"));
    if (!game.isObject()) return;
    // A later poll's document is on show already: this one is older.
    if (poll < _shown) return;
    // With polls 4 and 5 both out, an early reply to 5 sets this to 5 and the late reply to 4 is
    // dropped. Failed replies don't advance it.
    _shown = poll;
    if (_link.apply) _link.apply(game.toObject());
}

// --- texts

QString watch_header(const EngineDoc& e) {
    // The last card of the discard pile is its top; only its rank is shown.
    const QString top = e.discard.empty() ? u8(texts::WATCH_NO_DISCARD)
                                          : std_text(online_rules::_rank_text(e.discard.back()));
    return u8(texts::WATCH_LINE)
        .arg(e.current_set)
        .arg(e.set_count)
        .arg(e.current_turn_seat)
        .arg(e.deck_count)
        .arg(top);
}

QString watch_melds(const EngineDoc& e) {
    // An empty text tells the painter to leave out the whole line.
    if (e.melds.empty()) return {};
    QString s = u8(texts::WATCH_MELDS);
    for (const TableMeld& m : e.melds) {
        QStringList cards;
        for (const CardId& c : m.cards)
            cards << card_text(c);
        s += u8("[") + cards.join(u',') + u8("] ");
    }
    return s;
}

QString watch_seat_line(const EngineDoc& e, const PlayerDoc& player) {
    // A person's watch carries the counts alone, the administrator's the hands.
    return u8(texts::WATCH_SEAT)
        .arg(player.seat)
        .arg(player.seat == e.current_turn_seat ? u8(texts::WATCH_ON_TURN) : QString())
        .arg(std::max<qsizetype>(player.hand_count, player.hand.size()))
        .arg(player.opened ? u8(texts::WATCH_OPENED) : QString());
}

// A row of n cards needs n widths and n - 1 gaps, hence the one gap added to the free width. At
// width 1000 a card is 58 wide, and 980 / 62 gives 15 cards. The minimum of 1 keeps the divisions
// in paint_every_hand from dividing by zero.
int watch_cards_per_row(QSizeF canvas) {
    const double cw = CARD_SHARE * canvas.width();
    return std::max(1, int(std::floor((canvas.width() - 2 * SIDE + CARD_GAP) / (cw + CARD_GAP))));
}

// --- the view

void paint_admin_watch(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& rec) {
    paint_every_hand(p, canvas, c, rec,
                     u8(c.watching_in_public() ? texts::WATCH_TITLE_PUBLIC : texts::WATCH_TITLE),
                     true);
}

void paint_every_hand(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& rec,
                      const QString& title, bool with_quit) {
    const EngineDoc& e = c.doc().engine;
    const double w = canvas.width();
    draw::text(p, QRectF(0, 24, w, 50), title, 34, palette::GOLD, Qt::AlignCenter, true);
    draw::text(p, QRectF(SIDE + 8, 82, w - 2 * SIDE - 16, 36), watch_header(e), 20, palette::TEXT,
               Qt::AlignCenter);

    if (with_quit) {
        const QRectF quit(w - 20 - 170, 20, 170, 56);
        draw::button(p, quit, u8(captions::EXIT), true, 22, palette::RED_FACE);
        // The touch zone uses the same rectangle as the button drawn, so the two can't drift
        // apart.
        rec.add_zone(ZoneId::QUIT_ADMIN, quit);
    }

    // The running top edge, which each block moves down by its own height. With an indicator card
    // and melds it reaches 126 + 84 + 40 = 250, so the hands start at 258, or at a tenth of the
    // height if that is lower down.
    double y = 126;
    if (!e.gosterge.empty()) {
        draw::card(p, QRectF(w / 2 - 26, y, 52, 74), e.gosterge);
        y += 84;
    } else {
        draw::text(p, QRectF(0, y, w, 32), u8(texts::WATCH_NO_INDICATOR), 18, palette::TEXT_DIM,
                   Qt::AlignCenter);
        y += 40;
    }
    const QString melds = watch_melds(e);
    if (!melds.isEmpty()) {
        draw::text(p, QRectF(SIDE + 8, y, w - 2 * SIDE - 16, 32), melds, 16, palette::TEXT,
                   Qt::AlignLeft | Qt::AlignVCenter);
        y += 40;
    }

    // The hands from 10 % of the height down, or below the lines above when they reach further.
    y = std::max(y + 8, 0.10 * canvas.height());
    const double cw = CARD_SHARE * w, ch = cw * 1.42;
    const int per_row = watch_cards_per_row(canvas);
    for (const PlayerDoc& pl : e.players) {
        const bool turn = pl.seat == e.current_turn_seat;
        draw::text(p, QRectF(SIDE + 8, y, w - 2 * SIDE - 16, 34), watch_seat_line(e, pl), 20,
                   turn ? colors::VALID : palette::TEXT, Qt::AlignLeft | Qt::AlignVCenter, true);
        y += 40;
        for (size_t i = 0; i < pl.hand.size(); ++i) {
            const int col = int(i) % per_row, row = int(i) / per_row;
            draw::card(p, QRectF(SIDE + col * (cw + CARD_GAP), y + row * (ch + CARD_GAP), cw, ch),
                       pl.hand[i]);
        }
        // Rounds up: 21 cards at 15 per row take (21 + 14) / 15 = 2 rows. An empty hand takes
        // none, so the next seat line follows closely.
        const int rows = pl.hand.empty() ? 0 : (int(pl.hand.size()) + per_row - 1) / per_row;
        y += rows * (ch + CARD_GAP) + 18;
    }
}

} // namespace vorta::game
