/*
 * Supplies the wording that the paint code converts to QString and fills in while it draws. The
 * constants are plain UTF-8 char arrays, so a text has to pass through u8() or QString::fromUtf8;
 * a Latin-1 conversion would garble letters such as İ and Ş. Chained QString::arg calls replace
 * the lowest-numbered marker first, so a value is tied to a marker's number and not to its place
 * in the sentence. Words can therefore be reordered freely, but renumbering the markers swaps the
 * values without a compile error.
 */
#pragma once
// Every text the offline painter draws, each written once. Formats use %1, %2, ...
// Captions the online screens show too are in client/common/captions.h.

namespace vorta::paint_texts {

// table header and side lines
inline constexpr char BARRIER[] = "DÜZ AÇIŞ: %1 puan";
inline constexpr char DOUBLE_NEED[] = "ÇİFTE: %1 çift + per";
inline constexpr char KDV_ON[] = "KDV AÇIK";
inline constexpr char KDV_OFF[] = "KDV KAPALI";
inline constexpr char LAST_OPENER[] = "Son açan: ";
inline constexpr char SOUND_ON[] = "♪";
inline constexpr char SOUND_OFF[] = "✕";

// indicator badge
inline constexpr char BADGE_DONE[] = "GÖSTERGE KULLANILDI";
inline constexpr char BADGE_TAKEN[] = "GÖSTERGE ALINDI  %1";
inline constexpr char BADGE_NEED_DOUBLE[] = "GÖSTERGE BENDE — çifte gerek";
inline constexpr char BADGE_WITH_CARD[] = "GÖSTERGE BENDE  %1";
inline constexpr char BADGE_PLAIN[] = "GÖSTERGE BENDE";

// rivals and status
inline constexpr char RIVAL_LINE[] = "%1 kart   %2 p";
inline constexpr char RIVAL_OPENED[] = "   ✓";
inline constexpr char STATUS[] = "SET %1/%2   ELİN: %3 / %4  %5   PUAN: %6";
inline constexpr char STATUS_DOUBLE[] = "SET %1/%2   %3";
inline constexpr char STATE_OPENED[] = "AÇILDI";
inline constexpr char STATE_CAN_OPEN[] = "AÇABİLİR";
inline constexpr char STATE_SHORT[] = "yetmiyor";
inline constexpr char DOUBLE_TAG[] = "ÇİFTE";

// hint line
inline constexpr char HINT_NO_THROW[] = "%1 masaya işleniyor — atamazsın, başka kart seç";
inline constexpr char HINT_IND_TAKEN[] =
    "Gösterge alındı — ÇİFTE AÇ ya da GERİ AL (süre dolarsa geri verilir)";
inline constexpr char HINT_IND_GO_DOUBLE[] =
    "Göstergeyi almak için önce ÇİFTE GİT — sonra çifte açman gerekir";
inline constexpr char HINT_IND_PICK[] = "Vereceğin kartı seç, sonra GÖSTERGE AL";
inline constexpr char HINT_AK[] = "Aldığın %1 kullanılmalı — ya da GERİ VER";
inline constexpr char HINT_MELDABLE[] = "Elinde %1 işlenebilir kart var";
inline constexpr char HINT_DOUBLE_OPENED[] = "Çiftede kağıt işleyemezsin — tek per hakkın var";

// zones
inline constexpr char ZONE_IND[] = "GÖST";
inline constexpr char ZONE_IND_DECLARED[] = "GÖST ✓";
inline constexpr char ZONE_IND_TAKEN[] = "TAKAS ↔";
inline constexpr char ZONE_IND_DONE[] = "GÖST —";
inline constexpr char ZONE_DECK[] = "DESTE (%1)";
inline constexpr char ZONE_DISCARD[] = "AÇILAN (%1)";

// table melds, draw hint, hand marks, timer
inline constexpr char MELD_DOUBLE[] = " ÇİFTE";
inline constexpr char MELD_JOKER[] = "   ★ JOKER AL";
inline constexpr char DRAW_HINT_1[] = "OYNAMAK İÇİN KART AL";
inline constexpr char DRAW_HINT_2[] = "Desteden ya da yerdeki açılandan";
inline constexpr char GROUP_LABEL[] = "%1 %2";

// lay-off choice
inline constexpr char PICK_TITLE[] = "%1 nereye işlensin?";
// Labels the choice whose position is "bas"; the caption below serves any other position.
inline constexpr char PICK_FRONT[] = "BAŞA EKLE";
inline constexpr char PICK_BACK[] = "SONA EKLE";
inline constexpr char PICK_CANCEL[] = "İptal için boş alana dokun";

// confirmation dialog
inline constexpr char CONFIRM_GROUP[] = "%1  %2 p";
// Pairs, pers and cards left, in that order: 5, 1 and 7 give "5 çift + 1 per  —  elde 7 kart
// kalacak".
inline constexpr char CONFIRM_SUM_DOUBLE[] = "%1 çift + %2 per  —  elde %3 kart kalacak";
// The first number here is points, not a count of groups, so the two sum lines can't share one set
// of arguments.
inline constexpr char CONFIRM_SUM[] = "TOPLAM %1 puan  —  elde %2 kart kalacak";
inline constexpr char CONFIRM_YES_TAKE[] = "EVET, AL";
inline constexpr char CONFIRM_YES[] = "EVET, ONAYLA";

// set result and final table
inline constexpr char RESULT_TITLE[] = "SET %1 / %2 BİTTİ";
// The plus sign is part of the text, so a penalty of 0 reads "+0".
inline constexpr char RESULT_PENALTY[] = "+%1";
inline constexpr char RESULT_TOTAL[] = "= %1";
// Shown while the current set number is below the set count; at the last set the next caption
// takes its place.
inline constexpr char RESULT_NEXT[] = "YENİ SET";
inline constexpr char RESULT_LAST[] = "SONUÇLAR";
inline constexpr char FINAL_TITLE[] = "OYUN BİTTİ";
// Has no marker for the name, because the name is drawn as a separate text in its seat's colour.
inline constexpr char FINAL_WINNER[] = "KAZANAN: ";
inline constexpr char FINAL_SUMMARY[] = "%1 puan · %2 set";
inline constexpr char FINAL_NEW[] = "YENİ OYUN";

// setup screen
inline constexpr char SETUP_TITLE[] = "VORTA · 71";
inline constexpr char SETUP_SUBTITLE[] = "OYUN KURULUMU";
inline constexpr char SETUP_SETS[] = "SET SAYISI";
inline constexpr char SETUP_BARRIER[] = "BARAJ (MİN EL AÇMA)";
inline constexpr char SETUP_KDV[] = "ARTTIRMALI (KDV)";
inline constexpr char SETUP_TIME[] = "HAMLE SÜRESİ (SN)";
// Stands for the value 0 in the setup row, and the next caption for 1.
inline constexpr char SETUP_NO[] = "HAYIR";
inline constexpr char SETUP_YES[] = "EVET";
inline constexpr char SETUP_START[] = "OYUNA BAŞLA";
inline constexpr char SETUP_TEST[] = "TEST — ELİ SEÇ";

// test-hand picker
inline constexpr char ADMIN_TITLE[] = "TEST — ELİ VE GÖSTERGEYİ SEÇ";
inline constexpr char ADMIN_MODE_HAND[] = "Karta dokun → ELE ekle   (aynı karttan en fazla 2)";
inline constexpr char ADMIN_MODE_IND[] = "Karta dokun → GÖSTERGE yap";
inline constexpr char ADMIN_JOKER[] = "JOKER";
inline constexpr char ADMIN_IND_LABEL[] = "GÖSTERGE:";
// Fills the empty slot while no indicator card is chosen.
inline constexpr char ADMIN_IND_RANDOM[] = "rastgele";
// The mode button names the mode it leads to, not the current one: this caption shows in hand
// mode, the next one in indicator mode.
inline constexpr char ADMIN_PICK_IND[] = "GÖSTERGE SEÇ";
inline constexpr char ADMIN_BACK_TO_HAND[] = "EL SEÇMEYE DÖN";
inline constexpr char ADMIN_PRESETS[] = "HAZIR ELLER:";
inline constexpr char ADMIN_CHOSEN[] = "SEÇİLEN EL:  %1 / %2";
inline constexpr char ADMIN_CLEAR[] = "TEMİZLE";
inline constexpr char ADMIN_RANDOM[] = "RASTGELE";
inline constexpr char ADMIN_DEAL[] = "DAĞIT";
inline constexpr char ADMIN_CLOSE[] = "KAPAT";

} // namespace vorta::paint_texts
