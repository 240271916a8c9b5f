#pragma once

// Paths of the server's REST interface. Ids come from the server or the user and are
// inserted as one percent-encoded path segment, so an id can never reach another
// endpoint ("../", "/", "?" and "#" stay inside the segment).

#include <QString>

namespace vorta::services::endpoints {

QString segment(const QString& id);

QString health();
QString auth_login();
QString auth_signup();
// The signed-in user's record as the server has it now.
QString auth_me();
QString tables();
QString tables_mine();
QString table(const QString& table_id);
QString table_join(const QString& table_id);
// A private table, joined by its code (the body's `code`).
QString table_code_join();
QString table_leave(const QString& table_id);
QString table_ready(const QString& table_id);
QString table_ai(const QString& table_id);
QString table_ai_remove(const QString& table_id);
QString game_start(const QString& table_id);
QString games_mine_active();
QString game(const QString& game_id);
QString game_move(const QString& game_id);
QString game_surrender(const QString& game_id);
QString admin_tables(bool include_closed);
QString admin_table(const QString& table_id);
QString admin_table_game(const QString& table_id);
QString admin_settings();
QString admin_game(const QString& game_id);
// A running game as anybody outside it may see it; `code` for a private table's.
QString game_watch(const QString& game_id, const QString& code = {});
// The signed-in user's finished games, newest first: the page after `cursor` (empty: the
// first), one game whole for its replay, and the statistics over them all.
QString history_page(const QString& cursor);
QString history_game(const QString& game_id);
QString history_stats();
// The standings of the ratings, best first: the page after `cursor` (empty: the first).
QString standings_page(const QString& cursor);
// Friends and invitations: the lists, an invitation to the table one sits at, those waiting
// for the user and one declined.
QString friends();
QString friend_requests();
QString friend_answer(const QString& user_id, bool accept);
QString friend_of(const QString& user_id);
QString friend_block(const QString& user_id);
QString table_invite(const QString& table_id);
QString invitations();
QString invitation_decline(const QString& table_id);

} // namespace vorta::services::endpoints
