/*
 * Holds nothing but UTF-8 string constants, and no code here fills or picks one. They are inline
 * and constexpr, so several source files can include them and still share one definition of each
 * name. A text with %1 or %2 is a pattern: the values have to be put in before it is shown, in the
 * order the numbers give, while a text without them can be shown as it stands.
 */
#pragma once
// Every refusal of a move that a player can read, each written once. The game server's engine
// refuses with these words and the game screen refuses with the same ones before it sends, so
// a player never sees two wordings of one rule. Formats use %1, %2, ... as UTF-8.

namespace vorta::online_rules::texts {

inline constexpr const char* UNKNOWN_MOVE = "Bilinmeyen hamle: %1";
inline constexpr const char* BAD_SEAT = "Bu oyunda böyle bir koltuk yok";
inline constexpr const char* NOT_YOUR_TURN = "Sıran değil";
inline constexpr const char* ALREADY_DREW = "Bu turda zaten kart çektin";
inline constexpr const char* DECK_EMPTY = "Deste bitti";
inline constexpr const char* DISCARD_EMPTY = "Yerde kart yok";
// Tells of a card lying there that is closed to taking because of how it was thrown, unlike
// DISCARD_EMPTY, where no card lies there at all.
inline constexpr const char* DISCARD_LOCKED = "Bu kart işler olarak atıldı — yerden alınamaz";
inline constexpr const char* DISCARD_BY_DOUBLE =
    "Çifte gidenin attığını sadece çifte giden alabilir";
// Neighbouring literals are joined with nothing between them, so the space that ends the first
// piece must stay or two words run together. The same holds for the other texts split over lines.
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
// Names both ways out: use the card taken, or give it back and draw. NO_AK_CARD is the answer when
// there is no such card to give back.
inline constexpr const char* AK_PENDING =
    "Yerden aldığın kartı kullanmalısın — ya da VAZGEÇ (iade+çek)";
inline constexpr const char* GOSTERGE_HELD = "Göstergeyi aldın — önce çifte aç ya da GÖST GERİAL";
// The refusal for a card that may_throw() in throw_rule.h turns down; it tells the player to throw
// a card that fits nowhere first.
inline constexpr const char* ISLER_NO_THROW =
    "İşler kartı atamazsın — önce işlenemeyen bir kart at";
inline constexpr const char* OPEN_FIRST = "Önce açmalısın";
// The limit is one lay-off a turn, and taking a joker does not count towards it.
inline constexpr const char* DOUBLE_ONE_ISLE =
    "Çifte gidensin: bu turda 1 kez işledin (tur başına 1). Joker alma serbest.";
// Two is the least because one card is laid off and one must remain to be thrown.
inline constexpr const char* KEEP_ONE_CARD =
    "İşlemek için elde en az 2 kart olmalı (atacak kart kalmalı)";
inline constexpr const char* FITS_NOWHERE = "Bu taş masadaki hiçbir pere işlenmiyor";
inline constexpr const char* NO_SUCH_MELD = "Masada böyle bir per yok";
inline constexpr const char* NOT_THIS_MELD = "Bu taş o pere işlenmiyor";
// The quoted words are the ones meld_check.h uses for the low end and the high end of a run.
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
// %1 is the number of pairs needed and %2 the number held, so 4 and 3 say that at least 4 are
// needed and 3 are there. Swapping them would turn the sense around.
inline constexpr const char* DOUBLE_FEW_PAIRS =
    "çifte açış: en az %1 çift gerekli — sende %2 çift var";
inline constexpr const char* DOUBLE_MANY_PERS =
    "çifte açışta tek per olmalı — sende %1 per var, fazla peri ayır (araya boşluk bırak), "
    "sadece 1 per kalsın";
// %1 counts the pairs and %2 the other groups. The accepted mixes are written into the text
// itself, so a change to them has to be made here too.
inline constexpr const char* DOUBLE_BAD_MIX =
    "çifte açış: %1 çift + %2 per uygun değil (4çift+1per / 5çift+3lüper / 6çift+1per / 7çift "
    "kombinasyonları)";
// %1 is the total reached and %2 the barrier it fell short of: 40 and 50 give "toplam 40, baraj 50
// altında".
inline constexpr const char* BELOW_BARRIER = "toplam %1, baraj %2 altında";
inline constexpr const char* DOUBLE_NEEDS_CIFTGIT = "Çifte açmak için önce ÇİFTE GİT";
inline constexpr const char* DOUBLE_ONE_PER = "Çiftede tek per açabilirsin";
inline constexpr const char* ALREADY_DOUBLE = "Zaten çifte gidiyorsun";
inline constexpr const char* NO_DOUBLE_AFTER_OPEN = "Açtıktan sonra çifte gidilmez";
inline constexpr const char* NO_GOSTERGE = "Bu sette gösterge yok";
inline constexpr const char* GOSTERGE_DECLARED = "Gösterge zaten beyan edildi";
inline constexpr const char* GOSTERGE_CLOSED = "Gösterge bu set için kapandı";
// Two conditions in one text: the player's first turn, and no card drawn yet in it.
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

} // namespace vorta::online_rules::texts
