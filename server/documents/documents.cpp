#include "documents.h"

#include "server/engine/json_text.h"

namespace vorta::server::documents {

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
    w.key("_id").text(user_id);
    w.key("username").text(user ? user->username : QString());
    w.close('}');
}
// The table's rules as the table document carries them.
void write_rules(engine::JsonText& w, const TableRules& r) {
    w.open('{');
    w.key("setCount").integer(r.set_count);
    w.key("minBaraj").integer(r.baraj);
    w.key("minMoveTime").integer(r.move_secs);
    w.key("arttirmali").boolean(r.escalating);
    w.key("entryChips").integer(r.entry_chips);
    w.key("minWinsRequired").integer(r.min_wins_required);
    w.key("minGamesRequired").integer(r.min_games_required);
    w.close('}');
}
} // namespace

QByteArray table_document_text(const Table& table, const std::vector<Seat>& seats,
                               const UserLookup& users) {
    engine::JsonText w;
    w.open('{');
    w.key("_id").text(table.id);
    w.key("name").text(table.name);
    w.key("status").text(table.status);
    w.key("rules");
    write_rules(w, table.rules);
    w.key("capacity").integer(table.capacity);
    w.key("seats").open('[');
    for (const Seat& s : seats) {
        w.open('{');
        w.key("seatIndex").integer(s.seat_index);
        w.key("ready").boolean(s.ready);
        w.key("isAI").boolean(s.is_ai);
        if (s.is_ai) {
            w.key("aiName").text(s.ai_name);
            w.key("user").null();
        } else {
            w.key("user");
            write_user_reference(w, s.user_id, users(s.user_id));
        }
        w.close('}');
    }
    w.close(']');
    w.key("creator");
    write_user_reference(w, table.creator_id, users(table.creator_id));
    if (table.current_game.isEmpty())
        w.key("currentGame").null();
    else
        w.key("currentGame").text(table.current_game);
    w.key("createdAt").text(table.created_at);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

QByteArray game_document_text(const GameRecord& game, const GameSeats* seats,
                              const QByteArray& engine_view_text, const UserLookup& users) {
    engine::JsonText w;
    w.open('{');
    w.key("_id").text(game.id);
    w.key("table").text(game.table_id);
    w.key("status").text(game.status);
    w.key("players").open('[');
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
        w.key("seat").integer(seat);
        // The game's own name for the seat, else the bot's or the person's: the screens that
        // read only this field would otherwise head the seat "K0".."K3".
        if (!p.name.empty())
            w.key("name").text(p.name);
        else if (gave_up)
            w.key("name").text(gave_up->username);
        else if (p.is_ai)
            w.key("name").text(p.ai_name);
        else
            w.key("name").text(user ? user->username : QString());
        w.key("isAI").boolean(p.is_ai);
        if (p.is_ai) {
            w.key("aiName").text(p.ai_name);
            w.key("user").null();
        } else {
            w.key("user");
            write_user_reference(w, user_id, user);
        }
        if (p.surrendered) w.key("surrendered").boolean(true);
        w.close('}');
    }
    w.close(']');
    w.key("engineState").raw(engine_view_text);
    w.key("createdAt").text(game.created_at);
    w.key("updatedAt").text(game.updated_at);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

} // namespace vorta::server::documents
