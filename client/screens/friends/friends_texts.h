/*
 * Holds the wording of the friends screen as UTF-8 arrays, some with a %1 for the user's name.
 */
#pragma once
// Every text of the friends screen, each written once.

namespace vorta::friends_texts {

inline constexpr char OPEN[] = "ARKADAŞLAR"; // the lobby's button, and the screen's title
inline constexpr char BACK[] = "LOBİYE DÖN";
inline constexpr char NAME_HINT[] = "Kullanıcı adı";
inline constexpr char SEND[] = "İSTEK GÖNDER";
inline constexpr char SENT[] = "%1 kişisine istek gönderildi";
inline constexpr char NOW_FRIENDS[] = "%1 ile artık arkadaşsınız";
// A prefix without a placeholder: the reason is appended, so the trailing space matters.
inline constexpr char FAILED[] = "Olmadı: ";
// Also serves as a marker: reload compares the status line with this text to decide whether to
// clear it.
inline constexpr char LOADING[] = "Yükleniyor...";

inline constexpr char REQUESTS_IN[] = "GELEN İSTEKLER";
inline constexpr char REQUESTS_OUT[] = "GÖNDERDİĞİN İSTEKLER";
inline constexpr char FRIENDS[] = "ARKADAŞLARIN";
inline constexpr char BLOCKED[] = "ENGELLEDİKLERİN";
inline constexpr char NONE[] = "—";

inline constexpr char ACCEPT[] = "KABUL";
inline constexpr char DECLINE[] = "RET";
inline constexpr char REMOVE[] = "SİL";
inline constexpr char BLOCK[] = "ENGELLE";
inline constexpr char UNBLOCK[] = "ENGELİ KALDIR";

} // namespace vorta::friends_texts
