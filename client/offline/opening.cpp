// Going double, opening, continuing, laying off and the joker swap.
#include "offline_game.h"

#include <algorithm>

namespace vorta {

namespace {
// Called after a meld's cards change in lay_group, place_in_meld and do_joker_swap. Cards that
// meld_kind does not class as "run" keep the order in which they were put in.
void order_if_run(std::vector<Card>& cards) {
    if (Rules::meld_kind(cards) == "run") Rules::sort_run(cards);
}
} // namespace

// The barrier only ever rises here. With open_barrier at 120, a call with 110 or 120 returns
// without a log line, and 125 becomes the new barrier. Callers can therefore pass whatever the
// rules compute without comparing first.
void OfflineGame::raise_barrier(int to) {
    if (to <= open_barrier) return;
    open_barrier = to;
    lg(QStringLiteral(">>> KDV — yeni düz baraj: %1").arg(to));
}

// Outside doubles nothing is restricted. In doubles, the pers laid earlier this set (double_pers)
// and those now in the grid must pass the limit together, and no group may count as a bad per.
bool OfflineGame::double_devam_ok() const {
    if (!going_double) return true;
    const PairPerCount n = count_pairs_pers();
    return rules_core::double_pers_allowed(double_pers, n.pers) && !n.bad_per;
}

// Only the mode and the record of the drawn card are changed; the grid is not touched. recalc must
// come after going_double is set, because the analysis of the groups depends on that mode.
void OfflineGame::go_double() {
    going_double = true;
    Sfx::play(*this, "double");
    ak_card = nullptr;
    drew_from_ak = false;
    message = indicator_declared && !indicator_taken && !indicator_done
                  ? QStringLiteral("ÇİFTE GİDİYORSUN — artık göstergeyi alabilirsin")
                  : QStringLiteral("ÇİFTE GİDİYORSUN");
    recalc();
}

// Moves one valid group of the grid to the table.
void OfflineGame::lay_group(const GroupInfo& g, int& points) {
    TableMeld meld;
    meld.owner = 0;
    meld.is_double = going_double;
    // Both ends of the group are inclusive, and empty cells inside it are skipped. Each card is
    // copied into the meld before remove_view discards the view that holds it.
    for (int c = g.start; c <= g.end; ++c) {
        CardView* v = grid[g.row][c].get();
        if (!v) continue;
        meld.cards.push_back(v->data);
        remove_view(v);
    }
    order_if_run(meld.cards);
    melds.push_back(std::move(meld));
    points += g.points;
}

void OfflineGame::open_hand() {
    // The counts and a copy of the groups are taken before anything is laid, since they describe
    // the grid as it was and lay_group empties its cells. The recalc at the end then works out the
    // groups of what is left.
    const PairPerCount count = count_pairs_pers();
    const std::vector<GroupInfo> groups = group_info;
    int total = 0;
    for (const GroupInfo& g : groups)
        if (g.valid) lay_group(g, total);
    has_opened = true;
    Sfx::play(*this, "open");
    fresh_card = nullptr;
    clear_ak_if_gone();
    if (indicator_taken) {
        indicator_done = true;
        lg(QStringLiteral(">>> GÖSTERGE KULLANILDI — bu set için kapandı"));
    }
    if (going_double) {
        double_level = rules_core::double_level_after_double(double_level);
        // Assigned here, not added: this is the first opening in doubles, and continue_open adds
        // its own pers to this figure later.
        double_pers = count.pers;
        last_opener = QStringLiteral("SEN (çifte)");
        message = QStringLiteral("ÇİFTE AÇTIN — %1 çift + %2 per").arg(count.pairs).arg(count.pers);
        lg(QStringLiteral(">>> ÇİFTE AÇILDI (%1 çift + %2 per) — per hakkı: %3/1")
               .arg(count.pairs)
               .arg(count.pers)
               .arg(double_pers));
        raise_barrier(rules_core::barrier_after_double(open_barrier));
    } else {
        last_opener = QStringLiteral("SEN (%1)").arg(total);
        message = QStringLiteral("EL AÇTIN — %1 puan").arg(total);
        raise_barrier(rules_core::barrier_after_opening(open_barrier, total, escalating));
    }
    recalc();
    log_state(QStringLiteral("EL AÇILDI"));
}

void OfflineGame::continue_open() {
    const PairPerCount count = count_pairs_pers();
    // Checked before any group is laid, so a refusal leaves the grid, the melds and double_pers as
    // they were.
    if (going_double && !rules_core::double_pers_allowed(double_pers, count.pers)) {
        message = QStringLiteral("Çiftede tek per açabilirsin");
        lg(QStringLiteral(">>> DEVAM ENGELLENDİ: çiftede per hakkı dolu"));
        recalc();
        return;
    }
    const std::vector<GroupInfo> groups = group_info;
    int total = 0, laid = 0;
    for (const GroupInfo& g : groups)
        if (g.valid) {
            lay_group(g, total);
            ++laid;
        }
    Sfx::play(*this, "open");
    fresh_card = nullptr;
    clear_ak_if_gone();
    if (going_double) {
        // With 0 pers laid at the opening and 1 now, double_pers becomes 1 and the log shows 1/1.
        // Unlike open_hand, continuing leaves the barrier and last_opener alone.
        double_pers += count.pers;
        message = QStringLiteral("DEVAM AÇTIN — %1 çift + %2 per").arg(count.pairs).arg(count.pers);
        lg(QStringLiteral(">>> ÇİFTE per hakkı: %1/1").arg(double_pers));
    } else {
        message = QStringLiteral("DEVAM AÇTIN — %1 puan").arg(total);
    }
    recalc();
    log_state(QStringLiteral("DEVAM AÇILDI (%1 grup, %2 puan)").arg(laid).arg(total));
}

// "bas" puts the card in front and any other value puts it at the end. If the result is a run,
// sort_run then settles the order.
void OfflineGame::place_in_meld(TableMeld& meld, const Card& card, const std::string& pos) {
    if (pos == "bas")
        meld.cards.insert(meld.cards.begin(), card);
    else
        meld.cards.push_back(card);
    order_if_run(meld.cards);
}

// A single fitting place is used at once. With several, they are stored in meld_options for the
// picker and the card stays in the hand until do_meld is called.
void OfflineGame::meld_card() {
    if (!may_process() || !selected) return;
    const std::vector<LayOffOption> options = can_meld(selected->data);
    if (options.empty()) return;
    if (options.size() == 1) {
        do_meld(options.front());
        return;
    }
    meld_options.clear();
    for (const LayOffOption& o : options) {
        MeldChoice choice;
        choice.meld = o.meld;
        choice.pos = o.pos;
        meld_options.push_back(std::move(choice));
    }
    show_meld_pick = true;
    recalc();
}

void OfflineGame::do_meld(const LayOffOption& option) {
    if (!selected) return;
    if (option.meld < 0 || option.meld >= int(melds.size())) return;
    // This copy outlives the view, which remove_view discards below, and is still needed for the
    // log line.
    const Card c = selected->data;
    place_in_meld(melds[option.meld], c, option.pos);
    // The drawn card is matched by is_same, so laying off an identical card also clears it, while
    // fresh_card is compared with ==.
    if (ak_card && Rules::is_same(c, ak_card)) {
        ak_card = nullptr;
        drew_from_ak = false;
    }
    if (fresh_card == c) fresh_card = nullptr;
    remove_view(selected);
    selected = nullptr;
    show_meld_pick = false;
    meld_options.clear();
    Sfx::play(*this, "meld");
    message = QStringLiteral("Kağıt işlendi");
    recalc();
    if (logging())
        log_state(QStringLiteral("KAĞIT İŞLENDİ: %1 → P%2 %3")
                      .arg(card_text(c))
                      .arg(option.meld)
                      .arg(QString::fromStdString(option.pos)));
}

bool OfflineGame::swap_possible(int index) const {
    if (!may_process() || !has_drawn || index < 0 || index >= int(melds.size())) return false;
    return Rules::joker_swap(melds[index].cards, hand_datas()).ok;
}

void OfflineGame::try_joker_swap(int index) {
    if (!my_turn() || !has_drawn || !may_process()) return;
    if (index < 0 || index >= int(melds.size())) return;
    const SwapOffer offer = Rules::joker_swap(melds[index].cards, hand_datas());
    if (!offer.ok || offer.give.empty()) return;
    // At least one card must remain after the swap: a hand of 2 giving 2 for 1 joker ends with 1
    // and passes, while a result of 0 is refused.
    if (hand_count() - int(offer.give.size()) + int(offer.jokers.size()) < 1) return;
    // Only the offer is stored here and the player is asked; no card moves until do_joker_swap
    // reads it.
    pending_swap.meld = index;
    pending_swap.give = offer.give;
    pending_swap.jokers = offer.jokers;
    QStringList give;
    for (const Card& c : offer.give)
        give << card_text(c);
    ask(QStringLiteral("joker"), QStringLiteral("JOKERİ AL"),
        QStringLiteral("Vereceğin: ") + give.join(QLatin1Char(' ')),
        QStringLiteral("%1 joker eline geçecek. Geri alınamaz.").arg(offer.jokers.size()));
}

void OfflineGame::do_joker_swap() {
    if (pending_swap.empty()) return;
    // Copied and cleared first, so that every early return below leaves no swap pending and a
    // second call does nothing.
    const PendingSwap swap = pending_swap;
    pending_swap = PendingSwap{};
    if (swap.meld >= int(melds.size())) return;
    TableMeld& meld = melds[swap.meld];
    // The hand must still hold every card to give, and the meld every joker; otherwise the
    // swap would create or lose cards.
    std::vector<CardView*> givers;
    auto chosen = [&givers](CardView* v) {
        return std::find(givers.begin(), givers.end(), v) != givers.end();
    };
    const std::vector<CardView*> views = hand_views();
    // Each card to give is looked for by == first, and by is_same only if that fails. Views
    // already picked are skipped, so two identical cards to give need two separate views.
    for (const Card& g : swap.give) {
        CardView* found = nullptr;
        for (CardView* v : views)
            if (v->data == g && !chosen(v)) {
                found = v;
                break;
            }
        if (!found)
            for (CardView* v : views)
                if (!chosen(v) && Rules::is_same(v->data, g)) {
                    found = v;
                    break;
                }
        if (!found) return;
        givers.push_back(found);
    }
    // The last check before the first change: a return up to this point leaves both the meld and
    // the hand untouched.
    for (const Card& j : swap.jokers)
        if (std::find(meld.cards.begin(), meld.cards.end(), j) == meld.cards.end()) return;

    for (const Card& j : swap.jokers)
        meld.cards.erase(std::find(meld.cards.begin(), meld.cards.end(), j));
    // The given cards leave the grid before the jokers are added, so that even a full hand has
    // cells for first_empty_slot to find.
    for (CardView* v : givers) {
        const Card c = v->data;
        meld.cards.push_back(c);
        remove_view(v);
    }
    order_if_run(meld.cards);
    for (const Card& j : swap.jokers) {
        const Slot s = first_empty_slot();
        if (!s.valid()) break; // cannot happen: as many cards left the grid as come in
        add_card(j, s);
    }
    Sfx::play(*this, "meld");
    message = QStringLiteral("Joker alındı");
    recalc();
    log_state(QStringLiteral("JOKER ALINDI (P%1)").arg(swap.meld));
}

} // namespace vorta
