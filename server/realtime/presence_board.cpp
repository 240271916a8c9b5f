/*
 * Keeps one entry per online user and turns the entries into per-table views and the frames that
 * carry them. Arrivals, departures and table changes update the entries or mark users as moved,
 * then arm a single timer whose timeout emits push_due. Moved users are looked up in the lobby
 * only when a view is next asked for: view_for runs refresh first, then takes the table's cached
 * view or has make_view build it. The static frame writers work on finished views alone and touch
 * no board state.
 */
#include "presence_board.h"

#include "protocol/names.h"
#include "protocol/presence_order.h"
#include "server/wire/wire_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace vorta::server {

namespace key = protocol::presence_key;

// Held by pointer in _online, so its address stays put while _order refers to it. The username is
// the sort key there and must not change while the entry is listed.
struct PresenceBoard::Entry {
    QString user_id;
    QString username;
    int connections = 0;
    QString at = QStringLiteral("lobby");
    QString table_id;
    QString table_name;
};

namespace {

int caseless(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive);
}

QJsonObject record_of(const PresenceLine& line) {
    QJsonObject r{{QLatin1String(key::username), line.username}, {QLatin1String(key::at), line.at}};
    if (!line.table_name.isEmpty()) r[QLatin1String(key::table_name)] = line.table_name;
    if (line.near) r[QLatin1String(key::near)] = true;
    return r;
}

QByteArray frame_of(const char* event, const QJsonObject& payload) {
    return wire::event_frame_utf8(event, QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

} // namespace

bool PresenceBoard::Before::operator()(const Entry* a, const Entry* b) const {
    return protocol::presence_before(false, a->username, false, b->username, caseless);
}

PresenceBoard::PresenceBoard(const Accounts& accounts, const Lobby& lobby, PresenceTiming timing,
                             QObject* parent)
    : QObject(parent), _accounts(accounts), _lobby(lobby), _timing(timing) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // Restarted before the signal goes out, so the interval runs from the start of a push, and
        // a change made during the push is already spaced from it.
        _since_push.start();
        emit push_due();
    });
}

PresenceBoard::~PresenceBoard() = default;

void PresenceBoard::schedule() {
    _stale = true;
    if (_timer.isActive()) return; // the push already due takes this change along
    qint64 wait = _timing.delay_ms;
    // With the default 100 and 500 ms, a change 200 ms after the last push waits max(100, 300) =
    // 300 ms; one 450 ms after it waits max(100, 50) = 100 ms. Before the first push only the
    // delay counts.
    if (_since_push.isValid())
        wait = std::max<qint64>(wait, _timing.interval_ms - _since_push.elapsed());
    _timer.start(static_cast<int>(std::max<qint64>(wait, 0)));
}

void PresenceBoard::came(const QString& user_id) {
    if (const auto it = _online.find(user_id); it != _online.end()) {
        ++it->second->connections; // another connection of somebody listed: nothing to show
        return;
    }
    const User* user = _accounts.find(user_id);
    // An id without an account gets no entry, so the matching went() finds nothing and returns
    // early.
    if (!user) return;
    auto e = std::make_unique<Entry>();
    e->user_id = user_id;
    e->username = user->username;
    e->connections = 1;
    Entry& kept = *_online.emplace(user_id, std::move(e)).first->second;
    _order.insert(&kept);
    // The entry starts out in the lobby with no table; being marked as moved makes the next
    // refresh look up its real place.
    _moved.insert(user_id);
    schedule();
}

void PresenceBoard::went(const QString& user_id) {
    const auto it = _online.find(user_id);
    if (it == _online.end()) return;
    Entry& e = *it->second;
    if (--e.connections > 0) return;
    // Must come before the erase from _online: the set's comparison reads the username through the
    // pointer, and that erase destroys the entry.
    _order.erase(&e);
    if (!e.table_id.isEmpty()) {
        auto at = _at_table.find(e.table_id);
        if (at != _at_table.end()) {
            at->remove(user_id);
            if (at->isEmpty()) _at_table.erase(at);
        }
    }
    _moved.remove(user_id);
    _online.erase(it);
    schedule();
}

void PresenceBoard::table_changed(const Table& table) {
    // Those seated now, and those the board last saw there (who may have left it).
    for (const Seat& s : table.seats)
        if (!s.is_ai && _online.contains(s.user_id)) _moved.insert(s.user_id);
    if (const auto at = _at_table.constFind(table.id); at != _at_table.cend()) _moved.unite(*at);
    schedule();
}

