#pragma once
// What the rules read of a card: whether it is a joker, its suit and its rank order. Both games
// reduce their own card records (the offline table's shared records, the online card ids) to
// this face before asking any rule; the order and the points of a rank are written here once.

#include <array>
#include <cstdint>
#include <string_view>

namespace vorta::rules_core {

inline constexpr int SUIT_COUNT = 4; // 0 spades, 1 hearts, 2 diamonds, 3 clubs
inline constexpr int ORDER_COUNT = 13;
// Rank order of the ace, the highest: the ace is only high, and no run goes past it.
inline constexpr int ACE_ORDER = 12;

// Rank order of a rank (1 ace, 2..10, 11 jack, 12 queen, 13 king): 2 -> 0 ... K -> 11, A -> 12.
constexpr int rank_order(int rank) {
    return rank == 1 ? ACE_ORDER : rank - 2;
}
// The rank at a rank order: the inverse of rank_order.
constexpr int rank_at_order(int order) {
    return order == ACE_ORDER ? 1 : order + 2;
}
// Points of the card at a rank order: 11 for the ace, 10 for J Q K, else the rank; 0 for an
// order outside 0..12.
constexpr int order_points(int order) {
    if (order < 0 || order > ACE_ORDER) return 0;
    if (order == ACE_ORDER) return 11;
    return order >= 9 ? 10 : order + 2;
}
// Points of a real card of this rank (1..13); 0 for anything else.
constexpr int rank_points(int rank) {
    return rank >= 1 && rank <= 13 ? order_points(rank_order(rank)) : 0;
}

// A card reduced to what the rules read. `suit` (0..3) and `ord` (the rank order) are -1 for
// jokers and for what is no card at all.
struct CardFace {
    enum class Kind : std::uint8_t { invalid, real, joker };
    Kind kind = Kind::invalid;
    std::int8_t suit = -1;
    std::int8_t ord = -1;

    constexpr bool is_joker() const { return kind == Kind::joker; }
    constexpr bool is_real() const { return kind == Kind::real; }
    constexpr bool is_invalid() const { return kind == Kind::invalid; }
    friend bool operator==(const CardFace&, const CardFace&) = default;

    static constexpr CardFace joker() { return {Kind::joker, -1, -1}; }
    // The real card of this suit and rank order; what is out of range is no card.
    static constexpr CardFace real(int suit, int ord) {
        if (suit < 0 || suit >= SUIT_COUNT || ord < 0 || ord > ACE_ORDER) return {};
        return {Kind::real, static_cast<std::int8_t>(suit), static_cast<std::int8_t>(ord)};
    }
};

// How a face is written: the rank text by rank order ("2" ... "10", "J", "Q", "K", "A"), the
// suit's symbol by suit, and the rank text that stands for a joker ("JKR").
inline constexpr std::array<std::string_view, ORDER_COUNT> ORDER_TEXTS = {
    "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
inline constexpr std::array<std::string_view, SUIT_COUNT> SUIT_SYMBOLS = {"♠", "♥", "♦", "♣"};
inline constexpr std::string_view JOKER_RANK_TEXT = "JKR";
// Hearts and diamonds.
constexpr bool is_red_suit(int suit) {
    return suit == 1 || suit == 2;
}

} // namespace vorta::rules_core
