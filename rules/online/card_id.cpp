/*
 * Translates text card ids into suit indexes, rank orders and points, and builds face text from
 * indexes. The joker prefix is tested first on ids; other ids are cut at the first "#", so a copy
 * tag never changes a suit or rank. parse_card is the strict reading, which same_face, _card_ord2
 * and _suit_idx rely on. The text lookups such as _suit_sym and _is_red read one piece only, so
 * they may answer for a text that parse_card rejects.
 */
#include "rules/online/card_id.h"

#include <array>

namespace vorta::online_rules {

namespace {

// Must stay in the order of suit_index_of_letter, or face_text would write a face that parses back
// to another suit.
constexpr std::array<std::string_view, 4> SUIT_LETTERS = {"S", "H", "D", "C"};

int suit_index_of_letter(std::string_view letter) {
    if (letter.size() != 1) return -1;
    switch (letter[0]) {
    case 'S':
        return 0;
    case 'H':
        return 1;
    case 'D':
        return 2;
    case 'C':
        return 3;
    default:
        return -1;
    }
}

// The suit piece: everything before the first "-".
std::string_view suit_piece(std::string_view id) {
    // An id without "-" comes back whole, so "H10" gives the piece "H10", which is no suit letter.
    const auto face = id_face(id);
    return face.substr(0, face.find('-'));
}

// The rank piece: the second "-"-separated piece of the face (empty when there is none).
std::string_view rank_piece(std::string_view id) {
    const auto face = id_face(id);
    const auto first = face.find('-');
    if (first == std::string_view::npos) return {};
    const auto rest = face.substr(first + 1);
    return rest.substr(0, rest.find('-'));
}

} // namespace

// Without a "#", find gives npos and substr keeps the whole text. The result is a view into the
// caller's text and must not outlive it.
std::string_view id_face(std::string_view id) {
    return id.substr(0, id.find('#'));
}

ParsedCard parse_card(std::string_view id) {
    if (_is_joker(id)) return {ParsedCard::Kind::joker, -1, -1};
    const auto face = id_face(id);
    const auto dash = face.find('-');
    if (dash == std::string_view::npos) return {};
    const int suit = suit_index_of_letter(face.substr(0, dash));
    // A face is exactly "<suit>-<rank>": a third piece makes it no card at all.
    const auto rank = face.substr(dash + 1);
    const int ord = _ord_of(rank);
    if (suit < 0 || ord < 0) return {};
    return {ParsedCard::Kind::real, static_cast<std::int8_t>(suit), static_cast<std::int8_t>(ord)};
}

// Testing only the first id is enough: when the faces are equal, the second parses the same way.
// "H-10#1" and "H-10#2" match.
bool same_face(std::string_view a, std::string_view b) {
    return parse_card(a).is_real() && id_face(a) == id_face(b);
}

std::string face_text(int suit_idx, int ord) {
    if (suit_idx < 0 || suit_idx > 3 || ord < 0 || ord > ACE_ORD) return {};
    std::string face(SUIT_LETTERS[static_cast<std::size_t>(suit_idx)]);
    face += '-';
    face += rules_core::ORDER_TEXTS[static_cast<std::size_t>(ord)];
    return face;
}

bool _is_joker(std::string_view id) {
    return id.starts_with(JOKER_PREFIX);
}

std::string _rank_text(std::string_view id) {
    if (_is_joker(id)) return std::string(rules_core::JOKER_RANK_TEXT);
    return std::string(rank_piece(id));
}

std::string _suit_sym(std::string_view id) {
    if (_is_joker(id)) return {};
    const int suit = suit_index_of_letter(suit_piece(id));
    return suit < 0 ? std::string("?")
                    : std::string(rules_core::SUIT_SYMBOLS[static_cast<std::size_t>(suit)]);
}

// The rank is not looked at, so "H-99" counts as red although it is no card.
bool _is_red(std::string_view id) {
    if (_is_joker(id)) return false;
    const auto letter = suit_piece(id);
    return letter == "H" || letter == "D";
}

std::string _suit_of(std::string_view id) {
    if (_is_joker(id)) return {};
    return std::string(suit_piece(id));
}

CardIdParts _cinfo(std::string_view id) {
    CardIdParts info;
    if (_is_joker(id)) {
        info.joker = true;
        info.valid = true;
        return info;
    }
    // The pieces are filled in even for a malformed id. "H-7-x" gives suit "H", rank "7" and order
    // 5, yet `valid` is false because parse_card takes "7-x" as the rank.
    info.suit = suit_piece(id);
    info.rank = rank_piece(id);
    info.ord = _ord_of(info.rank);
    info.valid = parse_card(id).is_real();
    return info;
}

int _ord_of(std::string_view rank_text) {
    // The one rank text of two characters, so it is matched before the length test turns others
    // away.
    if (rank_text == "10") return 8;
    if (rank_text.size() != 1) return -1;
    const char c = rank_text[0];
    // The digits are consecutive characters, so "7" gives 5; "0" and "1" fall through to -1.
    if (c >= '2' && c <= '9') return c - '2';
    switch (c) {
    case 'J':
        return 9;
    case 'Q':
        return 10;
    case 'K':
        return 11;
    case 'A':
        return 12;
    default:
        return -1;
    }
}

// A joker and a malformed id both give -1, so this alone cannot tell them apart.
int _card_ord2(std::string_view id) {
    return parse_card(id).ord;
}

int _pts_unit(std::string_view rank_text) {
    return _pts_ord(_ord_of(rank_text));
}

int _pts_ord(int ord) {
    return rules_core::order_points(ord);
}

int _suit_idx(std::string_view id) {
    return parse_card(id).suit;
}

} // namespace vorta::online_rules
