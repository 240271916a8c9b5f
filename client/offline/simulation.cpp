#include "simulation.h"

#include "offline_game.h"

#include <algorithm>

namespace vorta {

std::vector<const CardData*> Simulation::cards_in_play(const OfflineGame& m) {
    std::vector<const CardData*> out;
    out.reserve(112);
    for (const Card& c : m.deck)
        out.push_back(c.get());
    for (const Card& c : m.discard)
        out.push_back(c.get());
    if (m.indicator) out.push_back(m.indicator.get());
    for (const auto& row : m.grid)
        for (const auto& cell : row)
            if (cell) out.push_back(cell->data.get());
    for (const BotRecord& b : m.opponents)
        for (const Card& c : b.hand)
            out.push_back(c.get());
    for (const TableMeld& t : m.melds)
        for (const Card& c : t.cards)
            out.push_back(c.get());
    return out;
}

QString Simulation::check_places(const OfflineGame& m,
                                 const std::vector<const CardData*>& universe) {
    std::vector<const CardData*> now = cards_in_play(m);
    const size_t expected = 106 + m.extra_cards.size();
    if (now.size() != expected)
        return QStringLiteral("%1 kart var, %2 olmalı").arg(now.size()).arg(expected);
    std::sort(now.begin(), now.end());
    if (std::adjacent_find(now.begin(), now.end()) != now.end())
        return QStringLiteral("bir kart iki yerde");
    if (!universe.empty() && now != universe) return QStringLiteral("setin kartları değişti");
    return QString();
}

QString Simulation::check_melds(const OfflineGame& m) {
    for (size_t i = 0; i < m.melds.size(); ++i)
        if (!vorta::check_cards(m.melds[i].cards).valid) {
            QString cards;
            for (const Card& c : m.melds[i].cards)
                cards += card_text(c) + QLatin1Char(' ');
            return QStringLiteral("P%1 geçersiz: %2").arg(i).arg(cards);
        }
    return QString();
}

bool Simulation::step(OfflineGame& m) {
    if (m.show_final) return false;
    if (m.show_result) {
        m.new_set();
        return true;
    }
    if (m.set_over) return false;
    if (m.current == 0) {
        if (m.timer_active) {
            m.update(std::max(m.time_left, 0.0));
            return true;
        }
        // A forced throw that the throw rule refused leaves the turn to the person: throw the
        // first card that may be thrown, as a person would.
        if (m.has_drawn)
            for (CardView* v : m.hand_views())
                if (m.throwable(v->data)) {
                    m.selected = v;
                    m.throw_card();
                    return true;
                }
        return false;
    }
    if (m.ai_timer.active) {
        m.update(std::max(m.ai_timer.left, 0.0));
        return true;
    }
    return false;
}

SimResult Simulation::play_game(OfflineGame& m, bool check, long max_steps) {
    SimResult res;
    m.start_game();
    std::vector<const CardData*> universe;
    std::array<int, 4> last_scores = m.scores;
    auto take_universe = [&] {
        universe = cards_in_play(m);
        std::sort(universe.begin(), universe.end());
    };
    if (check) take_universe();
    int set_seen = m.current_set;
    while (res.steps < max_steps) {
        if (m.show_final) {
            res.finished = true;
            break;
        }
        if (!step(m)) {
            res.faults.push_back(QStringLiteral("oyun takıldı (set %1)").arg(m.current_set));
            break;
        }
        ++res.steps;
        if (!check) continue;
        if (m.current_set != set_seen && !m.show_final) {
            set_seen = m.current_set;
            take_universe();
        }
        QString fault = check_places(m, universe);
        if (fault.isEmpty()) fault = check_melds(m);
        for (int s = 0; s < 4; ++s)
            if (m.scores[s] < last_scores[s]) fault = QStringLiteral("puan düştü");
        last_scores = m.scores;
        if (!fault.isEmpty()) {
            res.faults.push_back(
                QStringLiteral("set %1, adım %2: %3").arg(m.current_set).arg(res.steps).arg(fault));
            break;
        }
    }
    res.sets = m.current_set;
    return res;
}

} // namespace vorta
