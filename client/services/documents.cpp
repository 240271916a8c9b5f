#include "client/services/documents.h"

#include "client/services/json_read.h"
#include "client/services/texts.h"
#include "protocol/names.h"

#include <QJsonArray>

namespace vorta::services {
namespace {

QString key_text(const QJsonObject& o, const char* key) { return json_text(o.value(QLatin1String(key))); }
int key_int(const QJsonObject& o, const char* key, int fallback = 0) {
    return json_int(o.value(QLatin1String(key)), fallback);
}
bool key_bool(const QJsonObject& o, const char* key) { return json_bool(o.value(QLatin1String(key))); }

QString reference_username(const QJsonValue& ref) {
    return ref.isObject() ? json_text(ref.toObject().value(QLatin1String("username"))) : QString{};
}

} // namespace

QString UserRecord::id() const { return key_text(raw, "id"); }
QString UserRecord::username() const { return key_text(raw, "username"); }
bool UserRecord::is_admin() const { return key_bool(raw, "isAdmin"); }
int UserRecord::chips() const { return key_int(raw, "chips"); }

int SeatRecord::seat_index() const { return key_int(raw, "seatIndex", -1); }
QString SeatRecord::user_id() const { return uid_of(raw.value(QLatin1String("user"))); }
QString SeatRecord::username() const { return reference_username(raw.value(QLatin1String("user"))); }
bool SeatRecord::ready() const { return key_bool(raw, "ready"); }
bool SeatRecord::is_ai() const { return key_bool(raw, "isAI"); }
QString SeatRecord::ai_name() const { return key_text(raw, "aiName"); }

QString TableDoc::id() const { return document_id(raw); }

QString TableDoc::name() const {
    const QString n = key_text(raw, "name");
    return n.isEmpty() ? QString::fromUtf8(texts::default_table_name) : n;
}

QString TableDoc::status() const { return key_text(raw, "status"); }

bool TableDoc::is_closed() const {
    const QString s = status();
    return s == QLatin1String("finished") || s == QLatin1String("cancelled");
}

TableRulesDoc TableDoc::rules() const {
    const QJsonObject r = json_object(raw.value(QLatin1String("rules")));
    TableRulesDoc out;
    out.set_count = key_int(r, "setCount");
    out.baraj = key_int(r, "minBaraj");
    out.min_move_time = key_int(r, "minMoveTime");
    out.arttirmali = key_bool(r, "arttirmali");
    out.entry_chips = key_int(r, "entryChips");
    return out;
}

int TableDoc::capacity() const { return key_int(raw, "capacity", 4); }

std::vector<SeatRecord> TableDoc::seats() const {
    std::vector<SeatRecord> out;
    for (const QJsonValue& s : json_array(raw.value(QLatin1String("seats"))))
        if (s.isObject()) out.push_back(SeatRecord{s.toObject()});
    return out;
}

QString TableDoc::creator_id() const { return uid_of(raw.value(QLatin1String("creator"))); }
QString TableDoc::creator_name() const { return reference_username(raw.value(QLatin1String("creator"))); }
QString TableDoc::current_game() const { return uid_of(raw.value(QLatin1String("currentGame"))); }
QString TableDoc::created_at() const { return key_text(raw, "createdAt"); }

QString PresenceRecord::username() const {
    const QJsonValue v = raw.value(QLatin1String(protocol::presence_key::username));
    return v.isUndefined() || v.isNull() ? QString::fromUtf8(texts::unknown_username) : json_text(v);
}

QString PresenceRecord::at() const { return key_text(raw, protocol::presence_key::at); }

QString PresenceRecord::table_name() const {
    const QJsonValue v = raw.value(QLatin1String(protocol::presence_key::table_name));
    return v.isUndefined() || v.isNull() ? QString::fromUtf8(texts::default_table_name) : json_text(v);
}

int SettingsRecord::max_open_tables() const { return key_int(raw, "maxOpenTables"); }
int SettingsRecord::open_count() const { return key_int(raw, "openCount"); }

int PlayerRecord::seat() const {
    return key_int(raw, "seat", -1);
}
QString PlayerRecord::user_id() const {
    return uid_of(raw.value(QLatin1String("user")));
}
QString PlayerRecord::name() const {
    return key_text(raw, "name");
}
bool PlayerRecord::is_ai() const {
    return key_bool(raw, "isAI");
}
QString PlayerRecord::ai_name() const {
    return key_text(raw, "aiName");
}

QString GameDoc::id() const { return document_id(raw); }
QString GameDoc::status() const { return key_text(raw, "status"); }
QString GameDoc::table() const { return uid_of(raw.value(QLatin1String("table"))); }

std::vector<PlayerRecord> GameDoc::players() const {
    std::vector<PlayerRecord> out;
    for (const QJsonValue& p : json_array(raw.value(QLatin1String("players"))))
        if (p.isObject()) out.push_back(PlayerRecord{p.toObject()});
    return out;
}

QJsonObject GameDoc::engine_state() const { return json_object(raw.value(QLatin1String("engineState"))); }

int EngineView::current_turn_seat() const { return key_int(raw, "currentTurnSeat", -1); }

QStringList EngineView::hand_of(int seat) const {
    for (const QJsonValue& p : json_array(raw.value(QLatin1String("players")))) {
        const QJsonObject player = json_object(p);
        if (!player.contains(QLatin1String("seat")) || key_int(player, "seat", -1) != seat) continue;
        QStringList cards;
        for (const QJsonValue& c : json_array(player.value(QLatin1String("hand"))))
            if (c.isString()) cards << c.toString();
        return cards;
    }
    return {};
}

} // namespace vorta::services
