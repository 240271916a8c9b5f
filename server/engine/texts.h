#pragma once
// Every refusal a player can read, each written once. Texts the game screen also
// shows for its own checks are the same words, so a player never sees two
// wordings of one rule.

namespace vorta::engine::texts {

inline constexpr const char* NOT_PLAYING = "Oyun şu an oynanmıyor";
inline constexpr const char* GAME_OVER = "Oyun bitti";
inline constexpr const char* UNKNOWN_MOVE = "Bilinmeyen hamle: %1";
inline constexpr const char* BAD_SEAT = "Bu oyunda böyle bir koltuk yok";
inline constexpr const char* NOT_YOUR_TURN = "Sıran değil";
inline constexpr const char* ALREADY_DREW = "Bu turda zaten kart çektin";
inline constexpr const char* DECK_EMPTY = "Deste bitti";
inline constexpr const char* DISCARD_EMPTY = "Yerde kart yok";
inline constexpr const char* DISCARD_LOCKED = "Bu kart işler olarak atıldı — yerden alınamaz";
inline constexpr const char* DISCARD_BY_DOUBLE =
    "Çifte gidenin attığını sadece çifte giden alabilir";
inline constexpr const char* NO_FREE_TAKE =
    "Yerden serbest alma sadece ilk turunda ya da çifte gidince olur — AKAL ile al, kartı "
    "kullanmalısın";
inline constexpr const char* NO_AK_CARD = "Geri verilecek yerden alınmış kart yok";
inline constexpr const char* DRAW_FIRST_THROW = "Önce kart çek, sonra at";
inline constexpr const char* DRAW_FIRST_ISLE = "Önce kart çek (ÇEK / YERDEN AL), sonra işle";
inline constexpr const char* DRAW_FIRST_OPEN = "Önce kart çek, sonra aç";
inline constexpr const char* DRAW_FIRST_JOKER = "Önce kart çek, sonra jokeri al";
inline constexpr const char* DRAW_FIRST_GOSTERGE = "Önce kart çek, sonra göstergeyi al";
inline constexpr const char* CARD_MISSING = "Hamlede kart belirtilmemiş";
inline constexpr const char* CARD_NOT_IN_HAND = "Bu kart elinde değil: %1";
inline constexpr const char* AK_PENDING =
    "Yerden aldığın kartı kullanmalısın — ya da VAZGEÇ (iade+çek)";
inline constexpr const char* GOSTERGE_HELD = "Göstergeyi aldın — önce çifte aç ya da GÖST GERİAL";
inline constexpr const char* ISLER_NO_THROW =
    "İşler kartı atamazsın — önce işlenemeyen bir kart at";
inline constexpr const char* OPEN_FIRST = "Önce açmalısın";
inline constexpr const char* DOUBLE_ONE_ISLE =
    "Çifte gidensin: bu turda 1 kez işledin (tur başına 1). Joker alma serbest.";
inline constexpr const char* KEEP_ONE_CARD =
    "İşlemek için elde en az 2 kart olmalı (atacak kart kalmalı)";
inline constexpr const char* FITS_NOWHERE = "Bu taş masadaki hiçbir pere işlenmiyor";
inline constexpr const char* NO_SUCH_MELD = "Masada böyle bir per yok";
inline constexpr const char* NOT_THIS_MELD = "Bu taş o pere işlenmiyor";
inline constexpr const char* BAD_POSITION = "İşleme yeri \"bas\" ya da \"son\" olmalı";
inline constexpr const char* MELD_NO_JOKER = "O perde joker yok";
inline constexpr const char* NOT_JOKERS_CARD = "Bu kart o perdeki jokerin yerini tutmuyor";
inline constexpr const char* ALREADY_OPENED = "Zaten açtın";
inline constexpr const char* NO_GROUPS = "geçerli per yok — perleri aralık bırakarak diz";
inline constexpr const char* KEEP_ONE_OPEN = "atacak en az 1 kart kalmalı";
inline constexpr const char* AK_NOT_IN_GROUPS = "yerden aldığın kart bir pere girmeli";
inline constexpr const char* CARD_TWICE = "aynı kart iki kez verilmiş: %1";
inline constexpr const char* BAD_GROUP = "geçersiz per: %1";
inline constexpr const char* PAIR_NEEDS_DOUBLE = "çift (eş) sadece çifte gidince açılır: %1";
inline constexpr const char* DOUBLE_FEW_PAIRS =
    "çifte açış: en az %1 çift gerekli — sende %2 çift var";
inline constexpr const char* DOUBLE_MANY_PERS =
    "çifte açışta tek per olmalı — sende %1 per var, fazla peri ayır (araya boşluk bırak), "
    "sadece 1 per kalsın";
inline constexpr const char* DOUBLE_BAD_MIX =
    "çifte açış: %1 çift + %2 per uygun değil (4çift+1per / 5çift+3lüper / 6çift+1per / 7çift "
    "kombinasyonları)";
inline constexpr const char* BELOW_BARRIER = "toplam %1, baraj %2 altında";
inline constexpr const char* DOUBLE_NEEDS_CIFTGIT = "Çifte açmak için önce ÇİFTE GİT";
inline constexpr const char* DOUBLE_ONE_PER = "Çiftede tek per açabilirsin";
inline constexpr const char* ALREADY_DOUBLE = "Zaten çifte gidiyorsun";
inline constexpr const char* NO_DOUBLE_AFTER_OPEN = "Açtıktan sonra çifte gidilmez";
inline constexpr const char* NO_GOSTERGE = "Bu sette gösterge yok";
inline constexpr const char* GOSTERGE_DECLARED = "Gösterge zaten beyan edildi";
inline constexpr const char* GOSTERGE_CLOSED = "Gösterge bu set için kapandı";
inline constexpr const char* GOSTERGE_FIRST_TURN =
    "Gösterge sadece ilk turunda, kart çekmeden beyan edilir";
inline constexpr const char* GOSTERGE_NO_TWIN = "Göstergenin eşi elinde değil";
inline constexpr const char* GOSTERGE_NOT_YOURS = "Göstergeyi sadece beyan eden alabilir";
inline constexpr const char* GOSTERGE_ALREADY_TAKEN = "Gösterge zaten alındı";
inline constexpr const char* GOSTERGE_AFTER_OPEN = "Açtıktan sonra gösterge alınmaz";
inline constexpr const char* GOSTERGE_NEEDS_DOUBLE = "Göstergeyi almak için önce ÇİFTE GİT";
inline constexpr const char* GOSTERGE_PICK_CARD = "Gösterge yerine vereceğin 1 kartı seç";
inline constexpr const char* GOSTERGE_NOT_TAKEN = "Alınmış gösterge yok";
inline constexpr const char* GOSTERGE_FINAL = "Açtıktan sonra gösterge geri verilmez";
inline constexpr const char* GOSTERGE_CARD_GONE = "Göstergenin kartı elinde değil";
inline constexpr const char* ALREADY_BOT = "Bu koltuk zaten botta";
// The name of the bot on a seat: %1 is the seat number counted from 1.
inline constexpr const char* BOT_NAME = "Bot %1";
inline constexpr const char* GAME_UNREADABLE = "Bu oyunun kaydı okunamadı, oyun sürdürülemiyor";
inline constexpr const char* BAD_PARAMS = "Hamlenin bilgisi okunamadı: %1";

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
