#pragma once
// Texts more than one online screen shows, each written once; those the offline table shows
// too are in client/common/captions.h.

namespace vorta::screen_texts {

// The build mark, shown in the lobby's header and at the top of the game's table view.
inline constexpr char BUILD_MARK[] = "b260918-2021";
inline constexpr char REFRESH[] = "Yenile";
inline constexpr char BACK_TO_LOBBY[] = "LOBİYE DÖN";
inline constexpr char DEFAULT_BOT_NAME[] = "Bot";
// While the realtime channel is down: on the lobby, the waiting room and the game's table.
// It ends in "..." as the game screen's other progress messages do.
inline constexpr char CONNECTION_LOST[] = "Bağlantı koptu — yeniden bağlanıyor...";

} // namespace vorta::screen_texts
