#pragma once
// Captions that the offline table and the online screens both show for the same thing, each
// written once. Header-only and free of Qt, so that neither side depends on the other's
// library for a word. Texts that only look alike (the game-end title, which the online
// screen writes with a leading space) stay with their own screen.

namespace vorta::captions {

// The button that leaves the screen it stands on: the offline game and the lobby go back to
// the login screen, the administrator's watch to the lobby.
inline constexpr char EXIT[] = "ÇIKIŞ";
// The refusing button of every confirmation and choice box.
inline constexpr char CANCEL[] = "VAZGEÇ";

// The own seat, wherever a seat is named.
inline constexpr char SEAT_ME[] = "SEN";

// The action buttons of the same three moves (offline also the buttons' names in the log).
inline constexpr char OPEN[] = "AÇ";
inline constexpr char LAY_OFF[] = "İŞLE";
inline constexpr char THROW[] = "AT";

// The confirmation before an opening.
inline constexpr char OPEN_TITLE[] = "ELİNİ AÇIYORSUN — emin misin?";
inline constexpr char OPEN_TITLE_DOUBLE[] = "ÇİFTE AÇIYORSUN — emin misin?";
inline constexpr char CONTINUE_TITLE[] = "DEVAM AÇIYORSUN";
inline constexpr char NO_UNDO[] = "Geri alınamaz.";
inline constexpr char DOUBLE_NO_UNDO[] = "Kağıt işleyemezsin. Geri dönüşü yok.";
inline constexpr char YES_OPEN[] = "EVET, AÇ";

// The seconds left on the turn timer; %1 is the number.
inline constexpr char TURN_SECONDS[] = "%1 sn";

} // namespace vorta::captions
