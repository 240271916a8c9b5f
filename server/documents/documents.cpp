#include "documents.h"

#include "protocol/names.h"
#include "server/engine/json_text.h"

namespace vorta::server::documents {

namespace doc = protocol::doc;

QJsonObject user_record(const User& user) {
    return QJsonObject{{QStringLiteral("id"), user.id},
                       {QStringLiteral("username"), user.username},
                       {QStringLiteral("email"), user.email},
                       {QStringLiteral("isAdmin"), user.is_admin},
                       {QStringLiteral("chips"), user.chips}};
}

namespace {
void write_user_reference(engine::JsonText& w, const QString& user_id, const User* user) {
    w.open('{');
    w.key(doc::ref_id).text(user_id);
    w.key(doc::username).text(user ? user->username : QString());
    w.close('}');
}
// The table's rules as the table document carries them.
void write_rules(engine::JsonText& w, const TableRules& r) {
    w.open('{');
    w.key(doc::set_count).integer(r.set_count);
    w.key(doc::min_baraj).integer(r.baraj);
    w.key(doc::min_move_time).integer(r.move_secs);
    w.key(doc::arttirmali).boolean(r.escalating);
    w.key(doc::entry_chips).integer(r.entry_chips);
    w.key(doc::min_wins_required).integer(r.min_wins_required);
    w.key(doc::min_games_required).integer(r.min_games_required);
    w.close('}');
}
} // namespace

QByteArray table_document_text(const Table& table, const std::vector<Seat>& seats,
                               const UserLookup& users) {
    engine::JsonText w;
    w.open('{');
    w.key(doc::ref_id).text(table.id);
    w.key(doc::name).text(table.name);
    w.key(doc::status).text(table.status);
    w.key(doc::rules);
    write_rules(w, table.rules);
    w.key(doc::capacity).integer(table.capacity);
    w.key(doc::seats).open('[');
    for (const Seat& s : seats) {
        w.open('{');
        w.key(doc::seat_index).integer(s.seat_index);
        w.key(doc::ready).boolean(s.ready);
        w.key(doc::is_ai).boolean(s.is_ai);
        if (s.is_ai) {
            w.key(doc::ai_name).text(s.ai_name);
            w.key(doc::user).null();
        } else {
            w.key(doc::user);
            write_user_reference(w, s.user_id, users(s.user_id));
        }
        w.close('}');
    }
    w.close(']');
    w.key(doc::creator);
    write_user_reference(w, table.creator_id, users(table.creator_id));
    if (table.current_game.isEmpty())
        w.key(doc::current_game).null();
    else
        w.key(doc::current_game).text(table.current_game);
    w.key(doc::created_at).text(table.created_at);
    w.key(doc::is_private).boolean(table.is_private());
    if (table.is_private()) w.key(doc::private_code).text(table.code);
    w.key(doc::version).integer(table.version);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

QByteArray game_document_text(const GameRecord& game, const GameSeats* seats,
                              const QByteArray& engine_view_text, const UserLookup& users) {
    engine::JsonText w;
    w.open('{');
    w.key(doc::ref_id).text(game.id);
    w.key(doc::table).text(game.table_id);
    w.key(doc::status).text(game.status);
    w.key(doc::players).open('[');
    for (int seat = 0; seats && seat < engine::SEATS; ++seat) {
        const engine::SeatInfo& p = (*seats)[static_cast<size_t>(seat)];
        const QString user_id = p.is_ai ? QString() : QString::fromStdString(p.user_id);
        const User* user = p.is_ai ? nullptr : users(user_id);
        // Once the game is over, a seat given up is the result of the person who gave it up
        // (the penalty is theirs): the final table names the person, not the bot that played on.
        const User* gave_up = p.surrendered && game.status == u"finished"
                                  ? users(QString::fromStdString(p.user_id))
                                  : nullptr;
        w.open('{');
        w.key(doc::seat).integer(seat);
        // The game's own name for the seat, else the bot's or the person's: the screens that
        // read only this field would otherwise head the seat "K0".."K3".
        if (!p.name.empty())
            w.key(doc::name).text(p.name);
        else if (gave_up)
            w.key(doc::name).text(gave_up->username);
        else if (p.is_ai)
            w.key(doc::name).text(p.ai_name);
        else
            w.key(doc::name).text(user ? user->username : QString());
        w.key(doc::is_ai).boolean(p.is_ai);
        if (p.is_ai) {
            w.key(doc::ai_name).text(p.ai_name);
            w.key(doc::user).null();
        } else {
            w.key(doc::user);
            write_user_reference(w, user_id, user);
        }
        if (p.surrendered) w.key(doc::surrendered).boolean(true);
        // Everybody at the table sees that the person's connection is gone, how long the seat
        // is held for them, and once it is not, that a bot plays it until they are back.
        if (p.away_until > 0) {
            w.key(doc::away).boolean(true);
            if (!p.stand_in) w.key(doc::hold_until).integer(p.away_until);
        }
        if (p.stand_in) w.key(doc::stand_in).boolean(true);
        w.close('}');
    }
    w.close(']');
    w.key(doc::engine_state).raw(engine_view_text);
    w.key(doc::created_at).text(game.created_at);
    w.key(doc::updated_at).text(game.updated_at);
    w.key(doc::version).integer(game.version);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

} // namespace vorta::server::documents
