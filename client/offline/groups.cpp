// Hand groups: the analysis of the grid and the automatic arrangement.
#include "offline_game.h"

#include <algorithm>

namespace vorta {

// Refreshes group_info and hand_total from the grid, reusing rows whose cards are unchanged. Cells
// are compared by the address of the card record; going_double is checked too, because it decides
// whether two-card groups are valid.
void OfflineGame::analyze() {
    std::array<const CardData*, 36> cells{};
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c)
            cells[r * COLS + c] = grid[r][c] ? grid[r][c]->data.get() : nullptr;
    if (_analysis_valid && cells == _analyzed_cells && going_double == _analyzed_double) return;
    // A draw or a throw changes one row: the groups of the others are kept.
    const bool rows_kept = _analysis_valid && going_double == _analyzed_double;
    // rows_kept has to be worked out before these lines overwrite the values it compares.
    _analyzed_cells = cells;
    _analyzed_double = going_double;
    _analysis_valid = true;
    group_info.clear();
    hand_total = 0;
    for (int r = 0; r < ROWS; ++r) {
        AnalyzedRow& row = _analyzed_rows[std::size_t(r)];
        const auto first = cells.begin() + r * COLS;
        if (!rows_kept || !std::equal(first, first + COLS, row.cells.begin())) {
            std::copy(first, first + COLS, row.cells.begin());
            analyze_row(r, row);
        }
        group_info.insert(group_info.end(), row.groups.begin(), row.groups.end());
        hand_total += row.total;
    }
}

// Splits a row into runs of neighbouring cards, with empty cells as separators: cards in columns 0
// to 2 and 4 to 5 give two groups. Invalid runs are listed as well but add no points to the total.
void OfflineGame::analyze_row(int r, AnalyzedRow& row) const {
    row.groups.clear();
    row.total = 0;
    std::array<const CardData*, COLS> run{};
    std::size_t size = 0;
    int start = 0;
    // The extra step at c == COLS acts as an empty cell, closing a run that reaches the last
    // column.
    for (int c = 0; c <= COLS; ++c) {
        const CardView* v = c < COLS ? grid[r][c].get() : nullptr;
        if (v) {
            if (size == 0) start = c;
            run[size++] = v->data.get();
            continue;
        }
        if (size == 0) continue;
        const PerCheckResult res =
            PerCheck::check_cards(std::span<const CardData* const>(run.data(), size));
        GroupInfo g;
        g.row = r;
        g.start = start;
        g.end = c - 1;
        g.valid = res.valid && (size != 2 || going_double);
        g.type = res.type;
        g.points = res.points;
        if (g.valid) row.total += g.points;
        row.groups.push_back(std::move(g));
        size = 0;
    }
}

int OfflineGame::cards_in_valid_groups() const {
    int n = 0;
    for (const GroupInfo& g : group_info)
        if (g.valid) n += g.size();
    return n;
}

// Without an ak_card there is nothing to place, so the answer is true. Otherwise the card has to
// lie in a valid group of the last analysis.
bool OfflineGame::ak_card_in_per() const {
    if (!ak_card) return true;
    for (const GroupInfo& g : group_info) {
        if (!g.valid) continue;
        for (int c = g.start; c <= g.end; ++c)
            if (grid[g.row][c] && Rules::is_same(grid[g.row][c]->data, ak_card)) return true;
    }
    return false;
}

// Takes the views out of the grid, finds pers or pairs according to sort_mode, and places them
// again from the top left. The owning pointers move but the views stay at their addresses, so the
// raw pointers in views remain good.
void OfflineGame::auto_arrange() {
    fresh_card = nullptr;
    std::vector<CardView*> views = hand_views();
    // Lift every view out of the grid, keeping ownership while they are placed again.
    std::vector<std::unique_ptr<CardView>> owned;
    owned.reserve(views.size());
    for (auto& row : grid)
        for (auto& cell : row)
            if (cell) owned.push_back(std::move(cell));

    const std::vector<std::vector<CardView*>> groups =
        sort_mode == 0 ? Rules::find_pers(views) : Rules::find_pairs(views);

    std::vector<CardView*> sequence; // null marks a gap
    std::vector<CardView*> grouped;
    // A gap follows each group so that analyze_row does not join it to the next: groups of 3 and 4
    // take cells 0 to 2 and 4 to 7, and loose cards begin at cell 9.
    for (const auto& g : groups) {
        for (CardView* v : g) {
            sequence.push_back(v);
            grouped.push_back(v);
        }
        sequence.push_back(nullptr);
    }
    std::vector<CardView*> rest;
    for (CardView* v : views)
        if (std::find(grouped.begin(), grouped.end(), v) == grouped.end()) rest.push_back(v);
    // Loose cards go by suit, then by the order Rules::ord_of gives, with jokers last. Two jokers
    // compare as equal, which the sort requires, and ties keep their old reading order.
    std::stable_sort(rest.begin(), rest.end(), [](const CardView* a, const CardView* b) {
        const CardData& x = *a->data;
        const CardData& y = *b->data;
        if (x.is_joker() != y.is_joker()) return y.is_joker();
        if (x.is_joker()) return false;
        if (x.suit != y.suit) return x.suit < y.suit;
        return Rules::ord_of(x.rank) < Rules::ord_of(y.rank);
    });
    sequence.insert(sequence.end(), rest.begin(), rest.end());

    auto owner_of = [&owned](CardView* v) -> std::unique_ptr<CardView>& {
        for (auto& p : owned)
            if (p.get() == v) return p;
        return owned.front(); // not reached: every view came from the grid
    };
    int pos = 0;
    std::vector<CardView*> unplaced;
    for (CardView* v : sequence) {
        // Past the last cell, gaps are dropped and cards wait to fill the holes left by earlier
        // gaps.
        if (pos >= ROWS * COLS) {
            if (v) unplaced.push_back(v);
            continue;
        }
        const int r = pos / COLS, c = pos % COLS;
        ++pos;
        if (!v) continue;
        v->slot = Slot{r, c};
        grid[r][c] = std::move(owner_of(v));
    }
    // A hand too large for the pattern still keeps every card.
    for (CardView* v : unplaced) {
        const Slot s = first_empty_slot();
        if (!s.valid()) break;
        v->slot = s;
        grid[s.row][s.col] = std::move(owner_of(v));
    }
    selected = nullptr;
    message = sort_mode == 0 ? QStringLiteral("%1 per bulundu").arg(groups.size())
                             : QStringLiteral("%1 çift bulundu").arg(groups.size());
    // Flipped after the message has used it, so repeated calls alternate between pers and pairs.
    sort_mode = 1 - sort_mode;
    recalc();
    log_state(QStringLiteral("OTOMATİK DİZİLDİ"));
}

} // namespace vorta
