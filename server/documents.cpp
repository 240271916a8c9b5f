/*
 * Turns users, tables and games into the JSON the client reads, and the nested parts of a record
 * into their stored JSON and back. Table and game documents come in two forms, a QJsonObject and
 * text written straight through engine::JsonText, whose fields have to be kept alike by hand.
 * Client documents name a person through the UserLookup, while the storage forms keep the bare
 * user id.
 */
#include "documents.h"

#include "json_text.h"

namespace vorta::server::documents {

namespace {
const QString k_id = QStringLiteral("_id");
const QString k_username = QStringLiteral("username");
} // namespace

// The user's id goes under "id" here but under "_id" in a reference. A user's email and chips
// appear in this form only.
QJsonObject user_record(const User& user) {
    return QJsonObject{{QStringLiteral("id"), user.id},
                       {k_username, user.username},
                       {QStringLiteral("email"), user.email},
                       {QStringLiteral("isAdmin"), user.is_admin},
                       {QStringLiteral("chips"), user.chips}};
}

// The lookup may return null. The reference then keeps the id with an empty username, so both keys
// are there for the client either way.
QJsonObject user_reference(const QString& user_id, const UserLookup& users) {
    const User* user = users(user_id);
    return QJsonObject{{k_id, user_id}, {k_username, user ? user->username : QString()}};
}

QJsonObject table_document(const Table& table, const UserLookup& users) {
    QJsonArray seats;
    for (const Seat& s : table.seats) {
        QJsonObject seat{{QStringLiteral("seatIndex"), s.seat_index},
                         {QStringLiteral("ready"), s.ready},
                         {QStringLiteral("isAI"), s.is_ai}};
        if (s.is_ai) {
            seat[QStringLiteral("aiName")] = s.ai_name;
            seat[QStringLiteral("user")] = QJsonValue::Null;
        } else {
            // Every seat that is not a bot's gets a reference object, even with an empty user_id;
            // only a bot's user is null.
            seat[QStringLiteral("user")] = user_reference(s.user_id, users);
        }
        seats.append(seat);
    }
    // The client gets the storage form of the rules. Renaming a key in rules_to_json() therefore
    // changes the client's document too, and rules stored under the old key would read back as the
    // fallback value.
    QJsonObject rules = rules_to_json(table.rules);
    return QJsonObject{{k_id, table.id},
                       {QStringLiteral("name"), table.name},
                       {QStringLiteral("status"), table.status},
                       {QStringLiteral("rules"), rules},
                       {QStringLiteral("capacity"), table.capacity},
                       {QStringLiteral("seats"), seats},
                       {QStringLiteral("creator"), user_reference(table.creator_id, users)},
                       {QStringLiteral("currentGame"), table.current_game.isEmpty()
                                                           ? QJsonValue(QJsonValue::Null)
                                                           : table.current_game},
                       {QStringLiteral("createdAt"), table.created_at}};
}

// Nothing is filtered here: the caller must already have cut engine_view down to what this reader
// may see.
QJsonObject game_document(const Game& game, const QJsonObject& engine_view,
                          const UserLookup& users) {
    QJsonArray players;
    for (const GamePlayer& p : game.players) {
        QJsonObject player{{QStringLiteral("seat"), p.seat},
                           {QStringLiteral("name"), p.name},
                           {QStringLiteral("isAI"), p.is_ai}};
        if (p.is_ai) player[QStringLiteral("aiName")] = p.ai_name;
        player[QStringLiteral("user")] =
            p.is_ai ? QJsonValue(QJsonValue::Null) : user_reference(p.user_id, users);
        // Written only when true, so a reader has to take a missing key as false.
        if (p.surrendered) player[QStringLiteral("surrendered")] = true;
        players.append(player);
    }
    return QJsonObject{{k_id, game.id},
                       {QStringLiteral("table"), game.table_id},
                       {QStringLiteral("status"), game.status},
                       {QStringLiteral("players"), players},
                       {QStringLiteral("engineState"), engine_view},
                       {QStringLiteral("createdAt"), game.created_at},
                       {QStringLiteral("updatedAt"), game.updated_at}};
}

namespace {
// Text twin of user_reference(), with the same empty name for an unknown user. It writes the value
// only; the caller must have written the key just before.
void write_user_reference(engine::JsonText& w, const QString& user_id, const UserLookup& users) {
    const User* user = users(user_id);
    w.open('{');
    w.key("_id").text(user_id);
    w.key("username").text(user ? user->username : QString());
    w.close('}');
}
} // namespace

// Text twin of table_document(): a field added to one has to be added to the other. Keys come out
// in the order written here, while QJsonObject sorts its own, so the two forms compare equal as
// parsed JSON but not byte by byte.
QByteArray table_document_text(const Table& table, const UserLookup& users) {
    engine::JsonText w;
    w.open('{');
    w.key("_id").text(table.id);
    w.key("name").text(table.name);
    w.key("status").text(table.status);
    // The keys repeat those of rules_to_json(), which is not called here; a rule added there is
    // absent from this text until it is written here as well.
    const TableRules& r = table.rules;
    w.key("rules").open('{');
    w.key("setCount").integer(r.set_count);
    w.key("minBaraj").integer(r.baraj);
    w.key("minMoveTime").integer(r.move_secs);
    w.key("arttirmali").boolean(r.kdv);
    w.key("entryChips").integer(r.entry_chips);
    w.key("minWinsRequired").integer(r.min_wins_required);
    w.key("minGamesRequired").integer(r.min_games_required);
    w.close('}');
    w.key("capacity").integer(table.capacity);
    w.key("seats").open('[');
    for (const Seat& s : table.seats) {
        w.open('{');
        w.key("seatIndex").integer(s.seat_index);
        w.key("ready").boolean(s.ready);
        w.key("isAI").boolean(s.is_ai);
        if (s.is_ai) {
            w.key("aiName").text(s.ai_name);
            w.key("user").null();
        } else {
            w.key("user");
            write_user_reference(w, s.user_id, users);
        }
        w.close('}');
    }
    w.close(']');
    w.key("creator");
    write_user_reference(w, table.creator_id, users);
    if (table.current_game.isEmpty())
        w.key("currentGame").null();
    else
        w.key("currentGame").text(table.current_game);
    w.key("createdAt").text(table.created_at);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

// Text twin of game_document(). engine_view_text must already be one whole JSON value, because it
// is placed behind its key as it stands.
QByteArray game_document_text(const Game& game, const QByteArray& engine_view_text,
                              const UserLookup& users) {
    engine::JsonText w;
    w.open('{');
    w.key("_id").text(game.id);
    w.key("table").text(game.table_id);
    w.key("status").text(game.status);
    w.key("players").open('[');
    // A bot named A on seat 1 gives seat 1, name, isAI true, aiName A and user null; a person gets
    // no aiName but a reference as user.
    for (const GamePlayer& p : game.players) {
        w.open('{');
        w.key("seat").integer(p.seat);
        w.key("name").text(p.name);
        w.key("isAI").boolean(p.is_ai);
        if (p.is_ai) {
            w.key("aiName").text(p.ai_name);
            w.key("user").null();
        } else {
            w.key("user");
            write_user_reference(w, p.user_id, users);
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

// Some keys differ from their fields: baraj is stored as minBaraj, move_secs as minMoveTime and
// kdv as arttirmali. The braces around entry_chips refuse a narrowing conversion at compile time.
QJsonObject rules_to_json(const TableRules& r) {
    return QJsonObject{{QStringLiteral("setCount"), r.set_count},
                       {QStringLiteral("minBaraj"), r.baraj},
                       {QStringLiteral("minMoveTime"), r.move_secs},
                       {QStringLiteral("arttirmali"), r.kdv},
                       {QStringLiteral("entryChips"), qint64{r.entry_chips}},
                       {QStringLiteral("minWinsRequired"), r.min_wins_required},
                       {QStringLiteral("minGamesRequired"), r.min_games_required}};
}

// A key that is missing or of the wrong type falls back instead of failing. The first five fields
// keep the value of a fresh TableRules, the last two become 0. With only setCount 5 stored,
// set_count is 5 and the rest are those fallbacks; a setCount of 2.5 is no whole number and also
// keeps the default.
TableRules rules_from_json(const QJsonObject& j) {
    TableRules r;
    r.set_count = j.value(QStringLiteral("setCount")).toInt(r.set_count);
    r.baraj = j.value(QStringLiteral("minBaraj")).toInt(r.baraj);
    r.move_secs = j.value(QStringLiteral("minMoveTime")).toInt(r.move_secs);
    r.kdv = j.value(QStringLiteral("arttirmali")).toBool(r.kdv);
    // Read as 64 bits: toInt() would give the default for an amount beyond int, such as
    // 3000000000.
    r.entry_chips = j.value(QStringLiteral("entryChips")).toInteger(r.entry_chips);
    r.min_wins_required = j.value(QStringLiteral("minWinsRequired")).toInt(0);
    r.min_games_required = j.value(QStringLiteral("minGamesRequired")).toInt(0);
    return r;
}

// Bots and people share one flat shape with all keys present. The user is the bare id, so no
// lookup is needed and the username is resolved anew whenever a client document is built.
QJsonArray seats_to_json(const std::vector<Seat>& seats) {
    QJsonArray out;
    for (const Seat& s : seats)
        out.append(QJsonObject{{QStringLiteral("seatIndex"), s.seat_index},
                               {QStringLiteral("user"), s.user_id},
                               {QStringLiteral("ready"), s.ready},
                               {QStringLiteral("isAI"), s.is_ai},
                               {QStringLiteral("aiName"), s.ai_name}});
    return out;
}

// Seats keep the order of the array, and seat_index comes from its key, not from the position. An
// element that is not an object is not skipped: it becomes a seat with index 0, empty strings and
// false flags.
std::vector<Seat> seats_from_json(const QJsonArray& json) {
    std::vector<Seat> out;
    for (const QJsonValue& v : json) {
        const QJsonObject o = v.toObject();
        Seat s;
        s.seat_index = o.value(QStringLiteral("seatIndex")).toInt();
        s.user_id = o.value(QStringLiteral("user")).toString();
        s.ready = o.value(QStringLiteral("ready")).toBool();
        s.is_ai = o.value(QStringLiteral("isAI")).toBool();
        s.ai_name = o.value(QStringLiteral("aiName")).toString();
        out.push_back(s);
    }
    return out;
}

// Unlike game_document(), this writes surrendered even when false and aiName even for a person.
// The name is stored with the player, so client documents show it without a lookup.
QJsonArray players_to_json(const std::vector<GamePlayer>& players) {
    QJsonArray out;
    for (const GamePlayer& p : players)
        out.append(QJsonObject{{QStringLiteral("seat"), p.seat},
                               {QStringLiteral("user"), p.user_id},
                               {QStringLiteral("name"), p.name},
                               {QStringLiteral("isAI"), p.is_ai},
                               {QStringLiteral("aiName"), p.ai_name},
                               {QStringLiteral("surrendered"), p.surrendered}});
    return out;
}

// Reads what players_to_json() wrote, with the same fallbacks as seats_from_json(): an entry
// without a surrendered key counts as not surrendered.
std::vector<GamePlayer> players_from_json(const QJsonArray& json) {
    std::vector<GamePlayer> out;
    for (const QJsonValue& v : json) {
        const QJsonObject o = v.toObject();
        GamePlayer p;
        p.seat = o.value(QStringLiteral("seat")).toInt();
        p.user_id = o.value(QStringLiteral("user")).toString();
        p.name = o.value(QStringLiteral("name")).toString();
        p.is_ai = o.value(QStringLiteral("isAI")).toBool();
        p.ai_name = o.value(QStringLiteral("aiName")).toString();
        p.surrendered = o.value(QStringLiteral("surrendered")).toBool();
        out.push_back(p);
    }
    return out;
}

} // namespace vorta::server::documents
