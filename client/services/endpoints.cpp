#include "client/services/endpoints.h"

#include <QUrl>

namespace vorta::services::endpoints {
namespace {
QString with_id(const char* before, const QString& id, const char* after = "") {
    return QLatin1String(before) + segment(id) + QLatin1String(after);
}
} // namespace

QString segment(const QString& id) {
    // Unreserved characters only stay as they are; "." and ".." segments are encoded
    // too, so that no URL normalisation can fold them away.
    QString enc = QString::fromLatin1(QUrl::toPercentEncoding(id));
    if (enc == QLatin1String(".")) return QStringLiteral("%2E");
    if (enc == QLatin1String("..")) return QStringLiteral("%2E%2E");
    return enc;
}

QString health() { return QStringLiteral("/health"); }
QString auth_login() { return QStringLiteral("/api/auth/login"); }
QString auth_signup() { return QStringLiteral("/api/auth/signup"); }
QString auth_me() { return QStringLiteral("/api/auth/me"); }
QString tables() { return QStringLiteral("/api/tables"); }
QString tables_mine() { return QStringLiteral("/api/tables/mine"); }
QString table(const QString& id) { return with_id("/api/tables/", id); }
QString table_join(const QString& id) { return with_id("/api/tables/", id, "/join"); }
QString table_leave(const QString& id) { return with_id("/api/tables/", id, "/leave"); }
QString table_ready(const QString& id) { return with_id("/api/tables/", id, "/ready"); }
QString table_ai(const QString& id) { return with_id("/api/tables/", id, "/ai"); }
QString table_ai_remove(const QString& id) { return with_id("/api/tables/", id, "/ai/remove"); }
QString game_start(const QString& id) { return with_id("/api/games/table/", id, "/start"); }
QString games_mine_active() { return QStringLiteral("/api/games/mine/active"); }
QString game(const QString& id) { return with_id("/api/games/", id); }
QString game_move(const QString& id) { return with_id("/api/games/", id, "/move"); }
QString game_surrender(const QString& id) { return with_id("/api/games/", id, "/surrender"); }
QString admin_tables(bool include_closed) {
    return include_closed ? QStringLiteral("/api/admin/tables?all=1") : QStringLiteral("/api/admin/tables");
}
QString admin_table(const QString& id) { return with_id("/api/admin/tables/", id); }
QString admin_table_game(const QString& id) { return with_id("/api/admin/tables/", id, "/game"); }
QString admin_settings() { return QStringLiteral("/api/admin/settings"); }
QString admin_game(const QString& id) { return with_id("/api/admin/games/", id); }

} // namespace vorta::services::endpoints
