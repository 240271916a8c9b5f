#pragma once
// Every text the game screen shows, each written once, as UTF-8. Formats use %1, %2, ...
// The refusals of a move, which the server gives in the same words, are the rules' own
// (rules/online/refusal_texts.h). Captions the offline table shows too are in
// client/common/captions.h; the bot's fallback name and the lost connection's line, which
// other online screens show too, in client/screens/screen_texts.h.

#include "rules/online/refusal_texts.h"

namespace vorta::game::texts {

using namespace online_rules::texts;

// views
inline constexpr char LOADING[] = "Oyun yükleniyor...";

// seat names
inline constexpr char SEAT_PERSON[] = "Oyuncu";
inline constexpr char SEAT_EMPTY[] = "Koltuk %1";
inline constexpr char SEAT_TABLE[] = "Masa";

// header and zones
inline constexpr char SET_OF[] = "%1/%2. EL";
// Under the build mark while anybody watches.
inline constexpr char WATCHERS[] = "%1 kişi izliyor";
inline constexpr char TURN[] = "SIRA: ";
inline constexpr char SHUFFLING[] = "Kartlar karıştırılıyor...";
inline constexpr char SCORE_ENTRY[] = "K%1:%2   ";
inline constexpr char TIMER_TITLE[] = "SÜRE";
inline constexpr char INDICATOR[] = "Gösterge";
inline constexpr char DECK[] = "Deste (%1)";
inline constexpr char BARRIER[] = "Düz baraj: %1";
inline constexpr char DOUBLE_LEVEL[] = "Çifte: %1";
inline constexpr char DISCARD[] = "Yer (%1)";
inline constexpr char LOCKED[] = "KİLİTLİ";
inline constexpr char DROP_HERE[] = "BURAYA BIRAK = AT";
inline constexpr char GOING_DOUBLE[] = "ÇİFTE GİDİYORUM";
inline constexpr char TABLE_MELDS[] = "Masa (açılan perler):";
inline constexpr char HAND_TITLE[] = "Elin (%1) — perleri aralık bırakarak diz:";
inline constexpr char HAND_DOUBLE[] = "ÇİFTE: %1 çift + %2 per";
inline constexpr char HAND_TOTAL[] = "Toplam %1 / baraj %2";
inline constexpr char LOCK_HINT[] =
    "Bu taş İŞLER — ama 2'si de sende, atabilirsin (kimse yerden alamaz)";
inline constexpr char PANEL_CARDS[] = "%1 kart%2";
inline constexpr char PANEL_OPENED[] = "  ·  AÇTI";
inline constexpr char PANEL_TURN[] = "> ";
inline constexpr char BADGE_DOUBLE[] = "Ç";
inline constexpr char BADGE_INDICATOR[] = "G";
// a seat whose person's connection is gone, for the others: held for them, then a bot's
inline constexpr char SEAT_AWAY[] = "bağlantı koptu";
inline constexpr char SEAT_AWAY_LEFT[] = "bağlantı koptu · %1 sn";
inline constexpr char SEAT_STAND_IN[] = "BOT AI";
inline constexpr char WARNING_TITLE[] = "UYARI";

// buttons and zones
inline constexpr char BTN_DRAW[] = "ÇEK";
inline constexpr char BTN_TAKE[] = "YERDEN AL";
inline constexpr char BTN_DEVAM[] = "DEVAM AÇ";
inline constexpr char BTN_DOUBLE[] = "ÇİFTE GİT";
inline constexpr char BTN_CANCEL_AK[] = "VAZGEÇ (iade+çek)";
inline constexpr char BTN_GOST_BACK[] = "GÖST GERİAL";
inline constexpr char BTN_SORT_DUZ[] = "DUZ DIZ";
inline constexpr char BTN_SORT_CIFT[] = "ÇİFT DİZ";
inline constexpr char BTN_SURRENDER[] = "YENİLDİM";
inline constexpr char BTN_GOSTAL[] = "GÖSTERGEYİ AL";
inline constexpr char BTN_GOSTBENDE[] = "GÖST BENDE";
inline constexpr char BTN_CHAT[] = "SOHBET";
inline constexpr char BTN_CHAT_UNREAD[] = " %1";
inline constexpr char BTN_REFRESH[] = "↻";
inline constexpr char BTN_SCORES[] = "📊 TABLO";

// refusals
inline constexpr char ISLE_PICK_ONE[] = "İşlemek için elindeki 1 taşı seç";
inline constexpr char GOSTAL_WAIT_TURN[] = "Sıran gelince göstergeyi alabilirsin";
inline constexpr char LOCK_AFTER_DROP[] =
    "KILIT - Isler kart ama 2'si de sende — atildi, kimse yerden alamaz";
inline constexpr char LOCK_AFTER_BUTTON[] =
    "KILIT - Isler kart ama 2'si de sende — atıldı, kimse yerden alamaz";

// opening
inline constexpr char CANNOT_OPEN[] = "Açamazsın: ";
inline constexpr char CANNOT_CONTINUE[] = "Devam edemezsin: ";

// the move sender, refresh and surrender
inline constexpr char SENDING[] = "Gönderiliyor...";
inline constexpr char MOVE_FAILED[] = "Hata: ";
inline constexpr char REFRESHING[] = "Yenileniyor...";
inline constexpr char REFRESH_FAILED[] = "Yenile: ";
inline constexpr char SURRENDERING[] = "Çekiliyor...";
inline constexpr char SURRENDER_LOG[] = "[surrender] ";
// A status text that ends with this is a progress message: it never expires.
inline constexpr char PROGRESS_END[] = "...";

// confirmations and the lay-off choice
inline constexpr char SURRENDER_TITLE[] = "YENİLDİN mi?";
inline constexpr char SURRENDER_LINE1[] = "Masadan çekilirsen puan kaybı yaşarsın";
inline constexpr char SURRENDER_LINE2[] = "ve yerine AI (bot) geçer.";
inline constexpr char OPEN_COUNT[] = "%1 kagit aciliyor%2";
inline constexpr char OPEN_WHOLE_HAND[] = "  · ELDEN BITMEK";
inline constexpr char OPEN_GROUP[] = "%1 · %2";
inline constexpr char GROUP_PAIR[] = "çift";
inline constexpr char GROUP_PER[] = "per";
inline constexpr char OPEN_TOTAL[] = "Toplam: %1 puan";
inline constexpr char ISLE_TITLE[] = "NEREYE İŞLENSİN?";
inline constexpr char ISLE_ROW[] = "Per %1   %2";
inline constexpr char ISLE_POS_BAS[] = "<< BASA";
inline constexpr char ISLE_POS_SON[] = "SONA >>";
inline constexpr char ISLE_POS_JOKER[] = "JOKERİ AL (yerine gec)";

// set end
inline constexpr char SET_ENDED[] = "%1. EL BİTTİ";
inline constexpr char REASON_DECK_EMPTY[] = "DESTE BİTTİ — kimse elini bitiremedi";
inline constexpr char REASON_HAND_EMPTY[] = "%1 son kartını attı, eli bitirdi ";
inline constexpr char REASON_FINISHED[] = "%1 bitirdi ";
inline constexpr char REASON_OTHER[] = "El bitti";
inline constexpr char NEXT_SET_IN[] = "Yeni el %1 sn sonra başlıyor...";
inline constexpr char SET_TOTAL[] = "toplam %1";
inline constexpr char PARTS_JOIN[] = "  ·  ";
inline constexpr char PART_TABAN[] = "taban %1";
inline constexpr char PART_ELDEKI[] = "eldeki %1";
inline constexpr char PART_CARPAN[] = "×%1";
inline constexpr char PART_ISLER[] = "işler cezası +%1";
inline constexpr char PART_BONUS[] = "bonus %1";
inline constexpr char PART_CEKILME[] = "çekilme cezası +%1";
inline constexpr char HANDS_LEFT[] = "Elde kalanlar:";
inline constexpr char HAND_EMPTY[] = "— boş (bitirdi)";
// the player's own check of the set's shuffle, once its seed is revealed
inline constexpr char SHUFFLE_OK[] = "Karıştırma doğrulandı ✓";
inline constexpr char SHUFFLE_UNCHECKED[] = "Karıştırma doğrulanamadı: %1";
inline constexpr char SHUFFLE_FAILED[] = "Karıştırma UYARISI: %1";
inline constexpr char SHUFFLE_IN_SET[] = "%1. el: %2"; // on the game-end screen
inline constexpr char SHUFFLE_NOT_REVEALED[] = "sunucu tohumu açıklamadı";
inline constexpr char SHUFFLE_UNKNOWN_VERSION[] = "bilinmeyen karıştırma sürümü";
inline constexpr char SHUFFLE_NO_COMMITMENT[] = "dağıtımdan önce taahhüt görülmedi";
inline constexpr char SHUFFLE_NO_CONTRIBUTION[] = "bu ele katkın gönderilemedi";
inline constexpr char SHUFFLE_COMMITMENT_CHANGED[] = "taahhüt dağıtımdan sonra değişti";
inline constexpr char SHUFFLE_SEED_NOT_COMMITTED[] = "açıklanan tohum taahhüde uymuyor";
inline constexpr char SHUFFLE_CONTRIBUTION_NOT_USED[] = "katkın karıştırmaya katılmadı";
inline constexpr char SHUFFLE_HAND_DIFFERS[] = "dağıtılan elin tohuma uymuyor";
inline constexpr char SHUFFLE_INDICATOR_DIFFERS[] = "gösterge tohuma uymuyor";
inline constexpr char SHUFFLE_DISCARD_DIFFERS[] = "ilk açılan kart tohuma uymuyor";
inline constexpr char SHUFFLE_DRAW_DIFFERS[] = "desteden çektiğin bir kart tohuma uymuyor";

// the score table
inline constexpr char SCORES_TITLE[] = "PUAN TABLOSU - %1/%2. el";
inline constexpr char SCORES_LOW_GOOD[] = "(dusuk puan iyi)";
inline constexpr char SCORES_SET_COLUMN[] = "El";
inline constexpr char TOTAL_ROW[] = "TOPLAM";
inline constexpr char SCORES_CLOSE[] = "- kapatmak icin ekrana dokun -";

// the game end
inline constexpr char GAME_OVER[] = " OYUN BİTTİ";
inline constexpr char WINNER[] = "Kazanan: %1 ";
inline constexpr char LOW_WINS[] = "(düşük puan kazanır)";
// The game ended when its last person surrendered.
inline constexpr char ENDED_EARLY[] = "Masada oyuncu kalmadı — oyun erken bitti";
// Under the name of a seat whose person surrendered it.
inline constexpr char SURRENDERED_MARK[] = "çekildi";
inline constexpr char SEAT_SHORT[] = "K%1";
inline constexpr char END_SET_COLUMN[] = "SET";
inline constexpr char END_SET_ROW[] = "Set %1%2";
inline constexpr char END_SET_WON[] = "  ";

// chat
inline constexpr char CHAT_TITLE[] = "Sohbet";
inline constexpr char CHAT_CLOSE[] = "✕";
inline constexpr char CHAT_PLACEHOLDER[] = "Mesaj...";
inline constexpr char CHAT_SEND[] = "Gönder";
inline constexpr char CHAT_LINE[] = "%1: %2";
inline constexpr char CHAT_NO_SENDER[] = "?";

// the administrator's watch
inline constexpr char WATCH_TITLE[] = "ADMIN İZLİYOR";
// A person's watch of a game not their own: no hand is shown.
inline constexpr char WATCH_TITLE_PUBLIC[] = "İZLİYORSUN";
inline constexpr char WATCH_LINE[] = "Set %1/%2 · Sıra: Koltuk %3 · Deste %4 · Yer %5";
inline constexpr char WATCH_NO_DISCARD[] = "-";
inline constexpr char WATCH_NO_INDICATOR[] = "Gösterge: yok";
inline constexpr char WATCH_MELDS[] = "Masa: ";
inline constexpr char WATCH_SEAT[] = "Koltuk %1%2 — %3 kart%4";
inline constexpr char WATCH_ON_TURN[] = " < SIRA";
inline constexpr char WATCH_OPENED[] = " · AÇTI";

} // namespace vorta::game::texts
