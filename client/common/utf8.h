#pragma once
// The client's texts are written as UTF-8 in their texts headers; this makes one a QString.

#include <QString>

namespace vorta {

inline QString u8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace vorta
