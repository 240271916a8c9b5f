#pragma once
// The names the client and the server use for the same thing on the wire, each written once:
// a name renamed here changes on both ends, or breaks the build of both, instead of breaking
// the game at run time. Plain C++, no Qt: each side wraps them in its own string types.

namespace vorta::protocol {

// The segments of the server's HTTP paths (`/api/tables/{id}/join`, `/health`).
namespace path {
inline constexpr char health[] = "health";
inline constexpr char api[] = "api";
inline constexpr char auth[] = "auth";
inline constexpr char login[] = "login";
inline constexpr char signup[] = "signup";
inline constexpr char logout[] = "logout";
inline constexpr char me[] = "me";
inline constexpr char tables[] = "tables";
inline constexpr char mine[] = "mine";
inline constexpr char join[] = "join";
inline constexpr char leave[] = "leave";
inline constexpr char ready[] = "ready";
inline constexpr char ai[] = "ai";
inline constexpr char remove[] = "remove";
inline constexpr char games[] = "games";
inline constexpr char table[] = "table";
inline constexpr char start[] = "start";
inline constexpr char active[] = "active";
inline constexpr char move[] = "move";
inline constexpr char surrender[] = "surrender";
inline constexpr char admin[] = "admin";
inline constexpr char settings[] = "settings";
inline constexpr char game[] = "game";
// the query that asks the administrators' table list for closed tables too
inline constexpr char all_query[] = "all";
// a user's finished games (`/api/history`, paged by the `after` cursor, `limit` a page), one
// of them whole for its replay (`/api/history/{id}`), and the statistics over them all
inline constexpr char history[] = "history";
inline constexpr char stats[] = "stats";
inline constexpr char after_query[] = "after";
inline constexpr char limit_query[] = "limit";
// the administrator's: the history of another user
inline constexpr char user_query[] = "user";
// the standings of the ratings, best first (`/api/standings`, paged by `after` and `limit`),
// and what a game did to its people's ratings (`/api/standings/games/{id}`)
inline constexpr char standings[] = "standings";
// friends: the lists (`GET /api/friends`), a request by user name (`POST /api/friends/requests`),
// its answer (`POST /api/friends/requests/{userId}/accept|decline`), a friend removed
// (`DELETE /api/friends/{userId}`), a block and its end (`POST|DELETE /api/friends/blocks/{id}`);
// an invitation to the table one sits at (`POST /api/tables/{id}/invite`), those waiting
// (`GET /api/invitations`) and one declined (`POST /api/invitations/{tableId}/decline`)
inline constexpr char friends[] = "friends";
inline constexpr char requests[] = "requests";
inline constexpr char accept[] = "accept";
inline constexpr char decline[] = "decline";
inline constexpr char blocks[] = "blocks";
inline constexpr char invite[] = "invite";
inline constexpr char invitations[] = "invitations";
// a private table, joined by its code (`/api/tables/code/join`)
inline constexpr char code[] = "code";
// a running game watched by anybody signed in (`/api/games/{id}/watch`, `code` the query of
// a private table's), and the administrators' list of their full watches
inline constexpr char watch[] = "watch";
inline constexpr char code_query[] = "code";
inline constexpr char watches[] = "watches";
} // namespace path

// Keys of the requests' and the answers' bodies besides the documents.
namespace body {
inline constexpr char username[] = "username";
inline constexpr char email[] = "email";
inline constexpr char password[] = "password";
inline constexpr char email_or_username[] = "emailOrUsername";
inline constexpr char token[] = "token";
inline constexpr char user[] = "user";
inline constexpr char ready[] = "ready";
inline constexpr char error[] = "error";
inline constexpr char ok[] = "ok";
// the table lists: the tables listed and, in the lobby's list, how many tables are open
inline constexpr char tables[] = "tables";
inline constexpr char total[] = "total";
// the code a private table is joined by
inline constexpr char code[] = "code";
// the create request: a table kept out of the lists, joined by its code
inline constexpr char private_table[] = "private";
} // namespace body

// The realtime channel's events, in both directions.
namespace event {
// client -> server: rooms
inline constexpr char lobby_join[] = "lobby:join";
inline constexpr char lobby_leave[] = "lobby:leave";
inline constexpr char table_join[] = "table:join";
inline constexpr char table_leave[] = "table:leave";
inline constexpr char game_join[] = "game:join";
// a game watched: its public state only, pushed as "game:state"; no chat either way
inline constexpr char game_watch[] = "game:watch";
inline constexpr char game_unwatch[] = "game:unwatch";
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
// server -> client: an invitation to a table waits (`GET /api/invitations` lists them)
inline constexpr char invitation_new[] = "invitation:new";
// to the players and the watchers: how many people watch the game (`count`)
inline constexpr char game_watchers[] = "game:watchers";
} // namespace event

// Keys of the events' payloads.
namespace event_key {
inline constexpr char table_id[] = "tableId";
inline constexpr char game_id[] = "gameId";
inline constexpr char text[] = "text";
inline constexpr char reason[] = "reason";
// "game:watch": a private table's code; "game:watchers": how many watch
inline constexpr char code[] = "code";
inline constexpr char count[] = "count";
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
// not a turn's move: a person's random contribution to the next set's shuffle, at any time
// between the commitment to its seed and its deal
inline constexpr char KATKI[] = "KATKI";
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
// KATKI: the set it is for, and the contribution as hex
inline constexpr char set_no[] = "setNo";
inline constexpr char contribution[] = "contribution";
} // namespace move_key

// Keys of the documents the server sends: the user record, the table document, the game
// document and the engine state it carries. The engine state is also the form a game is
// stored in, and its keys are read back from every store ever written: renaming one is a
// change of the stored format, which needs a step of the store's schema.
namespace doc {
// the user record
inline constexpr char id[] = "id";
inline constexpr char username[] = "username";
inline constexpr char email[] = "email";
inline constexpr char is_admin[] = "isAdmin";
inline constexpr char chips[] = "chips";
// a reference to a user or another document
inline constexpr char ref_id[] = "_id";
// the table document and its seats
inline constexpr char name[] = "name";
inline constexpr char status[] = "status";
inline constexpr char rules[] = "rules";
inline constexpr char capacity[] = "capacity";
inline constexpr char seats[] = "seats";
inline constexpr char seat_index[] = "seatIndex";
inline constexpr char ready[] = "ready";
inline constexpr char is_ai[] = "isAI";
inline constexpr char ai_name[] = "aiName";
inline constexpr char user[] = "user";
inline constexpr char creator[] = "creator";
inline constexpr char current_game[] = "currentGame";
inline constexpr char created_at[] = "createdAt";
// a private table: kept out of the lists, and the code it is joined by
inline constexpr char is_private[] = "private";
inline constexpr char private_code[] = "code";
inline constexpr char updated_at[] = "updatedAt";
// a table's or game's stored changes so far: a push with a version the reader has seen already,
// or one that skips some, shows what it missed
inline constexpr char version[] = "version";
// a table's rules
inline constexpr char set_count[] = "setCount";
inline constexpr char min_baraj[] = "minBaraj";
inline constexpr char min_move_time[] = "minMoveTime";
inline constexpr char arttirmali[] = "arttirmali";
inline constexpr char entry_chips[] = "entryChips";
inline constexpr char min_wins_required[] = "minWinsRequired";
inline constexpr char min_games_required[] = "minGamesRequired";
// the same rules as the engine state carries them
inline constexpr char kdv[] = "kdv";
inline constexpr char move_secs[] = "moveSecs";
// a use of the administrators' full watch: `user` who watched, `table`, and these
inline constexpr char watched_game[] = "game";
inline constexpr char watched_at[] = "at";
// the game document and its players
inline constexpr char table[] = "table";
inline constexpr char players[] = "players";
inline constexpr char seat[] = "seat";
inline constexpr char surrendered[] = "surrendered";
// a person whose connection to the game is gone: the seat is held for them until `holdUntil`
// (milliseconds since the Unix epoch), and after it a bot plays it for them (`standIn`, also
// the mark of a set's score that a bot earned while they were away)
inline constexpr char away[] = "away";
inline constexpr char hold_until[] = "holdUntil";
inline constexpr char stand_in[] = "standIn";
inline constexpr char engine_state[] = "engineState";
// the engine state, as a player may see it
inline constexpr char phase[] = "phase";
inline constexpr char current_set[] = "currentSet";
inline constexpr char baraj[] = "baraj";
inline constexpr char current_turn_seat[] = "currentTurnSeat";
inline constexpr char turn_drawn[] = "turnDrawn";
inline constexpr char turn_deadline[] = "turnDeadline";
inline constexpr char deck[] = "deck";
inline constexpr char deck_count[] = "deckCount";
inline constexpr char discard[] = "discard";
inline constexpr char discard_locked[] = "discardLocked";
inline constexpr char last_discard_by_double[] = "lastDiscardByDouble";
inline constexpr char ak_card[] = "akCard";
inline constexpr char melds[] = "melds";
inline constexpr char owner[] = "owner";
inline constexpr char cards[] = "cards";
inline constexpr char open_barrier[] = "openBarrier";
inline constexpr char double_level[] = "doubleLevel";
inline constexpr char isleme_this_turn[] = "islemeThisTurn";
inline constexpr char gosterge[] = "gosterge";
inline constexpr char gosterge_seat[] = "gostergeSeat";
inline constexpr char gosterge_taken[] = "gostergeTaken";
inline constexpr char gosterge_done[] = "gostergeDone";
inline constexpr char scores[] = "scores";
inline constexpr char last_set_result[] = "lastSetResult";
inline constexpr char set_end_hands[] = "setEndHands";
inline constexpr char hand[] = "hand";
inline constexpr char hand_count[] = "handCount";
inline constexpr char set_end_deadline[] = "setEndDeadline";
inline constexpr char set_results[] = "setResults";
inline constexpr char match_winner_seat[] = "matchWinnerSeat";
inline constexpr char opened[] = "opened";
inline constexpr char went_double[] = "wentDouble";
inline constexpr char played_turn[] = "playedTurn";
inline constexpr char double_pers[] = "doublePers";
// a set's result and each seat's breakdown
inline constexpr char set_no[] = "setNo";
inline constexpr char score[] = "score";
inline constexpr char breakdown[] = "breakdown";
inline constexpr char cumulative[] = "cumulative";
inline constexpr char winner_seat[] = "winnerSeat";
inline constexpr char reason[] = "reason";
inline constexpr char durum[] = "durum";
inline constexpr char taban[] = "taban";
inline constexpr char eldeki[] = "eldeki";
inline constexpr char carpan[] = "carpan";
inline constexpr char isler_ceza[] = "islerCeza";
inline constexpr char bonus[] = "bonus";
inline constexpr char cekilme_ceza[] = "cekilmeCeza";
// the shuffle: `shuffle` is the next set's commitment ({setNo, commitment}) while it can take
// contributions, `revealedShuffle` the last set's whole record once that set is over
inline constexpr char shuffle[] = "shuffle";
inline constexpr char revealed_shuffle[] = "revealedShuffle";
inline constexpr char commitment[] = "commitment";
inline constexpr char server_seed[] = "serverSeed";
inline constexpr char contributions[] = "contributions";
inline constexpr char shuffle_version[] = "shuffleVersion";
inline constexpr char start_seat[] = "startSeat";
// stored only, never shown: the key of the game's server seeds, and every set's shuffle
inline constexpr char secret[] = "secret";
inline constexpr char shuffles[] = "shuffles";
inline constexpr char dealt[] = "dealt";
inline constexpr char revealed[] = "revealed";
// the administrators' settings
inline constexpr char max_open_tables[] = "maxOpenTables";
inline constexpr char open_count[] = "openCount";
} // namespace doc

// Keys of the history's documents: a page of games, one game kept whole, the statistics.
namespace history_key {
inline constexpr char games[] = "games";
inline constexpr char next[] = "next"; // the cursor of the next page; null after the last
inline constexpr char table_name[] = "tableName";
inline constexpr char finished_at[] = "finishedAt";
inline constexpr char started_at[] = "startedAt";
inline constexpr char placement[] = "placement";
inline constexpr char total[] = "total";
inline constexpr char sets[] = "sets"; // a line's count of sets; a kept game's dealt sets
inline constexpr char game[] = "game";
inline constexpr char record[] = "record";
inline constexpr char frames[] = "frames";
inline constexpr char at[] = "at";
inline constexpr char kind[] = "kind";
inline constexpr char moves[] = "moves";
inline constexpr char automatic[] = "auto";
inline constexpr char state[] = "state";
// a frame's kind: the deal first, then moves, a set's end, a new set, the game's end, a
// surrender, a seat held or taken up again
inline constexpr char frame_start[] = "start";
inline constexpr char frame_move[] = "move";
inline constexpr char frame_set_end[] = "setEnd";
inline constexpr char frame_new_set[] = "newSet";
inline constexpr char frame_game_end[] = "gameEnd";
inline constexpr char frame_surrender[] = "surrender";
inline constexpr char frame_presence[] = "presence"; // a seat's connection went or came back
inline constexpr char stats[] = "stats";
inline constexpr char wins[] = "wins";
inline constexpr char average_placement[] = "averagePlacement";
inline constexpr char sets_opened[] = "setsOpened";
inline constexpr char doubles[] = "doubles";
inline constexpr char average_penalty[] = "averagePenalty";
inline constexpr char bot_sets[] = "botSets";
inline constexpr char bot_score[] = "botScore";
} // namespace history_key

// Keys of the standings' documents: a page, the reader's own place and the places around it,
// and a game's changes of rating. A rating is shown in whole points, with "?" while provisional.
namespace standing_key {
inline constexpr char standings[] = "standings";
inline constexpr char next[] = "next"; // the cursor of the next page; null after the last
inline constexpr char me[] = "me";     // null before the reader's first rated game
inline constexpr char around[] = "around";
inline constexpr char place[] = "place";
inline constexpr char user_id[] = "userId";
inline constexpr char name[] = "name";
inline constexpr char rating[] = "rating";
inline constexpr char provisional[] = "provisional";
inline constexpr char games[] = "games";
inline constexpr char changes[] = "changes";
inline constexpr char before[] = "before";
inline constexpr char after[] = "after";
inline constexpr char first[] = "first"; // the person's first rated game
} // namespace standing_key

// Keys of the friends' documents and the invitations.
namespace friend_key {
inline constexpr char friends[] = "friends";
inline constexpr char requests_in[] = "requestsIn";
inline constexpr char requests_out[] = "requestsOut";
inline constexpr char blocked[] = "blocked";
inline constexpr char user_id[] = "userId";
inline constexpr char name[] = "name";
// the answer to a request: "sent", or "friends" when the other had asked too
inline constexpr char state[] = "state";
inline constexpr char state_sent[] = "sent";
inline constexpr char state_friends[] = "friends";
inline constexpr char invitations[] = "invitations";
inline constexpr char table_id[] = "tableId";
inline constexpr char table_name[] = "tableName";
inline constexpr char from_id[] = "fromId";
inline constexpr char from_name[] = "fromName";
} // namespace friend_key

// Values of the documents' `status` (tables and games; also the stored status of each) and of
// the engine state's `phase`.
namespace status {
inline constexpr char waiting[] = "waiting";
inline constexpr char ready[] = "ready";
inline constexpr char playing[] = "playing";
inline constexpr char finished[] = "finished";
inline constexpr char cancelled[] = "cancelled";
} // namespace status
namespace phase {
inline constexpr char playing[] = "playing";
inline constexpr char set_end[] = "setEnd";
inline constexpr char game_end[] = "gameEnd";
} // namespace phase

} // namespace vorta::protocol
