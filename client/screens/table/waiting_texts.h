#pragma once
// Every text of the waiting room, each written once.

namespace vorta::waiting_texts {

inline constexpr char RULES_LINE[] = "%1 set · baraj %2 · %3 sn%4";
inline constexpr char KDV_MARK[] = " · KDV";
inline constexpr char SEAT_EMPTY[] = "Koltuk %1 — Boş";
inline constexpr char SEAT_TAKEN[] = "Koltuk %1 — %2";
inline constexpr char BOT_MARK[] = " 🤖";
inline constexpr char ME[] = "Sen";
inline constexpr char PLAYER[] = "Oyuncu";
inline constexpr char ADD_BOT[] = "BOT AI Yap";
inline constexpr char REMOVE_BOT[] = "BOT AI'dan çıkar";
inline constexpr char SEATED[] = "✓ oturdu";
inline constexpr char START[] = "OYUNU BAŞLAT";
inline constexpr char LEAVE[] = "MASADAN AYRIL";
inline constexpr char READY[] = "HAZIRIM";
inline constexpr char FULL[] = "Masa dolu (%1/%2) — birazdan otomatik başlıyor...";
inline constexpr char BOTS_FILL[] =
    "Oyun dört koltukla oynanır: başlarken boş koltuklara bot oturur.";

// A private table: its code and the links that open the program at it.
inline constexpr char PRIVATE_CODE[] = "Özel masa · kod: %1";
inline constexpr char COPY_CODE[] = "KODU KOPYALA";
inline constexpr char CODE_COPIED[] = "Kod kopyalandı";
inline constexpr char LINK_DESKTOP[] = "Masaüstü: %1";
inline constexpr char LINK_BROWSER[] = "Tarayıcı: %1";

inline constexpr char REFRESH_FAILED[] = "Yenile: ";
inline constexpr char BOT_FAILED[] = "AI: ";
inline constexpr char READY_FAILED[] = "Hazır: ";
inline constexpr char START_FAILED[] = "Başlatma: ";

inline constexpr char CONFIRM_TITLE[] = "Hazırken ayrılıyorsun";
inline constexpr char CONFIRM_TEXT[] =
    "Masayı bozduğun için 100 puan kaybedersin.\nYine de ayrılmak istiyor musun?";
inline constexpr char CONFIRM_LEAVE[] = "AYRIL (\u2212100)";

// Inviting a friend to the table: the button opens the list of friends, a name invites.
inline constexpr char INVITE[] = "DAVET ET";
inline constexpr char INVITED[] = "%1 davet edildi";
inline constexpr char NO_FRIENDS[] = "Davet edecek arkadaşın yok";
inline constexpr char INVITE_FAILED[] = "Davet: ";

} // namespace vorta::waiting_texts
