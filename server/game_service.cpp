#include "game_service.h"

#include "engine/texts.h"
#include "ids.h"
#include "texts.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtGlobal>
#include <algorithm>

namespace vorta::server {

namespace {

QJsonObject engine_rules(const TableRules& rules) {
    return QJsonObject{{QStringLiteral("setCount"), rules.set_count},
                       {QStringLiteral("baraj"), rules.min_baraj},
                       {QStringLiteral("kdv"), rules.arttirmali},
                       {QStringLiteral("moveSecs"), rules.min_move_time}};
}

QString bot_name_for(int seat) {
    return QString::fromUtf8(texts::bot_name).arg(seat + 1);
}

// The four seats of the game: the table's seats where it has them, bots elsewhere.
std::vector<GamePlayer> players_for(const Table& table) {
    std::vector<GamePlayer> players;
    for (int seat = 0; seat < engine::SEATS; ++seat) {
        GamePlayer p;
        p.seat = seat;
        if (const Seat* s = table.seat_at(seat)) {
            p.user_id = s->is_ai ? QString() : s->user_id;
            p.is_ai = s->is_ai;
            p.ai_name = s->ai_name;
        } else {
            p.is_ai = true;
        }
        if (p.is_ai && p.ai_name.isEmpty()) p.ai_name = bot_name_for(seat);
        players.push_back(p);
    }
    return players;
}

std::vector<engine::Seating> seatings(const std::vector<GamePlayer>& players) {
    std::vector<engine::Seating> out;
    for (const GamePlayer& p : players)
        out.push_back({p.is_ai, p.user_id, p.name, p.ai_name});
    return out;
}

int seat_of(const Game& game, const QString& user_id) {
    const GamePlayer* p = game.player_of_user(user_id);
    return p && !p->surrendered ? p->seat : -1;
}

} // namespace

GameService::GameService(Store& store, Clock clock, SeedSource seeds)
    : _store(store), _clock(std::move(clock)), _seeds(std::move(seeds)) {
    if (!_seeds) _seeds = [] { return QRandomGenerator::system()->generate64(); };
}

void GameService::load(const StoredState& state) {
    for (const Game& g : state.games)
        adopt(g);
}

Game GameService::create_for(const Table& table) const {
    Game game;
    const qint64 now = _clock();
    game.id = ids::new_object_id(now / 1000);
    game.table_id = table.id;
    game.created_at = iso_of(now);
    game.updated_at = game.created_at;
    game.players = players_for(table);
    const engine::Game started =
        engine::Game::create(engine_rules(table.rules), seatings(game.players), _seeds(), now);
    game.engine = started.to_text();
    return game;
}

void GameService::adopt_entry(Entry& e) {
    QString why;
    e.views.clear();
    e.live = engine::Game::from_json(QJsonDocument::fromJson(e.record.engine).object(), &why);
    if (!e.live)
        qWarning("game %s: stored state unreadable (%s); the game cannot go on",
                 qPrintable(e.record.id), qPrintable(why));
}

void GameService::adopt(Game game) {
    const QString id = game.id;
    _ended.erase(id);
    Entry& e = _games[id];
    e.record = std::move(game);
    e.moves.clear();
    adopt_entry(e);
}

void GameService::forget_table(const QString& table_id) {
    std::erase_if(_games, [&](const auto& kv) { return kv.second.record.table_id == table_id; });
    _ended.erase_if([&](const Entry& e) { return e.record.table_id == table_id; });
}

GameService::Entry* GameService::entry(const QString& game_id) const {
    if (const auto it = _games.find(game_id); it != _games.end())
        return const_cast<Entry*>(&it->second);
    if (Entry* e = _ended.find(game_id)) return e;
    if (game_id.isEmpty()) return nullptr;
    std::optional<Game> stored = _store.find_game(game_id);
    if (!stored) return nullptr;
    Entry e;
    e.record = std::move(*stored);
    Entry& kept = _ended.put(game_id, std::move(e));
    adopt_entry(kept);
    return &kept;
}

void GameService::retire_ended() {
    for (auto it = _games.begin(); it != _games.end();) {
        if (it->second.record.status == u"playing") {
            ++it;
            continue;
        }
        const QString id = it->first;
        _ended.put(id, std::move(it->second));
        it = _games.erase(it);
    }
}

const Game* GameService::find(const QString& game_id) const {
    const Entry* e = entry(game_id);
    return e ? &e->record : nullptr;
}

const Game* GameService::active_game_of(const QString& user_id) const {
    for (const auto& [id, e] : _games)
        if (e.record.status == u"playing" && seat_of(e.record, user_id) >= 0) return &e.record;
    return nullptr;
}

QJsonObject GameService::view_for(const Game& game, const QString& user_id) const {
    const Entry* e = entry(game.id);
    // Without a readable state there is nothing safe to show: the stored form holds every hand.
    if (!e || !e->live) return {};
    return e->views.of(*e->live, seat_of(game, user_id));
}

QByteArray GameService::view_text_for(const Game& game, const QString& user_id) const {
    const Entry* e = entry(game.id);
    if (!e || !e->live) return QByteArrayLiteral("{}");
    return e->views.text_of(*e->live, seat_of(game, user_id));
}

QByteArray GameService::Views::text_of(const engine::Game& live, int seat) {
    const int slot = seat < 0 || seat >= engine::SEATS ? 0 : seat + 1;
    QByteArray& text = texts[static_cast<size_t>(slot)];
    if (text.isEmpty()) text = live.view_text(slot - 1);
    return text;
}

QJsonObject GameService::Views::of(const engine::Game& live, int seat) {
    if (!hidden) hidden = live.hidden_view();
    if (seat < 0 || seat >= engine::SEATS) return *hidden;
    auto& own = seats[static_cast<size_t>(seat)];
    if (!own) own = live.with_own_hand(*hidden, seat);
    return *own;
}

QJsonObject GameService::full_view(const Game& game) const {
    const Entry* e = entry(game.id);
    if (!e || !e->live) return {};
    return e->live->admin_view();
}

bool GameService::is_known_action(const QString& action) {
    return engine::action_from_name(action.toStdString()).has_value();
}

Game GameService::record_of(const Entry& e, const engine::Game& next) const {
    Game record = e.record;
    record.engine = next.to_text();
    record.status = next.status();
    record.updated_at = iso_of(_clock());
    return record;
}

void GameService::install(Entry& e, Game record, engine::Game next) {
    for (QJsonObject ev : next.take_events()) {
        if (ev.value(QStringLiteral("type")).toString() != u"move") continue;
        ev.remove(QStringLiteral("type"));
        ev.insert(QStringLiteral("gameId"), record.id);
        e.moves.push_back(std::move(ev));
    }
    e.record = std::move(record);
    e.live = std::move(next);
    e.views.clear();
}

bool GameService::commit(Entry& e, engine::Game next) {
    Game record = record_of(e, next);
    if (!_store.transaction([&] { return _store.save_game(record); })) return false;
    install(e, std::move(record), std::move(next));
    return true;
}

Outcome<const Game*> GameService::move(const QString& game_id, const QString& user_id,
                                       const QString& action, const QJsonObject& payload) {
    Entry* e = entry(game_id);
    if (!e) return refuse(404, texts::game_not_found);
    const int seat = seat_of(e->record, user_id);
    if (seat < 0) return refuse(403, texts::not_a_player);
    if (e->record.status != u"playing") return refuse(409, texts::game_over);
    if (!is_known_action(action))
        return Refusal{400, QString::fromUtf8(texts::unknown_action).arg(action.left(40))};
    if (!e->live) return Refusal{409, QString::fromUtf8(engine::texts::GAME_UNREADABLE)};
    engine::Game next = *e->live;
    const engine::MoveResult r = next.apply(seat, action, payload, _clock());
    if (!r.ok) return Refusal{409, r.error};
    if (!commit(*e, std::move(next))) return refuse(500, texts::store_failed);
    return &e->record;
}

Outcome<GameService::SurrenderResult> GameService::prepare_surrender(const QString& game_id,
                                                                     const QString& user_id) const {
    const Entry* e = entry(game_id);
    if (!e) return refuse(404, texts::game_not_found);
    const int seat = seat_of(e->record, user_id);
    if (seat < 0) return refuse(403, texts::not_a_player);
    if (e->record.status != u"playing") return refuse(409, texts::game_over);
    if (!e->live) return Refusal{409, QString::fromUtf8(engine::texts::GAME_UNREADABLE)};
    SurrenderResult result;
    result.game = e->record;
    result.seat = seat;
    result.bot_name = bot_name_for(seat);
    const qint64 now = _clock();
    engine::Game next = *e->live;
    const engine::MoveResult r = next.surrender(seat, now);
    if (!r.ok) return Refusal{409, r.error};
    next.engine().mutable_state().seats[static_cast<size_t>(seat)].ai_name =
        result.bot_name.toStdString();
    bool person_left = false;
    for (GamePlayer& p : result.game.players) {
        if (p.seat == seat) {
            p.surrendered = true;
            p.is_ai = true;
            p.ai_name = result.bot_name;
        }
        person_left = person_left || !p.is_ai;
    }
    // Nobody would watch the bots play on.
    if (!person_left) next.abandon();
    result.game.engine = next.to_text();
    result.game.status = next.status();
    result.game.updated_at = iso_of(now);
    return result;
}

std::vector<QString> GameService::advance() {
    struct Step {
        Entry* entry;
        engine::Game next;
        Game record;
    };
    retire_ended();
    std::vector<Step> steps;
    const qint64 now = _clock();
    for (auto& [id, e] : _games) {
        if (!e.live || e.record.status != u"playing") continue;
        const qint64 due = e.live->next_due();
        if (due <= 0 || due > now) continue;
        engine::Game next = *e.live;
        next.advance(now);
        Game record = record_of(e, next);
        steps.push_back({&e, std::move(next), std::move(record)});
    }
    if (steps.empty()) return {};
    // Every game that fell due is stored in one transaction: one write to disk per tick
    // however many bots moved. A failed write is tried again at the next tick; nothing has
    // changed meanwhile.
    const bool stored = _store.transaction([&] {
        return std::all_of(steps.begin(), steps.end(),
                           [&](const Step& s) { return _store.save_game(s.record); });
    });
    if (!stored) return {};
    std::vector<QString> changed;
    for (Step& s : steps) {
        changed.push_back(s.record.id);
        install(*s.entry, std::move(s.record), std::move(s.next));
    }
    return changed;
}

qint64 GameService::next_due() const {
    qint64 first = 0;
    for (const auto& [id, e] : _games) {
        if (!e.live || e.record.status != u"playing") continue;
        const qint64 due = e.live->next_due();
        if (due > 0 && (first == 0 || due < first)) first = due;
    }
    return first;
}

std::vector<QJsonObject> GameService::take_moves(const QString& game_id) {
    Entry* e = entry(game_id);
    if (!e) return {};
    std::vector<QJsonObject> out;
    out.swap(e->moves);
    return out;
}

engine::Game* GameService::live(const QString& game_id) {
    Entry* e = entry(game_id);
    if (!e || !e->live) return nullptr;
    e->views.clear(); // the caller may change the state in place
    return &*e->live;
}

bool GameService::store_live(const QString& game_id) {
    Entry* e = entry(game_id);
    return e && e->live && commit(*e, *e->live);
}

} // namespace vorta::server
