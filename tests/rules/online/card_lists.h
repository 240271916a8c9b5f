#pragma once
// Writing card lists in tests: "H-5 H-6 J" gives three ids with distinct copy tags
// ("H-5#0", "H-6#1", "JOKER#2"); a token that already carries "#" is kept as written.

#include "online/meld_check.h"

#include <QString>
#include <QStringList>

namespace vorta::online::testing {

inline CardList cards(const QString& text) {
    CardList out;
    int i = 0;
    for (const auto& token : text.split(' ', Qt::SkipEmptyParts)) {
        QString id = token == "J" ? QStringLiteral("JOKER") : token;
        if (!id.contains('#')) id += QStringLiteral("#%1").arg(i);
        out.push_back(id.toStdString());
        ++i;
    }
    return out;
}

inline QString joined(const CardList& list) {
    QStringList parts;
    for (const auto& id : list)
        parts << QString::fromStdString(id);
    return parts.join(' ');
}

} // namespace vorta::online::testing
