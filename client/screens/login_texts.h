#pragma once
// Every text of the login screen, each written once.

namespace vorta::login_texts {

inline constexpr char TITLE[] = "VORTA KAĞIT OYUNU";
inline constexpr char USERNAME_HINT[] = "kullanıcı adı (kayıt için)";
inline constexpr char EMAIL_HINT[] = "e-posta veya kullanıcı adı";
inline constexpr char PASSWORD_HINT[] = "şifre";
inline constexpr char LOGIN[] = "GİRİŞ YAP";
inline constexpr char SIGNUP[] = "KAYIT OL";
inline constexpr char OFFLINE[] = "ÇEVRİMDIŞI OYNA";
inline constexpr char NO_INTERNET[] =
    "İnternet yok — 'ÇEVRİMDIŞI OYNA' ile tek başına oynayabilirsin";
inline constexpr char PENDING_PREFIX[] = "! ";
inline constexpr char ERROR_PREFIX[] = "Hata: ";
// Shown while the connection to a server on another machine is plain (--no-tls).
inline constexpr char NOT_ENCRYPTED[] = "⚠ Bağlantı şifrelenmiyor: şifren ağda açık gider";

} // namespace vorta::login_texts
