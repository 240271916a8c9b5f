/*
 * Turns the server's documents into what the lobby shows and sends, without touching a widget or
 * keeping state between calls. The signature functions boil a list down to a string that can be
 * compared with an earlier one. The presence functions read a full list and then merge changes
 * into it, while others choose a row's buttons and texts. The create panel's rows point at members
 * of CreateChoices, whose body() becomes the request.
 */
#include "lobby/lobby_rules.h"

#include "client/services/json_read.h"
#include "client/services/texts.h"
#include "lobby/lobby_texts.h"
#include "protocol/names.h"
#include "protocol/presence_order.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace vorta::lobby {
namespace doc = protocol::doc;

namespace T = lobby_texts;
namespace key = protocol::presence_key;
using services::json_int;
using services::json_text;

namespace {

bool seats_hold(const QJsonArray& seats, const QString& my_id) {
    // Without this, an empty id would match a seat whose user also reads as an empty id.
    if (my_id.isEmpty()) return false;
    for (const QJsonValue& s : seats)
        if (s.isObject() && services::uid_of(s.toObject().value(QLatin1String("user"))) == my_id)
            return true;
    return false;
}

QJsonArray seats_of(const QJsonObject& table) {
    return services::json_array(table.value(QLatin1String("seats")));
}

} // namespace

bool sits_at(const services::TableDoc& table, const QString& my_id) {
    return seats_hold(seats_of(table.raw), my_id);
}

// A running game g7, an administrator's limit of 20 with 3 open, and one waiting table t1 with two
// seats, one of them the user's, give "g7|s20/3|t1:waiting:2:true,". The order of the tables
// counts too, so a reordered list gives another signature.
QString list_signature(const QString& active_game_id,
                       const std::optional<services::SettingsRecord>& admin_settings,
                       const QJsonArray& tables, const QString& my_id) {
    QString sig;
    sig.reserve(64 + tables.size() * 48);
    sig += active_game_id;
    sig += u'|';
    // Without settings the whole part is left out, so gaining or losing them changes the signature
    // even if the tables stay the same.
    if (admin_settings) {
        sig += u's';
        sig += QString::number(admin_settings->max_open_tables());
        sig += u'/';
        sig += QString::number(admin_settings->open_count());
        sig += u'|';
    }
    for (const QJsonValue& v : tables) {
        const QJsonObject t = services::json_object(v);
        const QJsonArray seats = seats_of(t);
        sig += services::document_id(t);
        sig += u':';
        sig += json_text(t.value(QLatin1String("status")));
        sig += u':';
        sig += QString::number(seats.size());
        sig += u':';
        sig += seats_hold(seats, my_id) ? QLatin1String("true") : QLatin1String("false");
        sig += u',';
    }
    return sig;
}

PresenceList presence_list(const QJsonObject& update) {
    PresenceList list;
    list.users = services::json_array(update.value(QLatin1String(key::users)));
    const QJsonValue total = update.value(QLatin1String(key::total));
    // The total is never below the records at hand: a count of 3 with 5 records reads as 5, a
    // count of 40 stays 40.
    list.total =
        total.isDouble() ? std::max(total.toInt(), int(list.users.size())) : int(list.users.size());
    return list;
}

// Records are matched by user name, compared exactly. A changed record replaces the old one as a
// whole, so fields it lacks are not carried over. A name in both the gone and the changed lists
// ends up in the list, since the changed records are added after the removal.
void apply_presence_change(PresenceList& list, const QJsonObject& change) {
    const QJsonArray changed = services::json_array(change.value(QLatin1String(key::users)));
    QSet<QString> out;
    for (const QJsonValue& name : services::json_array(change.value(QLatin1String(key::gone))))
        out.insert(json_text(name));
    for (const QJsonValue& v : changed)
        out.insert(json_text(services::json_object(v).value(QLatin1String(key::username))));
    std::vector<QJsonObject> records;
    for (const QJsonValue& v : std::as_const(list.users)) {
        const QJsonObject r = services::json_object(v);
        if (!out.contains(json_text(r.value(QLatin1String(key::username))))) records.push_back(r);
    }
    for (const QJsonValue& v : changed)
        records.push_back(services::json_object(v));
    // The whole list is sorted again, by the near flag and the name without regard to case. Being
    // stable, the sort keeps records that compare equal in their order, those already held before
    // the changed ones.
    std::stable_sort(
        records.begin(), records.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return protocol::presence_before(a.value(QLatin1String(key::near)).toBool(),
                                             json_text(a.value(QLatin1String(key::username))),
                                             b.value(QLatin1String(key::near)).toBool(),
                                             json_text(b.value(QLatin1String(key::username))),
                                             [](const QString& x, const QString& y) {
                                                 return x.compare(y, Qt::CaseInsensitive);
                                             });
        });
    list.users = QJsonArray();
    for (const QJsonObject& r : records)
        list.users.append(r);
    const QJsonValue total = change.value(QLatin1String(key::total));
    // A change without a count keeps the total held, so two names gone from a total of 40 leave 40
    // unless the server sends a new number. The result is again at least the number of records.
    list.total = std::max(total.isDouble() ? total.toInt() : list.total, int(list.users.size()));
}

QString presence_signature(const PresenceList& list) {
    QString sig = QString::number(list.total) + u'|';
    for (const QJsonValue& v : list.users) {
        const QJsonObject u = services::json_object(v);
        sig += json_text(u.value(QLatin1String(key::username)));
        sig += u':';
        sig += json_text(u.value(QLatin1String(key::at)));
        sig += u':';
        sig += json_text(u.value(QLatin1String(key::table_name)));
        sig += u',';
    }
    return sig;
}

