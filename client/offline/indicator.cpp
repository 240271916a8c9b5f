// The indicator card: declaring it, taking it in exchange for a hand card, giving it back.
#include "offline_game.h"

namespace vorta {

bool OfflineGame::can_take_indicator() const {
    if (indicator_done || indicator_taken || !indicator_declared || has_opened) return false;
    return going_double;
}

void OfflineGame::declare_indicator() {
    if (indicator_done || !has_indicator || indicator_declared || indicator_expired) return;
    indicator_declared = true;
    message = QStringLiteral("GÖSTERGE BEYAN EDİLDİ — almak için ÇİFTE GİT");
    recalc();
    log_state(QStringLiteral("GÖSTERGE BEYAN EDİLDİ"));
}

void OfflineGame::take_indicator() {
    if (!can_take_indicator() || !selected || !indicator) return;
    indicator_orig = indicator;
    indicator_given = selected->data;
    selected->setup(indicator_orig);
    indicator = indicator_given;
    indicator_taken = true;
    if (ak_card && Rules::is_same(indicator_given, ak_card)) {
        ak_card = nullptr;
        drew_from_ak = false;
    }
    if (fresh_card == indicator_given) fresh_card = nullptr;
    selected = nullptr;
    message = QStringLiteral("GÖSTERGE ALINDI — %1 verildi. Şimdi ÇİFTE AÇ")
                  .arg(card_text(indicator_given));
    recalc();
    log_state(QStringLiteral("GÖSTERGE ALINDI (verilen: %1)").arg(card_text(indicator_given)));
}

void OfflineGame::undo_indicator() {
    if (!indicator_taken || has_opened) return;
    CardView* v = find_in_hand(indicator_orig);
    if (!v) {
        lg(QStringLiteral("!!! HATA: gösterge kartı elde bulunamadı, geri alınamıyor"));
        return;
    }
    // The card that leaves the grid is the one in that slot: when the person's own twin comes
    // first in reading order it is the twin that goes back under the given card's place, so
    // that no record ends up both in the hand and turned up.
    const Card back = v->data;
    v->setup(indicator_given);
    indicator = back;
    indicator_taken = false;
    indicator_orig = indicator_given = nullptr;
    selected = nullptr;
    message = QStringLiteral("Gösterge geri verildi");
    recalc();
    log_state(QStringLiteral("GÖSTERGE GERİ VERİLDİ"));
}

} // namespace vorta
