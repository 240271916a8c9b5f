/*
 * Writes a table's rules and seats as JSON text and reads them back. Each writer and its reader
 * share the same keys, and the readers put a default where a key is missing or holds another type,
 * so they report no error.
 */
#include "columns.h"

#include "server/engine/json_text.h"

namespace vorta::server::columns {

QByteArray rules_text(const TableRules& r) {
    engine::JsonText w;
    w.open('{');
    w.key("setCount").integer(r.set_count);
    // Some keys differ from their fields: baraj is kept as minBaraj and escalating as arttirmali.
    // A key renamed here but not in rules_from_json() would quietly load the default.
    w.key("minBaraj").integer(r.baraj);
    w.key("minMoveTime").integer(r.move_secs);
    w.key("arttirmali").boolean(r.escalating);
    w.key("entryChips").integer(r.entry_chips);
    w.key("minWinsRequired").integer(r.min_wins_required);
    w.key("minGamesRequired").integer(r.min_games_required);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

TableRules rules_from_json(const QJsonObject& j) {
    TableRules r;
    // The field itself is passed as the fallback, so a missing key leaves the default that
    // TableRules gives it.
    r.set_count = j.value(QStringLiteral("setCount")).toInt(r.set_count);
    r.baraj = j.value(QStringLiteral("minBaraj")).toInt(r.baraj);
    r.move_secs = j.value(QStringLiteral("minMoveTime")).toInt(r.move_secs);
    r.escalating = j.value(QStringLiteral("arttirmali")).toBool(r.escalating);
    // toInteger() reads 64 bits: 3000000000 comes through whole, where toInt() would return the
    // fallback.
    r.entry_chips = j.value(QStringLiteral("entryChips")).toInteger(r.entry_chips);
    // Rules stored without these two keys load with 0 for both, whatever TableRules starts them
    // with.
    r.min_wins_required = j.value(QStringLiteral("minWinsRequired")).toInt(0);
    r.min_games_required = j.value(QStringLiteral("minGamesRequired")).toInt(0);
    return r;
}

QByteArray seats_text(const std::vector<Seat>& seats) {
    engine::JsonText w;
    w.open('[');
    for (const Seat& s : seats) {
        w.open('{');
        w.key("seatIndex").integer(s.seat_index);
        w.key("user").text(s.user_id);
        w.key("ready").boolean(s.ready);
        w.key("isAI").boolean(s.is_ai);
        w.key("aiName").text(s.ai_name);
        w.close('}');
    }
    w.close(']');
    return QByteArray::fromStdString(w.out);
}

std::vector<Seat> seats_from_json(const QJsonArray& json) {
    std::vector<Seat> out;
    for (const QJsonValue& v : json) {
        // An entry that is not an object reads as an empty one and still yields a seat: index 0,
        // no user, not ready, not a bot.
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

} // namespace vorta::server::columns
