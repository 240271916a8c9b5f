#pragma once
// Texts more than one online screen shows, each written once.

namespace vorta::screen_texts {

inline constexpr char REFRESH[] = "Yenile";
inline constexpr char LOGOUT[] = "ÇIKIŞ";
inline constexpr char BACK_TO_LOBBY[] = "LOBİYE DÖN";
inline constexpr char CANCEL[] = "VAZGEÇ";
inline constexpr char DEFAULT_BOT_NAME[] = "Bot";

} // namespace vorta::screen_texts
