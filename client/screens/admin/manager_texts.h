/*
 * Holds the table manager's wording as UTF-8 character arrays, which the screen and its row
 * functions turn into QString. Numbered placeholders are filled by QString::arg, so their count
 * and numbers must agree with the calls that use them. Being inline constexpr, the arrays can be
 * included from several sources without clashing.
 */
#pragma once
// Every text of the administrator's table manager, each written once.

namespace vorta::manager_texts {

inline constexpr char LOADING[] = "ADMIN · yükleniyor...";
inline constexpr char CLOSED_HIDDEN[] = "KAPALILAR: GİZLİ";
inline constexpr char CLOSED_SHOWN[] = "KAPALILAR: AÇIK";
inline constexpr char LOBBY[] = "LOBİ";
inline constexpr char FAILED[] = "ADMIN · HATA: %1";
inline constexpr char NOT_ALLOWED[] = "ADMIN · yetkin yok (admin hesabıyla giriş yap)";
// Fills %2 of COUNT and brings its own separator, so COUNT still reads well when this part is left
// out: "ADMIN · 3 masa · açık 2 / limit 10" or just "ADMIN · 3 masa".
inline constexpr char LIMIT[] = " · açık %1 / limit %2";
inline constexpr char COUNT[] = "ADMIN · %1 masa%2";
inline constexpr char NO_TABLES[] = "Masa yok.";
inline constexpr char DELETING[] = "ADMIN · siliniyor...";
inline constexpr char DELETE_FAILED[] = "ADMIN · silinemedi: %1";

inline constexpr char WAITING[] = "o AÇIK (bekliyor)";
inline constexpr char READY[] = "o AÇIK (hazır)";
inline constexpr char PLAYING[] = "* OYUNDA";
inline constexpr char FINISHED[] = "KAPALI (bitti)";
inline constexpr char CANCELLED[] = "KAPALI (iptal)";
inline constexpr char OTHER[] = "• %1";

inline constexpr char ROW_TITLE[] = "%1  %2   (kuran: %3)";
inline constexpr char ROW_RULES[] = "%1 kişilik · %2 set · baraj %3 · %4 sn · %5 · giriş %6 cip";
inline constexpr char KDV[] = "KDV";
inline constexpr char PLAIN[] = "düz";
inline constexpr char ROW_SEATS[] = "Koltuklar (%1/%2): %3";
inline constexpr char NO_SEATS[] = "boş";
inline constexpr char BOT_SEAT[] = "BOT %1";
// Takes the name's place in BOT_SEAT, giving "BOT bot".
inline constexpr char BOT_UNNAMED[] = "bot";
// Appended directly to a user name, hence the leading space.
inline constexpr char READY_MARK[] = " (hazir)";
inline constexpr char ROW_META[] = "id %1 · kuruldu %2";
inline constexpr char DELETE_TABLE[] = "MASAYI SİL";

inline constexpr char CONFIRM_CREATOR[] = "kuran: %1";
inline constexpr char CONFIRM_STATUS[] = "durum: %1";
inline constexpr char CONFIRM_WARNING[] =
    "Masa ve TÜM oyunları kalıcı olarak silinecek.\nGeri alınamaz.";
inline constexpr char CONFIRM_YES[] = "EVET, SİL";

} // namespace vorta::manager_texts
