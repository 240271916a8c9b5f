/*
 * Builds the path and query of each server request as text, without scheme or host, to be appended
 * to a base URL. The paths come from join, which puts a slash before each part: fixed words from
 * the protocol's names go in as they are, while ids pass through segment first. Optional values
 * such as a cursor are percent-encoded and added as a query after the joined path. Nothing here
 * keeps state, so the functions may be called in any order.
 */
#include "client/services/endpoints.h"

#include "protocol/names.h"

#include <QUrl>

namespace vorta::services::endpoints {
namespace {
namespace path = protocol::path;

// A path of the server's segments and the ids between them, each id one encoded segment.
struct Part {
    // Implicit, so that the protocol's constants can stand directly in the braces given to join.
    // The text is not encoded, which suits fixed words only.
    Part(const char* name) : text(QLatin1String(name)) {}
    static Part id(const QString& value) { return Part(segment(value)); }
    QString text;

private:
    // Private, so a QString put straight into join does not compile: an id can enter only through
    // id(), already encoded.
    explicit Part(QString t) : text(std::move(t)) {}
};
QString join(std::initializer_list<Part> parts) {
    QString out;
    for (const Part& p : parts)
        out += u'/' + p.text;
    return out;
}
} // namespace

// Takes the raw id. One encoded beforehand would be encoded again, since "%" itself becomes "%25":
// "a/b" gives "a%2Fb", but "a%2Fb" gives "a%252Fb".
QString segment(const QString& id) {
    // Unreserved characters only stay as they are; "." and ".." segments are encoded
    // too, so that no URL normalisation can fold them away.
    QString enc = QString::fromLatin1(QUrl::toPercentEncoding(id));
    // Percent-encoding leaves dots alone, so an id of just one or two dots is replaced whole;
    // "a.b" keeps its dot.
    if (enc == QLatin1String(".")) return QStringLiteral("%2E");
    if (enc == QLatin1String("..")) return QStringLiteral("%2E%2E");
    return enc;
}

QString health() {
    return join({path::health});
}
QString auth_login() {
    return join({path::api, path::auth, path::login});
}
QString auth_signup() {
    return join({path::api, path::auth, path::signup});
}
QString auth_me() {
    return join({path::api, path::auth, path::me});
}
QString tables() {
    return join({path::api, path::tables});
}
QString tables_mine() {
    return join({path::api, path::tables, path::mine});
}
QString table(const QString& id) {
    return join({path::api, path::tables, Part::id(id)});
}
QString table_join(const QString& id) {
    return join({path::api, path::tables, Part::id(id), path::join});
}
QString game_watch(const QString& id, const QString& code) {
    // This string has the name of the namespace alias, yet "path::" still finds the alias, because
    // a name before "::" is looked up only among namespaces, types and templates.
    const QString path = join({path::api, path::games, Part::id(id), path::watch});
    return code.isEmpty() ? path
                          : path + u'?' + QLatin1String(path::code_query) + u'=' +
                                QString::fromLatin1(QUrl::toPercentEncoding(code));
}
// A fixed word stands where table_join has the id; the code itself is not part of the path.
QString table_code_join() {
    return join({path::api, path::tables, path::code, path::join});
}
QString table_leave(const QString& id) {
    return join({path::api, path::tables, Part::id(id), path::leave});
}
QString table_ready(const QString& id) {
    return join({path::api, path::tables, Part::id(id), path::ready});
}
QString table_ai(const QString& id) {
    return join({path::api, path::tables, Part::id(id), path::ai});
}
QString table_ai_remove(const QString& id) {
    return join({path::api, path::tables, Part::id(id), path::ai, path::remove});
}
// The id is the table's, not a game's, and the fixed word before it keeps the two apart.
QString game_start(const QString& id) {
    return join({path::api, path::games, path::table, Part::id(id), path::start});
}
QString games_mine_active() {
    return join({path::api, path::games, path::mine, path::active});
}
QString game(const QString& id) {
    return join({path::api, path::games, Part::id(id)});
}
QString game_move(const QString& id) {
    return join({path::api, path::games, Part::id(id), path::move});
}
QString game_surrender(const QString& id) {
    return join({path::api, path::games, Part::id(id), path::surrender});
}
// Without closed tables the parameter is left out rather than sent as 0.
QString admin_tables(bool include_closed) {
    const QString list = join({path::api, path::admin, path::tables});
    return include_closed ? list + u'?' + QLatin1String(path::all_query) + QStringLiteral("=1")
                          : list;
}
QString admin_table(const QString& id) {
    return join({path::api, path::admin, path::tables, Part::id(id)});
}
QString admin_table_game(const QString& id) {
    return join({path::api, path::admin, path::tables, Part::id(id), path::game});
}
QString admin_settings() {
    return join({path::api, path::admin, path::settings});
}
QString admin_game(const QString& id) {
    return join({path::api, path::admin, path::games, Part::id(id)});
}

// Pass the cursor unencoded, since it is encoded here; a "&" or "=" in it then cannot start
// another parameter.
QString history_page(const QString& cursor) {
    const QString list = join({path::api, path::history});
    if (cursor.isEmpty()) return list;
    return list + u'?' + QLatin1String(path::after_query) + u'=' +
           QString::fromLatin1(QUrl::toPercentEncoding(cursor));
}
QString history_game(const QString& id) {
    return join({path::api, path::history, Part::id(id)});
}
QString history_stats() {
    return join({path::api, path::history, path::stats});
}

QString standings_page(const QString& cursor) {
    const QString list = join({path::api, path::standings});
    if (cursor.isEmpty()) return list;
    return list + u'?' + QLatin1String(path::after_query) + u'=' +
           QString::fromLatin1(QUrl::toPercentEncoding(cursor));
}

QString friends() {
    return join({path::api, path::friends});
}
QString friend_requests() {
    return join({path::api, path::friends, path::requests});
}
QString friend_answer(const QString& id, bool accept) {
    return join({path::api, path::friends, path::requests, Part::id(id),
                 accept ? path::accept : path::decline});
}
QString friend_of(const QString& id) {
    return join({path::api, path::friends, Part::id(id)});
}
QString friend_block(const QString& id) {
    return join({path::api, path::friends, path::blocks, Part::id(id)});
}
QString table_invite(const QString& id) {
    return join({path::api, path::tables, Part::id(id), path::invite});
}
QString invitations() {
    return join({path::api, path::invitations});
}
// The id is the table's; the invitation has none of its own here.
QString invitation_decline(const QString& id) {
    return join({path::api, path::invitations, Part::id(id), path::decline});
}

} // namespace vorta::services::endpoints
