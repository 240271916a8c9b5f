#pragma once
// Writing card lists in tests: "H-5 H-6 J" gives three ids with distinct copy tags
// ("H-5#0", "H-6#1", "JOKER#2"); a token that already carries "#" is kept as written. A tag
// prefix keeps the ids of different lists (a meld, a hand) apart.

#include "rules/online/lay_off.h"

#include <QString>
#include <QStringList>

namespace vorta::online_rules::testing {

inline CardList cards(const QString& text, const QString& tag_prefix = {}) {
    CardList out;
    int i = 0;
    for (const auto& token : text.split(' ', Qt::SkipEmptyParts)) {
        QString id = token == "J" ? QStringLiteral("JOKER") : token;
        if (!id.contains('#')) id += QStringLiteral("#%1%2").arg(tag_prefix).arg(i);
        out.push_back(id.toStdString());
        ++i;
    }
    return out;
}

// Melds written as "H-5 H-6 H-7 | S-9 H-9 D-9"; meld i gets the tag prefix "m<i>.".
inline std::vector<TableMeld> melds(const QString& text) {
    std::vector<TableMeld> out;
    int i = 0;
    for (const auto& part : text.split('|', Qt::SkipEmptyParts)) {
        out.push_back({i % 4, cards(part, QStringLiteral("m%1.").arg(i))});
        ++i;
    }
    return out;
}

// One card id: "H-5" becomes "H-5#h", "J" becomes "JOKER#h".
inline CardId card(const QString& text) {
    if (text.isEmpty()) return {};
    QString id = text == "J" ? QStringLiteral("JOKER") : text;
    if (!id.contains('#')) id += QStringLiteral("#h");
    return id.toStdString();
}

inline QString joined(const CardList& list) {
    QStringList parts;
    for (const auto& id : list)
        parts << QString::fromStdString(id);
    return parts.join(' ');
}

} // namespace vorta::online_rules::testing
