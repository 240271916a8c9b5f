/*
 * Turns a table document and the user's id into what the waiting room shows. The functions keep no
 * state and touch no widgets, so the same input gives the same rows and texts. An empty string
 * tells the caller there is nothing to show.
 */
#include "table/waiting_rules.h"

#include "client/common/utf8.h"
#include "client/services/texts.h"
#include "screen_texts.h"
#include "table/waiting_texts.h"

namespace vorta::waiting {

namespace T = waiting_texts;

namespace {} // namespace

// Without the test for an empty id, a user not yet known would match a table whose creator id is
// empty too.
bool is_creator(const services::TableDoc& table, const QString& my_id) {
    return !my_id.isEmpty() && table.creator_id() == my_id;
}

// With capacity 4 and records at seats 0, 2 and 2, rows 1 and 3 are empty and row 2 shows the
// second of its records. `holder` points into `seats`, which therefore has to live through the
// loop.
std::vector<SeatRow> seat_rows(const services::TableDoc& table, const QString& my_id) {
    const int capacity = table.capacity();
    const bool creator = is_creator(table, my_id);
    const std::vector<services::SeatRecord> seats = table.seats();
    std::vector<SeatRow> rows;
    for (int i = 0; i < capacity; ++i) {
        const services::SeatRecord* holder = nullptr;
        for (const services::SeatRecord& s : seats)
            if (s.seat_index() == i) holder = &s;
        SeatRow row;
        row.index = i;
        if (!holder) {
            row.text = u8(T::SEAT_EMPTY).arg(i);
            row.control = creator ? SeatControl::add_bot : SeatControl::none;
            rows.push_back(row);
            continue;
        }
        row.empty = false;
        row.ready = holder->ready();
        if (holder->is_ai()) {
            const QString name = holder->ai_name().isEmpty() ? u8(screen_texts::DEFAULT_BOT_NAME)
                                                             : holder->ai_name();
            row.text = u8(T::SEAT_TAKEN).arg(i).arg(name + u8(T::BOT_MARK));
            row.control = creator ? SeatControl::remove_bot : SeatControl::seated_badge;
        } else {
            const QJsonValue user = holder->raw.value(QLatin1String("user"));
            // The fallback depends on what is missing: no user object gives the general player
            // word, an object without a name gives the unknown-user text. The user's own seat
            // overrides both.
            QString name = user.isObject() ? holder->username() : u8(T::PLAYER);
            if (user.isObject() && name.isEmpty()) name = u8(services::texts::unknown_username);
            row.mine = !my_id.isEmpty() && holder->user_id() == my_id;
            if (row.mine) name = u8(T::ME);
            // The name is filled in last, so a "%1" inside it is not taken for a placeholder.
            row.text = u8(T::SEAT_TAKEN).arg(i).arg(name);
            row.control = SeatControl::seated_badge;
        }
        rows.push_back(row);
    }
    return rows;
}

// Bots count as players here. At capacity 4 the button shows with 2 or 3 seats taken, not with 1
// or 4.
bool shows_start(const services::TableDoc& table, const QString& my_id) {
    const int players = int(table.seats().size());
    return is_creator(table, my_id) && players >= 2 && players < table.capacity();
}

QString full_table_text(const services::TableDoc& table) {
    const int capacity = table.capacity();
    if (int(table.seats().size()) < capacity) return {};
    // Both numbers are the capacity, so five records at a table for four still read 4/4.
    return u8(T::FULL).arg(capacity).arg(capacity);
}

QString bots_fill_text(const services::TableDoc& table) {
    // Measured against the game's seats, not the capacity: a full table for two still gets the
    // note.
    return int(table.seats().size()) < GAME_SEATS ? u8(T::BOTS_FILL) : QString();
}

QString rules_line(const services::TableDoc& table) {
    const services::TableRulesDoc r = table.rules();
    // The last mark brings its own separator, so without it the line ends cleanly after the
    // seconds.
    return u8(T::RULES_LINE)
        .arg(r.set_count)
        .arg(r.baraj)
        .arg(r.min_move_time)
        .arg(r.arttirmali ? u8(T::KDV_MARK) : QString());
}

} // namespace vorta::waiting