// On a table in play with a current game, a stranger gets watch alone, a seated user enter alone,
// and a seated administrator both. On a waiting or ready table a stranger gets join and nobody
// gets watch.
RowButtons row_buttons(const services::TableDoc& table, const QString& my_id, bool admin) {
    RowButtons b;
    const QString status = table.status();
    if (sits_at(table, my_id))
        b.main = MainButton::enter;
    else if (status == QLatin1String(protocol::status::waiting) ||
             status == QLatin1String(protocol::status::ready))
        b.main = MainButton::join;
    // An administrator watches every hand; anybody else a game not their own, without them.
    b.watch = status == QLatin1String(protocol::status::playing) &&
              !table.current_game().isEmpty() && (admin || b.main != MainButton::enter);
    b.remove = admin;
    return b;
}

QString row_info(const services::TableDoc& table, bool admin) {
    const services::TableRulesDoc rules = table.rules();
    const QString tail = admin ? QString::fromUtf8(T::ROW_STATUS_SEPARATOR) + table.status()
                               : QString::fromUtf8(T::ROW_PLAYERS);
    return QString::fromUtf8(T::ROW_INFO)
        .arg(rules.set_count)
        .arg(rules.baraj)
        .arg(seats_of(table.raw).size())
        .arg(table.capacity())
        .arg(tail);
}

// The lobby's mark and text are the starting values, so a place other than "table" or "game" is
// shown as the lobby and gets its style class.
PresenceLine presence_line(const services::PresenceRecord& record) {
    const QString at = record.at();
    const char* mark = T::MARK_LOBBY;
    QString where = QString::fromUtf8(T::IN_LOBBY);
    QString cls = QStringLiteral("lobby");
    if (at == QLatin1String("table")) {
        mark = T::MARK_TABLE;
        where = QString::fromUtf8(T::AT_TABLE).arg(record.table_name());
        cls = at;
    } else if (at == QLatin1String("game")) {
        mark = T::MARK_GAME;
        where = QString::fromUtf8(T::AT_GAME).arg(record.table_name());
        cls = at;
    }
    // The three texts go in with one arg call, so a "%3" inside a user name is not taken for a
    // marker.
    return {
        QString::fromUtf8(T::PRESENCE_LINE).arg(QString::fromUtf8(mark), record.username(), where),
        cls};
}

int card_limit(const services::SettingsRecord& settings) {
    return json_int(settings.raw.value(QLatin1String("maxOpenTables")), 20);
}

QString limit_line(const services::SettingsRecord& settings) {
    return QString::fromUtf8(T::LIMIT_LINE).arg(card_limit(settings)).arg(settings.open_count());
}

// Limits stay within 1 to 500: 0 becomes 1 and 900 becomes 500.
int clamp_limit(int limit) {
    return std::clamp(limit, 1, 500);
}

// The choices are ints so that one kind of member pointer serves every row; the two yes/no ones
// become JSON booleans here.
QJsonObject CreateChoices::body() const {
    QJsonObject body{{QLatin1String(doc::set_count), set_count},
                     {QLatin1String(doc::arttirmali), escalating != 0},
                     {QLatin1String(doc::min_baraj), baraj},
                     {QLatin1String(doc::min_move_time), move_time},
                     {QLatin1String(doc::min_wins_required), 0},
                     {QLatin1String(doc::min_games_required), 0},
                     {QLatin1String(doc::entry_chips), 0},
                     {QLatin1String(doc::capacity), capacity}};
    // A public table's request is as it always was.
    if (private_table != 0) body.insert(QLatin1String(protocol::body::private_table), true);
    return body;
}

// The number after each list says how many options count; zeros beyond it only fill the array of
// four. Capacity thus offers 2, 3 and 4, while the 0 in the last two rows is a real option. A new
// row needs the array's size raised here and in the header.
const std::array<ChoiceRow, 6>& choice_rows() {
    static const std::array<ChoiceRow, 6> rows{{
        {T::ROW_CAPACITY, &CreateChoices::capacity, {2, 3, 4, 0}, 3},
        {T::ROW_SETS, &CreateChoices::set_count, {5, 7, 9, 13}, 4},
        {T::ROW_BARAJ, &CreateChoices::baraj, {51, 71, 101, 0}, 3},
        {T::ROW_MOVE_TIME, &CreateChoices::move_time, {30, 60, 90, 0}, 3},
        {T::ROW_KDV, &CreateChoices::escalating, {0, 1, 0, 0}, 2},
        {T::ROW_PRIVATE, &CreateChoices::private_table, {0, 1, 0, 0}, 2},
    }};
    return rows;
}

// The row is recognised by the member it points to, not by its label. Both yes/no rows share the
// same pair of words; the others show the bare number.
QString option_text(const ChoiceRow& row, int value) {
    if (row.field == &CreateChoices::escalating || row.field == &CreateChoices::private_table)
        return QString::fromUtf8(value ? T::KDV_ON : T::KDV_OFF);
    return QString::number(value);
}

bool says_already_seated(const QString& error) {
    // Turkish capitals: "İ" and "ı" have no plain case fold onto "i".
    QString folded = error;
    // Turns "İ" and "ı" into "i", so "KAYITLI" and "kayıtlı" still differ in the plain "I" until
    // the case-insensitive search below. Only the server's text is folded, so the phrase searched
    // for has to be written without these two letters.
    folded.replace(QChar(0x0130), u'i').replace(QChar(0x0131), u'i');
    return folded.contains(QString::fromUtf8(T::ALREADY_SEATED), Qt::CaseInsensitive);
}

} // namespace vorta::lobby
