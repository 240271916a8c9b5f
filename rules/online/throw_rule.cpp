#include "online/throw_rule.h"

#include <algorithm>

namespace vorta::online {

bool holds_both_copies(std::string_view card, Cards hand) {
    if (!parse_card(card).is_real()) return false;
    const auto face = face_of(card);
    const auto copies = std::count_if(hand.begin(), hand.end(), [&](const CardId& id) {
        return parse_card(id).is_real() && face_of(id) == face;
    });
    return copies >= 2;
}

bool _holds_both(std::string_view card, Cards hand) {
    return holds_both_copies(card, hand);
}

bool may_throw(std::string_view card, Cards hand, Melds melds) {
    if (melds.empty()) return true;
    if (!could_lay_off(card, melds)) return true;
    if (holds_both_copies(card, hand)) return true;
    if (hand.size() == 1) return true;
    const bool another_stays = std::any_of(hand.begin(), hand.end(), [&](const CardId& id) {
        return id != card && !could_lay_off(id, melds);
    });
    return !another_stays;
}

bool _throwable_ok(std::string_view card, Cards hand, Melds melds) {
    return may_throw(card, hand, melds);
}

} // namespace vorta::online
