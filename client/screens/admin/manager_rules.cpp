/*
 * Turns a table document into the strings and style keys that the table manager shows. The
 * functions keep no state: each one reads the document, fills a template from manager_texts and
 * returns the result. Status words pass through status_look alone, so a row's title and its colour
 * class come from one mapping.
 */
#include "admin/manager_rules.h"

#include "admin/manager_texts.h"
#include "client/common/utf8.h"
#include "client/services/texts.h"
#include "protocol/names.h"

#include <QStringList>

namespace vorta::manager {

namespace T = manager_texts;

namespace {} // namespace

// For waiting, ready and playing the style key is the incoming status itself, so those words must
// stay equal to the style names; both ended states share "closed".
StatusLook status_look(const QString& status) {
    if (status == QLatin1String(protocol::status::waiting)) return {u8(T::WAITING), status};
    if (status == QLatin1String("ready")) return {u8(T::READY), status};
    if (status == QLatin1String(protocol::status::playing)) return {u8(T::PLAYING), status};
    if (status == QLatin1String(protocol::status::finished))
        return {u8(T::FINISHED), QStringLiteral("closed")};
    if (status == QLatin1String(protocol::status::cancelled))
        return {u8(T::CANCELLED), QStringLiteral("closed")};
    // A status outside the list is shown as received behind a bullet and styled as closed.
    return {u8(T::OTHER).arg(status), QStringLiteral("closed")};
}

QString row_title(const services::TableDoc& table) {
    // One arg call with three strings fills the placeholders in a single pass, so a "%2" inside a
    // table name stays plain text.
    return u8(T::ROW_TITLE)
        .arg(status_look(table.status()).text, table.name(), table.creator_name());
}

QString row_rules(const services::TableDoc& table) {
    const services::TableRulesDoc r = table.rules();
    // Each chained arg fills the lowest placeholder number still left, so the order of the calls
    // must follow %1 to %6.
    return u8(T::ROW_RULES)
        .arg(table.capacity())
        .arg(r.set_count)
        .arg(r.baraj)
        .arg(r.min_move_time)
        .arg(u8(r.arttirmali ? T::KDV : T::PLAIN))
        .arg(r.entry_chips);
}

QString row_seats(const services::TableDoc& table) {
    const std::vector<services::SeatRecord> seats = table.seats();
    QStringList names;
    for (const services::SeatRecord& s : seats) {
        if (s.is_ai()) {
            // Bots leave the loop here and so never carry the ready mark.
            names << u8(T::BOT_SEAT).arg(s.ai_name().isEmpty() ? u8(T::BOT_UNNAMED) : s.ai_name());
            continue;
        }
        QString name = s.username();
        if (name.isEmpty()) name = u8(services::texts::unknown_username);
        if (s.ready()) name += u8(T::READY_MARK);
        names << name;
    }
    const QString list = names.isEmpty() ? u8(T::NO_SEATS) : names.join(QStringLiteral(", "));
    // The joined names go in last, so a "%1" in a user name is not filled by a later arg. Two of
    // four seats taken might read "Koltuklar (2/4): ada, BOT bot".
    return u8(T::ROW_SEATS).arg(seats.size()).arg(table.capacity()).arg(list);
}

QString id_tail(const QString& id) {
    // An id of 18 characters or fewer gives an empty text.
    return id.mid(18);
}

QString short_date(const QString& created_at) {
    // In "YYYY-MM-DDThh:mm" the minutes end at the 16th character, so a shorter text can't be cut.
    // The time is only sliced, not converted to local time.
    if (created_at.size() < 16) return created_at;
    return created_at.mid(5, 5) + u' ' + created_at.mid(11, 5);
}

QString row_meta(const services::TableDoc& table) {
    return u8(T::ROW_META).arg(id_tail(table.id()), short_date(table.created_at()));
}

QString creator_name_or_unknown(const services::TableDoc& table) {
    const QString name = table.creator_name();
    return name.isEmpty() ? u8(services::texts::unknown_username) : name;
}

} // namespace vorta::manager
