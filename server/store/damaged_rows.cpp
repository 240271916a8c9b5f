/*
 * Finds the games and tables that cannot be used, marks them in the store and drops them from the
 * loaded state. Rows reported by the load and games whose engine state does not read back go into
 * two maps from id to reason; damage then spreads from a table to its games and from a game to the
 * table that has it as current. One transaction marks them all, and the state is trimmed whether
 * or not it commits.
 */
#include "damaged_rows.h"

#include "server/engine/game.h"

#include <QHash>
#include <QJsonDocument>

namespace vorta::server {

namespace {

// Why the engine state of a game cannot be read; empty when it can.
QString unreadable_engine(const GameRecord& game) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(game.engine, &error);
    // Text that fails to parse gives a null document, so this catches broken JSON as well as a
    // valid array.
    if (!doc.isObject()) return QStringLiteral("engine state not readable JSON");
    QString why;
    if (!engine::Game::from_json(doc.object(), &why))
        return QStringLiteral("engine state unreadable (%1)").arg(why);
    return {};
}

} // namespace

QStringList set_aside_damaged(Store& store, StoredState& state) {
    QHash<QString, QString> bad_tables, bad_games; // id -> why
    // Any kind other than "table" is taken as a game.
    for (const DamagedRow& d : state.damaged)
        (d.kind == u"table" ? bad_tables : bad_games).insert(d.id, d.reason);
    for (const GameRecord& g : state.games)
        if (!bad_games.contains(g.id))
            if (const QString why = unreadable_engine(g); !why.isEmpty())
                bad_games.insert(g.id, why);
    // A game and its table go together: neither holds its players without the other.
    for (const GameRecord& g : state.games)
        if (bad_tables.contains(g.table_id) && !bad_games.contains(g.id))
            bad_games.insert(g.id, QStringLiteral("its table %1 is damaged").arg(g.table_id));
    // This pass must follow the one above, so that it sees the games added there. If game g1 is
    // unreadable and table t1 has it as current, t1 is added here with g1 in its reason.
    for (const Table& t : state.tables)
        if (!bad_tables.contains(t.id) && bad_games.contains(t.current_game))
            bad_tables.insert(t.id, QStringLiteral("its game %1 is damaged").arg(t.current_game));
    if (bad_tables.isEmpty() && bad_games.isEmpty()) return {};

    // Returning false from the work undoes the marks already made, so the store ends up with all
    // of them or none.
    const bool stored = store.transaction([&] {
        for (auto it = bad_games.cbegin(); it != bad_games.cend(); ++it)
            if (!store.set_aside_game(it.key())) return false;
        for (auto it = bad_tables.cbegin(); it != bad_tables.cend(); ++it)
            if (!store.set_aside_table(it.key())) return false;
        return true;
    });
    const QString outcome = stored ? QStringLiteral("set aside")
                                   : QStringLiteral("left out for this run (the store refused "
                                                    "to mark it: %1)")
                                         .arg(store.last_error());
    QStringList lines;
    for (auto it = bad_games.cbegin(); it != bad_games.cend(); ++it)
        lines.append(QStringLiteral("game %1: %2; %3, its players are free again")
                         .arg(it.key(), it.value(), outcome));
    for (auto it = bad_tables.cbegin(); it != bad_tables.cend(); ++it)
        lines.append(QStringLiteral("table %1: %2; %3 as cancelled, its seats are free again")
                         .arg(it.key(), it.value(), outcome));
    // The rows leave the state even when the transaction failed, so the services do not take them
    // in. Unmarked in the store, they can turn up again at the next load.
    std::erase_if(state.games, [&](const GameRecord& g) { return bad_games.contains(g.id); });
    std::erase_if(state.tables, [&](const Table& t) { return bad_tables.contains(t.id); });
    // QHash keeps no fixed order; sorting gives the log a steady one, with the game lines before
    // the table lines.
    lines.sort();
    return lines;
}

} // namespace vorta::server
