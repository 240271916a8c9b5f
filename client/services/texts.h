#pragma once

// Every text of the online services that a user or the console sees, once each.

namespace vorta::services::texts {

inline constexpr char desktop_mode_line[] = "[Net] masaüstü modu → TLS'siz 6060";
inline constexpr char tls_mode_line[] = "[Net] TLS ile → %1";
inline constexpr char plain_over_network_warning[] =
    "[Net] UYARI: --no-tls: şifre ve oturum anahtarı ağda şifrelenmeden gidecek (%1)";
inline constexpr char bad_server_override[] = "[Net] geçersiz sunucu adresi yok sayıldı";
inline constexpr char bad_ca_file[] =
    "[Net] --ca-file okunamadı, yalnız sistemin sertifikalarına güveniliyor";
// A server whose certificate does not check out (expired, self-signed, another name's,
// from a CA nobody trusts) is never talked to.
inline constexpr char certificate_refused[] =
    "Sunucunun sertifikası reddedildi; güvenli bağlantı kurulamadı";
// A request that could not be started, reached no server or got an answer it cannot read.
inline constexpr char connection_failure[] = "Bağlantı hatası (%1)";
// The record's word for an answer that is not JSON; people read the connection failure.
inline constexpr char bad_json[] = "bad-json";
inline constexpr char generic_error[] = "err";
inline constexpr char default_table_name[] = "Masa";
inline constexpr char unknown_username[] = "?";
inline constexpr char table_killed_notice[] = "Masa admin tarafından silindi";
inline constexpr char forced_logout_message[] = "Başka bir cihazdan giriş yapıldı";

} // namespace vorta::services::texts
