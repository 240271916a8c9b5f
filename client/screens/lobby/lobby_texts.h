#pragma once
// Every text of the lobby, its create panel and its settings card, each written once.

namespace vorta::lobby_texts {

inline constexpr char STATUS_USER[] = "VORTA-71 · %1 · %2 cip · %3";
inline constexpr char STATUS_ADMIN[] = "VORTA-71 · %1 · ADMIN · %2";
inline constexpr char NEW_TABLE[] = "+ MASA KUR";
inline constexpr char ADMIN[] = "ADMIN";
inline constexpr char RETURN_TO_GAME[] = ">> DEVAM EDEN OYUNA DON";
inline constexpr char NO_TABLES[] = "Henüz masa yok. \"+ MASA KUR\" ile ilk masayı sen aç!";
// Under the list when the server lists only some of the open tables.
inline constexpr char MORE_TABLES[] = "%1 açık masadan %2 tanesi gösteriliyor.";
inline constexpr char ROW_INFO[] = "%1 set · baraj %2 · %3/%4%5";
inline constexpr char ROW_PLAYERS[] = " oyuncu";
inline constexpr char ROW_STATUS_SEPARATOR[] = " · ";
inline constexpr char ENTER[] = "GİR";
inline constexpr char JOIN[] = "KATIL";
inline constexpr char WATCH[] = "İzle";
// Anybody's watch of a running public game, without the hands.
inline constexpr char WATCH_GAME[] = "İZLE";
inline constexpr char DELETE[] = "SİL";

inline constexpr char REFRESH_FAILED[] = "Yenileme hatası: ";
inline constexpr char JOIN_FAILED[] = "Katılma: ";
inline constexpr char NOTHING_TO_WATCH[] = "İzlenecek oyun yok";
inline constexpr char DELETING[] = "Masa siliniyor...";
inline constexpr char DELETE_FAILED[] = "SİLİNEMEDİ: ";
inline constexpr char DELETED[] = "Masa silindi";
inline constexpr char NOTICE[] = "!  %1";

inline constexpr char PRESENCE_HEADER[] = "Su an online (%1)";
// While the channel is down the lists stay as last heard, marked as out of date.
inline constexpr char PRESENCE_STALE[] = " · güncel değil";
inline constexpr char TABLES_STALE[] = "Masa listesi güncel değil";
inline constexpr char PRESENCE_NOBODY[] = "—";
// Friends come first in the list of who is online, with the way to their table.
inline constexpr char FRIENDS_ONLINE[] = "Arkadaşların";
inline constexpr char OTHERS_ONLINE[] = "Diğerleri";
inline constexpr char WATCH_FRIEND[] = "İZLE";
inline constexpr char PRESENCE_LINE[] = "%1  %2 — %3";
inline constexpr char AT_TABLE[] = "%1 · bekliyor";
inline constexpr char AT_GAME[] = "%1 · oyunda";
inline constexpr char IN_LOBBY[] = "lobide (boşta)";
inline constexpr char MARK_TABLE[] = "o";
inline constexpr char MARK_GAME[] = "x";
inline constexpr char MARK_LOBBY[] = "*";

// An invitation from a friend, live or waiting since the last sign-in.
inline constexpr char INVITATION[] = "%1 seni \"%2\" masasına davet ediyor";
inline constexpr char INVITATION_NO[] = "HAYIR";

inline constexpr char PANEL_TITLE[] = "MASA KUR";
inline constexpr char ROW_CAPACITY[] = "Kişi";
inline constexpr char ROW_SETS[] = "Set sayısı";
inline constexpr char ROW_BARAJ[] = "Baraj";
inline constexpr char ROW_MOVE_TIME[] = "Süre (sn)";
inline constexpr char ROW_KDV[] = "Arttırmalı (KDV)";
inline constexpr char ROW_PRIVATE[] = "Özel masa";
// The options of the two yes-or-no rows (KDV, private table).
inline constexpr char KDV_OFF[] = "Kapalı";
inline constexpr char KDV_ON[] = "Açık";
inline constexpr char CANCEL_PANEL[] = "İPTAL";
inline constexpr char CREATE[] = "OLUŞTUR";
inline constexpr char CREATE_FAILED[] = "Kurma: ";
// The server's refusal for a user who already sits at a table holds these words.
inline constexpr char ALREADY_SEATED[] = "zaten bir masada";
inline constexpr char OWN_TABLE_MISSING[] = "Bir masadasın ama bulunamadı — Yenile'ye bas";

// Joining a private table by its code.
inline constexpr char JOIN_BY_CODE[] = "KODLA KATIL";
inline constexpr char CODE_HINT[] = "Masa kodu (6 harf)";
inline constexpr char CODE_JOIN[] = "KATIL";

inline constexpr char LIMIT_LINE[] = "Açık oda limiti: %1   (şu an %2 açık)";
inline constexpr char LIMIT_FAILED[] = "Limit: ";

} // namespace vorta::lobby_texts
