#pragma once
// Short card notation for the rules tests: "5s", "10h", "Ad", "Kc", "jk" (s h d c = ♠ ♥ ♦ ♣),
// separated by spaces. Each token makes a new record, so "5s 5s" is both packs' five.

#include "rules/offline/card.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vorta::test {

inline Card parse_card(const QString& token) {
    const QString t = token.toLower();
    if (t == "jk") return make_joker();
    const QChar s = t.back();
    const QString r = t.left(t.size() - 1);
    const int suit = s == 's' ? 0 : s == 'h' ? 1 : s == 'd' ? 2 : s == 'c' ? 3 : 9;
    int rank = 0;
    if (r == "a")
        rank = 1;
    else if (r == "j")
        rank = 11;
    else if (r == "q")
        rank = 12;
    else if (r == "k")
        rank = 13;
    else
        rank = r.toInt();
    return make_card(suit, rank);
}

inline std::vector<Card> parse_cards(const QString& text) {
    std::vector<Card> out;
    for (const QString& token : text.split(' ', Qt::SkipEmptyParts))
        out.push_back(parse_card(token));
    return out;
}

inline QString text_of(const Card& card) {
    return card ? QString::fromStdString(card->text()) : QStringLiteral("null");
}

inline QString text_of(const std::vector<Card>& cards) {
    QStringList parts;
    for (const Card& c : cards)
        parts << text_of(c);
    return parts.join(' ');
}

inline QString text_of(const std::vector<std::vector<Card>>& groups) {
    QStringList parts;
    for (const auto& g : groups)
        parts << text_of(g);
    return parts.join(" | ");
}

// Picks records out of a list by position: "0 2" -> {cards[0], cards[2]}.
inline std::vector<Card> pick(const std::vector<Card>& cards, std::initializer_list<int> at) {
    std::vector<Card> out;
    for (int i : at)
        out.push_back(cards[static_cast<std::size_t>(i)]);
    return out;
}

} // namespace vorta::test
