#pragma once
// Small conversions that every part of the painter uses.

#include "client/common/utf8.h"
#include "client/draw/kit.h"
#include "client/offline/offline_game.h"

#include <QColor>
#include <QString>

namespace vorta::paint_util {

// The texts are written once, as UTF-8, in paint_texts.h.
using vorta::u8;

// The colour that marks a seat wherever it is shown.
inline QColor seat_color(int seat) {
    const auto c = OfflineGame::owner_color(seat);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// A card record's picture in the offline table's look: face up or down; a null record is a
// blank face.
inline void mini_card(QPainter& p, const QRectF& r, const CardData* card, bool face_up = true) {
    kit::card(p, r, card_face(card), {face_up, kit::JokerLook::Star});
}

} // namespace vorta::paint_util
