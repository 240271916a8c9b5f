#pragma once
// The engine's texts beyond the refusals of a move, which it shares with the game screen.

#include "rules/online/refusal_texts.h"

namespace vorta::engine::texts {

using namespace online_rules::texts;

inline constexpr const char* NOT_PLAYING = "Oyun şu an oynanmıyor";
inline constexpr const char* GAME_OVER = "Oyun bitti";

inline constexpr const char* ALREADY_BOT = "Bu koltuk zaten botta";
// The name of the bot on a seat: %1 is the seat number counted from 1.
inline constexpr const char* BOT_NAME = "Bot %1";
inline constexpr const char* GAME_UNREADABLE = "Bu oyunun kaydı okunamadı, oyun sürdürülemiyor";
inline constexpr const char* BAD_PARAMS = "Hamlenin bilgisi okunamadı: %1";

// Refusals of a contribution to a set's shuffle.
inline constexpr const char* CONTRIBUTION_FROM_BOT = "Botun koltuğu karıştırmaya katkı vermez";
inline constexpr const char* CONTRIBUTION_CLOSED = "Bu elin karıştırmasına artık katkı verilemez";
inline constexpr const char* CONTRIBUTION_UNREADABLE = "Karıştırma katkısı okunamadı";
inline constexpr const char* CONTRIBUTION_GIVEN = "Bu el için katkın zaten alındı";

// A table's choices out of range: %1 and %2 are the lowest and highest allowed.
inline constexpr const char* BAD_SET_COUNT = "Set sayısı %1 ile %2 arasında olmalı";
inline constexpr const char* BAD_BARAJ = "Baraj %1 ile %2 arasında olmalı";
inline constexpr const char* BAD_MOVE_SECS = "Hamle süresi %1 ile %2 saniye arasında olmalı";
inline constexpr const char* BAD_ENTRY_CHIPS = "Giriş ücreti %1 ile %2 çip arasında olmalı";
inline constexpr const char* BAD_MIN_WINS = "İstenen galibiyet sayısı %1 ile %2 arasında olmalı";
inline constexpr const char* BAD_MIN_GAMES = "İstenen oyun sayısı %1 ile %2 arasında olmalı";

// Situation words of a set's score breakdown.
inline constexpr const char* DURUM_WINNER = "bitirdi";
inline constexpr const char* DURUM_NOT_OPENED = "açmadı";
inline constexpr const char* DURUM_CARDS_LEFT = "elde %1 kart";
inline constexpr const char* DURUM_SURRENDERED = "çekildi";

} // namespace vorta::engine::texts

#include <initializer_list>
#include <string>

namespace vorta::engine::texts {

// Fills %1, %2, ... of a text with the given words.
inline std::string fill(const char* text, std::initializer_list<std::string> args) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
            const size_t i = static_cast<size_t>(p[1] - '1');
            if (i < args.size()) out += *(args.begin() + i);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace vorta::engine::texts
