/*
 * Turns the JSON of server documents into typed values. Apart from TableRulesDoc, which is filled
 * with values at once, the records hold just their raw object, and the getters read it anew on
 * every call. Plain keys go through the key_ helpers, references to other documents through uid_of
 * or reference_username. Lists become vectors of further records, each wrapping its own object.
 */
#include "client/services/documents.h"

#include "client/services/json_read.h"
#include "client/services/texts.h"
#include "protocol/names.h"

#include <QJsonArray>

namespace vorta::services {

namespace doc = protocol::doc;
namespace {

QString key_text(const QJsonObject& o, const char* key) {
    return json_text(o.value(QLatin1String(key)));
}
// The fallback is the answer for a key without a usable number. Seat getters pass -1, because 0
// could be taken for a real seat.
int key_int(const QJsonObject& o, const char* key, int fallback = 0) {
    return json_int(o.value(QLatin1String(key)), fallback);
}
bool key_bool(const QJsonObject& o, const char* key) {
    return json_bool(o.value(QLatin1String(key)));
}

// A reference may be a bare id or an embedded object. Just the object can carry a name, so
// anything else gives empty text.
QString reference_username(const QJsonValue& ref) {
    return ref.isObject() ? json_text(ref.toObject().value(QLatin1String(doc::username)))
                          : QString{};
}

} // namespace

QString UserRecord::id() const {
    return key_text(raw, doc::id);
}
QString UserRecord::username() const {
    return key_text(raw, doc::username);
}
bool UserRecord::is_admin() const {
    return key_bool(raw, doc::is_admin);
}
int UserRecord::chips() const {
    return key_int(raw, doc::chips);
}

int SeatRecord::seat_index() const {
    return key_int(raw, doc::seat_index, -1);
}
QString SeatRecord::user_id() const {
    return uid_of(raw.value(QLatin1String(doc::user)));
}
QString SeatRecord::username() const {
    return reference_username(raw.value(QLatin1String(doc::user)));
}
bool SeatRecord::ready() const {
    return key_bool(raw, doc::ready);
}
bool SeatRecord::is_ai() const {
    return key_bool(raw, doc::is_ai);
}
QString SeatRecord::ai_name() const {
    return key_text(raw, doc::ai_name);
}

QString TableDoc::id() const {
    return document_id(raw);
}

QString TableDoc::name() const {
    const QString n = key_text(raw, doc::name);
    return n.isEmpty() ? QString::fromUtf8(texts::default_table_name) : n;
}

QString TableDoc::status() const {
    return key_text(raw, doc::status);
}

bool TableDoc::is_closed() const {
    const QString s = status();
    return s == QLatin1String(protocol::status::finished) ||
           s == QLatin1String(protocol::status::cancelled);
}

// Without a rules object the keys are looked up in an empty one, which leaves the numbers at 0 and
// the flag false. baraj is filled from the min_baraj key.
TableRulesDoc TableDoc::rules() const {
    const QJsonObject r = json_object(raw.value(QLatin1String(doc::rules)));
    TableRulesDoc out;
    out.set_count = key_int(r, doc::set_count);
    out.baraj = key_int(r, doc::min_baraj);
    out.min_move_time = key_int(r, doc::min_move_time);
    out.arttirmali = key_bool(r, doc::arttirmali);
    out.entry_chips = key_int(r, doc::entry_chips);
    return out;
}

int TableDoc::capacity() const {
    // The fallback is 4 rather than 0, which would read as a table without room for anybody.
    return key_int(raw, doc::capacity, 4);
}

// Entries that are not objects are skipped, so a position in the result is not a seat number: from
// [object, null, object] the second record is the third entry. Use seat_index() to tell the seat.
std::vector<SeatRecord> TableDoc::seats() const {
    std::vector<SeatRecord> out;
    for (const QJsonValue& s : json_array(raw.value(QLatin1String(doc::seats))))
        if (s.isObject()) out.push_back(SeatRecord{s.toObject()});
    return out;
}

QString TableDoc::code() const {
    // The private flag decides, not the presence of a code: a code in a public table's document is
    // not passed on.
    return key_bool(raw, doc::is_private) ? key_text(raw, doc::private_code) : QString();
}

QString TableDoc::creator_id() const {
    return uid_of(raw.value(QLatin1String(doc::creator)));
}
QString TableDoc::creator_name() const {
    return reference_username(raw.value(QLatin1String(doc::creator)));
}
QString TableDoc::current_game() const {
    return uid_of(raw.value(QLatin1String(doc::current_game)));
}
QString TableDoc::created_at() const {
    return key_text(raw, doc::created_at);
}

QString PresenceRecord::username() const {
    const QJsonValue v = raw.value(QLatin1String(protocol::presence_key::username));
    return v.isUndefined() || v.isNull() ? QString::fromUtf8(texts::unknown_username)
                                         : json_text(v);
}

QString PresenceRecord::at() const {
    return key_text(raw, protocol::presence_key::at);
}

// Unlike TableDoc::name, which also replaces an empty text, this uses the default name just for a
// missing or null key.
QString PresenceRecord::table_name() const {
    const QJsonValue v = raw.value(QLatin1String(protocol::presence_key::table_name));
    return v.isUndefined() || v.isNull() ? QString::fromUtf8(texts::default_table_name)
                                         : json_text(v);
}

int SettingsRecord::max_open_tables() const {
    return key_int(raw, doc::max_open_tables);
}
int SettingsRecord::open_count() const {
    return key_int(raw, doc::open_count);
}

int PlayerRecord::seat() const {
    return key_int(raw, doc::seat, -1);
}
QString PlayerRecord::user_id() const {
    return uid_of(raw.value(QLatin1String(doc::user)));
}
QString PlayerRecord::name() const {
    return key_text(raw, doc::name);
}
bool PlayerRecord::is_ai() const {
    return key_bool(raw, doc::is_ai);
}
QString PlayerRecord::ai_name() const {
    return key_text(raw, doc::ai_name);
}

QString GameDoc::id() const {
    return document_id(raw);
}
QString GameDoc::status() const {
    return key_text(raw, doc::status);
}
QString GameDoc::table() const {
    return uid_of(raw.value(QLatin1String(doc::table)));
}

// Skips entries that are not objects, as TableDoc::seats does, so go by seat() and not by the
// position.
std::vector<PlayerRecord> GameDoc::players() const {
    std::vector<PlayerRecord> out;
    for (const QJsonValue& p : json_array(raw.value(QLatin1String(doc::players))))
        if (p.isObject()) out.push_back(PlayerRecord{p.toObject()});
    return out;
}

QJsonObject GameDoc::engine_state() const {
    return json_object(raw.value(QLatin1String(doc::engine_state)));
}

int EngineView::current_turn_seat() const {
    return key_int(raw, doc::current_turn_seat, -1);
}

QStringList EngineView::hand_of(int seat) const {
    for (const QJsonValue& p : json_array(raw.value(QLatin1String(doc::players)))) {
        const QJsonObject player = json_object(p);
        // An entry without a seat key would read as -1 and so match a search for -1, which is what
        // current_turn_seat() gives when no turn is set. The presence test keeps such an entry
        // out.
        if (!player.contains(QLatin1String("seat")) || key_int(player, doc::seat, -1) != seat)
            continue;
        QStringList cards;
        for (const QJsonValue& c : json_array(player.value(QLatin1String(doc::hand))))
            if (c.isString()) cards << c.toString();
        // The first matching entry ends the search even when its hand is empty; a later entry with
        // the same seat is not looked at.
        return cards;
    }
    return {};
}

} // namespace vorta::services
