#pragma once
// Every text of the history screen, its statistics panel and the replay, each written once.

namespace vorta::history_texts {

inline constexpr char OPEN[] = "GEÇMİŞ"; // the lobby's button
inline constexpr char TITLE[] = "GEÇMİŞ OYUNLAR";
inline constexpr char BACK[] = "LOBİYE DÖN";
inline constexpr char LOADING[] = "Yükleniyor...";
inline constexpr char EMPTY[] = "Henüz bitmiş bir oyunun yok.";
inline constexpr char LOAD_FAILED[] = "Geçmiş alınamadı: ";
inline constexpr char DATE_FORMAT[] = "dd.MM.yyyy HH:mm";
inline constexpr char ROW_HEAD[] = "%1 · %2";
inline constexpr char ROW_RESULT[] = "%1. sıra · %2 puan · %3 el";
inline constexpr char ROW_SURRENDERED[] = " · çekildin";
inline constexpr char WATCH[] = "İZLE";

inline constexpr char STATS_TITLE[] = "İSTATİSTİK";
inline constexpr char STATS_GAMES[] = "Oyun %1 · Galibiyet %2 · Ortalama sıra %3";
inline constexpr char STATS_SETS[] = "Açılan el %1/%2 · Çift %3 · Ortalama ceza %4";
inline constexpr char STATS_BOT[] = "Yokken bot oynadı: %1 el, %2 puan (sayılmadı)";
inline constexpr char NO_VALUE[] = "—";

inline constexpr char REPLAY_LOADING[] = "Oyun yükleniyor...";
inline constexpr char REPLAY_FAILED[] = "Oyun açılamadı: ";
inline constexpr char REPLAY_STEP[] = "Adım %1/%2 · %3. el · %4";
inline constexpr char REPLAY_START[] = "dağıtıldı";
inline constexpr char REPLAY_SET_END[] = "el bitti";
inline constexpr char REPLAY_GAME_END[] = "oyun bitti";
inline constexpr char REPLAY_SURRENDER[] = "çekildi";
// a seat held for a person whose connection went, or taken up again on their return
inline constexpr char REPLAY_PRESENCE[] = "bağlantısı değişti";
inline constexpr char REPLAY_MOVE[] = "%1 %2";
inline constexpr char REPLAY_MOVE_AUTO[] = " (süre)";
// What each move did, as the replay's step line says it.
struct ActionWords {
    const char* action;
    const char* words;
};
inline constexpr ActionWords ACTION_WORDS[] = {
    {"DKAL", "desteden çekti"},
    {"YAKAL", "yerden aldı"},
    {"AKAL", "yerden aldı (işlemek için)"},
    {"GERIAL", "geri verdi"},
    {"KAGITAT", "kağıt attı"},
    {"ISLE", "işledi"},
    {"JOKERAL", "joker aldı"},
    {"ELAC", "el açtı"},
    {"DEVAMAC", "devam açtı"},
    {"CIFTGIT", "çifte gitti"},
    {"GOSTBENDE", "göstergeyi gösterdi"},
    {"GOSTAL", "göstergeyi aldı"},
    {"GOSTGERIAL", "göstergeyi geri verdi"},
};
inline constexpr char PREV[] = "<";
inline constexpr char NEXT[] = ">";
inline constexpr char PREV_SET[] = "<< EL";
inline constexpr char NEXT_SET[] = "EL >>";
inline constexpr char PLAY[] = "OYNAT";
inline constexpr char PAUSE[] = "DUR";
inline constexpr char SPEED[] = "%1x";
inline constexpr char ALL_HANDS[] = "TÜM ELLER";
inline constexpr char OWN_VIEW[] = "BENİM ELİM";
inline constexpr char QUIT[] = "ÇIK";

// The standings of the ratings: the lobby's button opens them.
inline constexpr char STANDINGS[] = "SIRALAMA";
inline constexpr char STANDINGS_MINE[] = "SENİN YERİN";
inline constexpr char STANDINGS_TOP[] = "EN İYİLER";
inline constexpr char STANDINGS_NONE[] = "Henüz puanın yok: herkese açık bir masada başka biriyle "
                                         "bir oyun bitirince sıralamaya girersin.";
inline constexpr char STANDINGS_EMPTY[] = "Henüz sıralamada kimse yok.";
inline constexpr char STANDINGS_FAILED[] = "Sıralama alınamadı: ";
// place, name, rating; the mark of a provisional rating goes after it
inline constexpr char STANDINGS_ROW[] = "%1. %2";
inline constexpr char STANDINGS_RATING[] = "%1%2 · %3 oyun";
inline constexpr char PROVISIONAL[] = "?";

} // namespace vorta::history_texts
