// The end of a set, its scores and the final ranking.
#include "rules/core/scoring.h"

#include "offline_game.h"

#include <algorithm>

namespace vorta {

// Builds one result row per seat, adds each penalty to the running scores and opens the result
// view. When winner matches no seat, as after an empty deck, nobody gets the zero row and every
// seat is charged for its hand.
void OfflineGame::end_set(const QString& text, int winner) {
    set_over = true;
    timer_active = false;
    ai_timer.stop();
    zoom_card = nullptr;
    last_result.clear();
    // Seat 0 is the person and seat n reads opponents[n - 1]. A seat without a bot record is
    // scored with an empty, unopened hand.
    for (int seat = 0; seat < PLAYERS; ++seat) {
        bool opened = false, doubled = false;
        std::vector<Card> cards;
        if (seat == 0) {
            opened = has_opened;
            doubled = going_double;
            cards = hand_datas();
        } else if (seat - 1 < int(opponents.size())) {
            const BotRecord& bot = opponents[seat - 1];
            opened = bot.opened;
            doubled = bot.is_double;
            cards = bot.hand;
        }
        ResultRow row;
        row.player = seat;
        row.name = player_name(seat);
        if (seat == winner) {
            row.penalty = 0;
            row.detail = QStringLiteral("BİTTİ");
        } else {
            const auto face = [](const Card& c) { return card_face(c.get()); };
            row.penalty = rules_core::hand_penalty(cards, face, opened).total();
            row.detail = opened ? QStringLiteral("elde %1 kart").arg(cards.size())
                                : QStringLiteral("açmadı");
        }
        // The doubling acts on the finished hand penalty and skips the winner.
        if (doubled && seat != winner) {
            row.penalty *= rules_core::score_multiplier(true);
            row.detail += QStringLiteral("  (çifte x2)");
        }
        // The score grows before the total is copied: 40 with a penalty of 30 gives a row total of
        // 70. Checker::take_set_result tests this sum.
        scores[seat] += row.penalty;
        row.total = scores[seat];
        // The cards are moved only after the detail text has used their count.
        row.cards = std::move(cards);
        last_result.push_back(std::move(row));
    }
    Sfx::play(*this, "setend");
    show_result = true;
    message = text;
    recalc();
    if (logging()) {
        lg(QString());
        lg(QStringLiteral("===== SET SONU: ") + text + QStringLiteral(" ====="));
        for (const ResultRow& r : last_result) {
            lg(QStringLiteral("  %1: +%2 (toplam %3) — %4")
                   .arg(r.name)
                   .arg(r.penalty)
                   .arg(r.total)
                   .arg(r.detail));
            QString held = QStringLiteral("     elde: ");
            for (const Card& c : r.cards)
                held += card_text(c) + QLatin1Char(' ');
            lg(held);
        }
    }
}

std::vector<RankRow> OfflineGame::final_order() const {
    std::vector<RankRow> rows;
    for (int seat = 0; seat < PLAYERS; ++seat)
        rows.push_back(RankRow{seat, player_name(seat), scores[seat], 0});
    // Equal totals keep seat order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RankRow& a, const RankRow& b) { return a.total < b.total; });
    // Ranks are plain positions, so ties do not share one: totals 50, 20, 20, 90 put seats 1, 2,
    // 0, 3 at ranks 1 to 4.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].rank = int(i) + 1;
    return rows;
}

} // namespace vorta
