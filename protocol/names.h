#pragma once
// The names the client and the server use for the same thing on the wire, each written once:
// a name renamed here changes on both ends, or breaks the build of both, instead of breaking
// the game at run time. Plain C++, no Qt: each side wraps them in its own string types.

namespace vorta::protocol {

// The realtime channel's events, in both directions.
namespace event {
// client -> server: rooms
inline constexpr char lobby_join[] = "lobby:join";
inline constexpr char lobby_leave[] = "lobby:leave";
inline constexpr char table_join[] = "table:join";
inline constexpr char table_leave[] = "table:leave";
inline constexpr char game_join[] = "game:join";
// both ways: a line of the table's chat
inline constexpr char game_chat[] = "game:chat";
// server -> client
inline constexpr char lobby_update[] = "lobby:update";
inline constexpr char presence_update[] = "presence:update"; // the whole (bounded) list
inline constexpr char presence_change[] = "presence:change"; // changes to the list held
inline constexpr char table_state[] = "table:state";
inline constexpr char table_killed[] = "table:killed";
inline constexpr char game_state[] = "game:state";
inline constexpr char game_move[] = "game:move";
inline constexpr char force_logout[] = "force:logout"; // the sign-in ended elsewhere
} // namespace event

// Keys of the events' payloads.
namespace event_key {
inline constexpr char table_id[] = "tableId";
inline constexpr char game_id[] = "gameId";
inline constexpr char text[] = "text";
inline constexpr char reason[] = "reason";
// "lobby:join": true from a client that takes presence as changes to the list it holds
inline constexpr char presence_changes[] = "presenceChanges";
} // namespace event_key

// The lobby's list of who is online: "presence:update" carries `users` (the records in the
// list's order) and `total` (everybody online, of whom the list shows the first); a
// "presence:change" carries `users` (records added or changed), `gone` (the user names no
// longer listed) and `total`. The order is protocol/presence_order.h's.
namespace presence_key {
inline constexpr char users[] = "users";
inline constexpr char total[] = "total";
inline constexpr char gone[] = "gone";
// a record's keys
inline constexpr char username[] = "username";
inline constexpr char at[] = "at";
inline constexpr char table_name[] = "tableName";
inline constexpr char near[] = "near"; // true: at the reader's table, listed first
} // namespace presence_key

// The actions of a game move.
namespace action {
inline constexpr char DKAL[] = "DKAL";             // draw from the deck
inline constexpr char YAKAL[] = "YAKAL";           // take the discard freely
inline constexpr char AKAL[] = "AKAL";             // take the discard, owed to a meld
inline constexpr char GERIAL[] = "GERIAL";         // give the owed card back, draw instead
inline constexpr char KAGITAT[] = "KAGITAT";       // throw
inline constexpr char ISLE[] = "ISLE";             // lay a card off
inline constexpr char JOKERAL[] = "JOKERAL";       // swap a card for a joker on the table
inline constexpr char ELAC[] = "ELAC";             // open
inline constexpr char DEVAMAC[] = "DEVAMAC";       // lay more melds after opening
inline constexpr char CIFTGIT[] = "CIFTGIT";       // go double
inline constexpr char GOSTBENDE[] = "GOSTBENDE";   // declare the indicator's twin
inline constexpr char GOSTAL[] = "GOSTAL";         // take the indicator for a card
inline constexpr char GOSTGERIAL[] = "GOSTGERIAL"; // give the indicator back
} // namespace action

// The body of a move request: the action's name and its payload.
namespace move_request {
inline constexpr char action[] = "action";
inline constexpr char payload[] = "payload";
} // namespace move_request

// Keys of a move's payload, and the values they take.
namespace move_key {
inline constexpr char card_id[] = "cardId";
inline constexpr char meld_idx[] = "meldIdx";
inline constexpr char position[] = "position"; // online_rules::POS_BAS or POS_SON
inline constexpr char give_card[] = "giveCard";
inline constexpr char groups[] = "groups";
inline constexpr char mode[] = "mode";
inline constexpr char mode_double[] = "cift"; // the value of `mode` for a doubles opening
} // namespace move_key

} // namespace vorta::protocol
