#pragma once
// The administrator's watch: a plain view of every hand and the table, renewed by polling
// the administrator's game endpoint every 2.0 s. Polls overlap on a slow server; a reply is
// applied only when no reply to a later poll has been applied already, so an old document
// that arrives late never sets the view back in time.

#include "game_doc.h"
#include "paint_record.h"

#include <QJsonObject>
#include <QSizeF>
#include <functional>

class QPainter;

namespace vorta::game {

class GameController;

struct WatchLink {
    using Done = std::function<void(const QJsonObject& result)>;
    std::function<bool()> has_game_id;
    // GET the game of the watch; `done` gets the result record.
    std::function<void(Done done)> fetch;
    // Takes a reply's game document as the one shown and redraws.
    std::function<void(const QJsonObject& game)> apply;
};

class WatchPoller {
public:
    static constexpr double POLL_SECONDS = 2.0;

    explicit WatchPoller(WatchLink link);
    ~WatchPoller();

    // Gathers the elapsed time and polls once 2.0 s have gathered (only call while watching).
    void update(double elapsed_seconds);
    // One poll now, without waiting for those still out.
    void poll();

    int polls_sent() const { return int(_sent); }
    // The number of the poll whose document is shown (polls count from 1; 0: none yet).
    quint64 shown_poll() const { return _shown; }
    // Replies that came back, applied or not.
    int replies() const { return _replies; }

private:
    void on_reply(quint64 poll, const QJsonObject& result);

    WatchLink _link;
    double _acc = 0;
    quint64 _sent = 0;
    quint64 _shown = 0;
    int _replies = 0;
    // Replies that come back after the poller is gone are dropped.
    std::shared_ptr<WatchPoller*> _alive;
};

// "Set %d/%d · Sıra: Koltuk %d · Deste %d · Yer %s".
QString watch_header(const EngineDoc& e);
// "Masa: [7♥,8♥,JKR] ..."; empty without table melds.
QString watch_melds(const EngineDoc& e);
// "Koltuk %d%s — %d kart%s".
QString watch_seat_line(const EngineDoc& e, const PlayerDoc& player);
// Cards of a hand to a row on this canvas (at least one).
int watch_cards_per_row(QSizeF canvas);

// The view; records `QUIT_ADMIN` only.
void paint_admin_watch(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& record);
// The same view of every hand under another title, with the way out (`QUIT_ADMIN`) or without.
void paint_every_hand(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& record,
                      const QString& title, bool with_quit);

} // namespace vorta::game