void PresenceBoard::table_removed(const QString& table_id) {
    if (const auto at = _at_table.constFind(table_id); at != _at_table.cend()) _moved.unite(*at);
    schedule();
}

void PresenceBoard::place(Entry& e) {
    const Table* table = _lobby.table_of(e.user_id);
    const Presence p = _lobby.presence_of(e.user_id);
    const QString table_id = table ? table->id : QString();
    // e.table_id always names the _at_table set that holds the user, so the old set is left before
    // the new one is joined, and a set that empties is dropped.
    if (table_id != e.table_id) {
        if (!e.table_id.isEmpty()) {
            auto at = _at_table.find(e.table_id);
            if (at != _at_table.end()) {
                at->remove(e.user_id);
                if (at->isEmpty()) _at_table.erase(at);
            }
        }
        if (!table_id.isEmpty()) _at_table[table_id].insert(e.user_id);
        e.table_id = table_id;
    }
    e.at = p.at;
    e.table_name = p.table_name;
}

void PresenceBoard::refresh() {
    if (!_stale) return;
    _stale = false;
    for (const QString& id : std::as_const(_moved))
        if (const auto it = _online.find(id); it != _online.end()) place(*it->second);
    _moved.clear();
    ++_revision;
    // Only one older generation is kept: the last views become _previous, and what _previous held
    // is cleared away.
    _previous.swap(_views);
    _views.clear();
}

PresenceViewPtr PresenceBoard::view_for(const QString& user_id) {
    refresh();
    const Table* table = _lobby.table_of(user_id);
    const QString table_id = table ? table->id : QString();
    if (const auto it = _views.constFind(table_id); it != _views.cend()) return *it;
    PresenceViewPtr view = make_view(table_id);
    // Unchanged since the last revision: the same object, which its holders need not hear.
    if (const auto old = _previous.constFind(table_id); old != _previous.cend() && **old == *view)
        view = *old;
    _views.insert(table_id, view);
    return view;
}

PresenceViewPtr PresenceBoard::make_view(const QString& table_id) const {
    auto view = std::make_shared<PresenceView>();
    view->total = online_count();
    std::vector<const Entry*> near;
    if (const auto at = _at_table.constFind(table_id);
        !table_id.isEmpty() && at != _at_table.cend())
        for (const QString& id : *at)
            if (const auto it = _online.find(id); it != _online.end())
                near.push_back(it->second.get());
    std::sort(near.begin(), near.end(), Before());
    auto line = [](const Entry& e, bool is_near) {
        return PresenceLine{e.username, e.at, e.table_name, is_near};
    };
    for (const Entry* e : near)
        view->lines.push_back(line(*e, true));
    int rest = 0;
    for (auto it = _order.begin(); it != _order.end() && rest < _timing.view_limit; ++it) {
        // Without the check on near, a reader at no table would have the empty id match everybody
        // else at no table and lose them from the list. Those skipped do not count towards
        // view_limit: 4 at the table and a limit of 100 give up to 104 lines.
        if (!near.empty() && (*it)->table_id == table_id) continue; // listed first already
        view->lines.push_back(line(**it, false));
        ++rest;
    }
    return view;
}

QByteArray PresenceBoard::full_frame(const PresenceView& view) {
    QJsonArray users;
    for (const PresenceLine& line : view.lines)
        users.append(record_of(line));
    return frame_of(protocol::event::presence_update,
                    {{QLatin1String(key::users), users}, {QLatin1String(key::total), view.total}});
}

QByteArray PresenceBoard::change_frame(const PresenceView& from, const PresenceView& to) {
    QHash<QString, const PresenceLine*> before;
    for (const PresenceLine& line : from.lines)
        before.insert(line.username, &line);
    QJsonArray changed;
    for (const PresenceLine& line : to.lines) {
        // Taking each match out leaves in `before` just the names missing from `to`. From A, B to
        // B, C with B unchanged, users holds C and gone holds A.
        const PresenceLine* was = before.take(line.username);
        if (!was || !(*was == line)) changed.append(record_of(line));
    }
    QJsonArray gone;
    // Gone means out of this view, not necessarily offline: a user pushed past view_limit by new
    // arrivals lands here too.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        gone.append(it.key());
    QJsonObject payload{{QLatin1String(key::total), to.total}};
    if (!changed.isEmpty()) payload[QLatin1String(key::users)] = changed;
    if (!gone.isEmpty()) payload[QLatin1String(key::gone)] = gone;
    return frame_of(protocol::event::presence_change, payload);
}

} // namespace vorta::server
