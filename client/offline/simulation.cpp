/*
 * Drives an offline game in a loop, one step per round, until the final table, a fault, a stall or
 * the step limit. In each round the scripted person, if enabled, gets the first chance at the
 * turn; otherwise step() jumps the running timer to its expiry. Checker then compares cards, melds
 * and scores with what it stored earlier and writes the first fault into the SimResult it shares
 * with ScriptedPerson. The person asks the checker between moves too, since a single move can end
 * the turn or the set.
 */
#include "simulation.h"

#include "offline_game.h"

#include <algorithm>

namespace vorta {

namespace {

// Runs the checks after every action and keeps the first fault.
class Checker {
public:
    Checker(OfflineGame& m, SimResult& res, bool on) : _m(m), _res(res), _on(on) {}

    // Must run after start_game(), because it records the dealt cards and the starting scores as
    // the baseline for later checks.
    void start() {
        _last_scores = _m.scores;
        _set = _m.current_set;
        take_universe();
    }
    // False once a fault has been found.
    bool ok() {
        // A recorded fault is final: later calls return at once, even with checks off, so only the
        // first one is reported.
        if (!_res.faults.empty()) return false;
        if (!_on) return true;
        // A new set may bring other card records, so the reference list is taken again before the
        // places are compared with it.
        if (_m.current_set != _set && !_m.show_final) {
            _set = _m.current_set;
            take_universe();
        }
        QString fault = Simulation::check_places(_m, _universe);
        if (fault.isEmpty()) fault = Simulation::check_melds(_m);
        // The result is read only on the change to set_over, so repeated calls do not add the same
        // penalties twice. It must run before _last_scores is renewed below, as it needs the
        // totals from before the set.
        if (fault.isEmpty() && _m.set_over && !_set_was_over) fault = take_set_result();
        _set_was_over = _m.set_over;
        for (int s = 0; s < OfflineGame::PLAYERS; ++s)
            if (_m.scores[s] < _last_scores[s]) fault = QStringLiteral("puan düştü");
        _last_scores = _m.scores;
        if (fault.isEmpty()) return true;
        _res.faults.push_back(
            QStringLiteral("set %1, adım %2: %3").arg(_m.current_set).arg(_res.steps).arg(fault));
        return false;
    }

private:
    // A set just ended: its result must hold one row per seat, each adding its penalty to the
    // seat's total.
    QString take_set_result() {
        if (_m.last_result.size() != size_t(OfflineGame::PLAYERS))
            return QStringLiteral("set sonucunda %1 satır var").arg(_m.last_result.size());
        for (const ResultRow& row : _m.last_result) {
            if (row.player < 0 || row.player >= OfflineGame::PLAYERS)
                return QStringLiteral("set sonucunda koltuk %1").arg(row.player);
            const size_t seat = size_t(row.player);
            // With 40 before the set and a penalty of 30, both the row total and the score must be
            // 70.
            if (row.total != _m.scores[seat] || row.total != _last_scores[seat] + row.penalty)
                return QStringLiteral("koltuk %1: toplam %2, önceki %3 + ceza %4 değil")
                    .arg(row.player)
                    .arg(row.total)
                    .arg(_last_scores[seat])
                    .arg(row.penalty);
            _res.penalties[seat] += row.penalty;
        }
        ++_res.sets_scored;
        return {};
    }

    // Sorted by address, because check_places compares it element by element with its own sorted
    // list.
    void take_universe() {
        if (!_on) return;
        _universe = Simulation::cards_in_play(_m);
        std::sort(_universe.begin(), _universe.end());
    }

    OfflineGame& _m;
    SimResult& _res;
    bool _on;
    std::vector<const CardData*> _universe;
    std::array<int, 4> _last_scores{};
    int _set = 0;
    bool _set_was_over = false;
};

// A person who plays every kind of move the buttons offer, choosing by a seeded engine, and
// leaves to the turn timer whatever it does not finish.
class ScriptedPerson {
public:
    ScriptedPerson(OfflineGame& m, SimResult& res, Checker& check, unsigned long long seed)
        : _m(m), _res(res), _check(check), _rng(seed) {}

    // Plays the person's turn the first time it is seen; false when it was already played.
    bool play_turn();
    void turn_passed() { _played = false; }

private:
    // Needed after each action: the turn may have passed, the set may have ended or a fault may
    // have been found, and further presses would then act on the wrong state.
    bool going_on() { return _m.my_turn() && _check.ok(); }
    // Presses the button when it is enabled and answers yes to its confirmation.
    bool press(ButtonId id) {
        if (!_m.is_enabled(id)) return false;
        _m.on_button(id);
        if (_m.show_confirm) _m.confirm_accept();
        return true;
    }
    // Arranges by melds (0) or by pairs (1).
    void arrange(int mode) {
        if (_m.sort_mode != mode) _m.auto_arrange();
        _m.auto_arrange();
    }
    void draw();
    void open_plain_or_go_double();
    void play_double();
    void play_opened();
    void lay_off_all();
    void swap_jokers();
    void throw_biggest();

    OfflineGame& _m;
    SimResult& _res;
    Checker& _check;
    std::mt19937_64 _rng;
    bool _played = false;
};

// Marked as played at once, so a turn left unfinished gives false on the next call and play_game
// falls through to step(), which lets the timer finish it. turn_passed() arms it again.
bool ScriptedPerson::play_turn() {
    if (_played) return false;
    _played = true;
    if (press(ButtonId::Indicator) && !going_on()) return true; // the first turn's declaration
    draw();
    if (!going_on()) return true;
    if (!_m.has_opened && !_m.going_double) open_plain_or_go_double();
    if (!going_on()) return true;
    if (_m.going_double)
        play_double();
    else if (_m.has_opened)
        play_opened();
    if (!going_on()) return true;
    // Only a card taken from the discard and still owed can go back, and then about half the time.
    // The random number is drawn only while such a card is held.
    if (_m.ak_card && _rng() % 2 == 0 && press(ButtonId::GiveBack)) {
        ++_res.give_backs;
        if (!going_on()) return true;
    }
    throw_biggest();
    _check.ok();
    return true;
}

void ScriptedPerson::draw() {
    // About one turn in three tries the discard first; if that button is disabled, the deck is
    // tried instead.
    if (_rng() % 3 == 0 && press(ButtonId::DrawDiscard)) return;
    press(ButtonId::DrawDeck);
}

void ScriptedPerson::open_plain_or_go_double() {
    arrange(0);
    if (press(ButtonId::Open)) {
        ++_res.person_openings;
        return;
    }
    if (!going_on() || _rng() % 2 == 0) return;
    // One pair short is accepted: if need_pairs() gives 5, four pairs are enough to try going
    // double.
    const size_t pairs = Rules::find_pairs(_m.hand_views()).size();
    if (pairs + 1 >= size_t(_m.need_pairs()) && press(ButtonId::GoDouble)) ++_res.person_doubles;
}

void ScriptedPerson::play_double() {
    if (_m.can_take_indicator()) {
        // Give the smallest card for the indicator's twin.
        CardView* give = nullptr;
        for (CardView* v : _m.hand_views())
            if (!give || v->data->points() < give->data->points()) give = v;
        _m.selected = give;
        _m.recalc();
        if (press(ButtonId::Indicator)) ++_res.indicator_takes;
        if (!going_on()) return;
    }
    arrange(1);
    if (!_m.has_opened ? press(ButtonId::Open) : press(ButtonId::Continue)) ++_res.person_openings;
}

void ScriptedPerson::play_opened() {
    arrange(0);
    press(ButtonId::Continue);
    if (!going_on()) return;
    lay_off_all();
    if (!going_on()) return;
    swap_jokers();
}

void ScriptedPerson::lay_off_all() {
    // The limit of 40 rounds ends the loop even if a lay-off leaves the hand unchanged. Each round
    // searches the hand afresh, since the previous lay-off may have altered it.
    for (int guard = 0; guard < 40 && going_on(); ++guard) {
        CardView* card = nullptr;
        for (CardView* v : _m.hand_views()) {
            _m.selected = v;
            if (_m.is_enabled(ButtonId::LayOff)) {
                card = v;
                break;
            }
        }
        if (!card) break;
        _m.recalc();
        _m.on_button(ButtonId::LayOff);
        // When several melds would take the card, one is picked at random. The option is copied
        // first, so it does not depend on meld_options while do_meld runs.
        if (_m.show_meld_pick && !_m.meld_options.empty()) {
            const LayOffOption choice = _m.meld_options[_rng() % _m.meld_options.size()];
            _m.do_meld(choice);
        }
        ++_res.person_layoffs;
    }
    // The search leaves the last card it tried selected, so the selection is cleared.
    _m.selected = nullptr;
    _m.recalc();
}

void ScriptedPerson::swap_jokers() {
    for (size_t i = 0; i < _m.melds.size() && going_on(); ++i) {
        if (!_m.swap_possible(int(i))) continue;
        _m.try_joker_swap(int(i));
        // Without a confirmation there is nothing to accept, and the attempt is not counted as a
        // swap.
        if (!_m.show_confirm) continue;
        _m.confirm_accept();
        ++_res.person_swaps;
    }
}

// Tries each card as the selection and keeps the one with most points whose throw is enabled, the
// first on ties. If none qualifies, the selection ends null and the turn is left to step().
void ScriptedPerson::throw_biggest() {
    CardView* best = nullptr;
    for (CardView* v : _m.hand_views()) {
        _m.selected = v;
        if (_m.is_enabled(ButtonId::Throw) && (!best || v->data->points() > best->data->points()))
            best = v;
    }
    _m.selected = best;
    _m.recalc();
    if (best) _m.on_button(ButtonId::Throw);
}

} // namespace

// Returns non-owning pointers grouped by place, not sorted; a record held in two places appears
// twice, which check_places relies on.
std::vector<const CardData*> Simulation::cards_in_play(const OfflineGame& m) {
    std::vector<const CardData*> out;
    out.reserve(112);
    for (const Card& c : m.deck)
        out.push_back(c.get());
    for (const Card& c : m.discard)
        out.push_back(c.get());
    if (m.indicator) out.push_back(m.indicator.get());
    for (const auto& row : m.grid)
        for (const auto& cell : row)
            if (cell) out.push_back(cell->data.get());
    for (const BotRecord& b : m.opponents)
        for (const Card& c : b.hand)
            out.push_back(c.get());
    for (const TableMeld& t : m.melds)
        for (const Card& c : t.cards)
            out.push_back(c.get());
    return out;
}

// Compares record addresses, so two cards with the same face stay distinct. The count finds a lost
// card, equal neighbours after sorting find one held twice, and the comparison with universe finds
// a foreign card swapped in at the same count. An empty universe skips the last test; otherwise it
// must be sorted.
QString Simulation::check_places(const OfflineGame& m,
                                 const std::vector<const CardData*>& universe) {
    std::vector<const CardData*> now = cards_in_play(m);
    const size_t expected = 106 + m.extra_cards.size();
    if (now.size() != expected)
        return QStringLiteral("%1 kart var, %2 olmalı").arg(now.size()).arg(expected);
    std::sort(now.begin(), now.end());
    if (std::adjacent_find(now.begin(), now.end()) != now.end())
        return QStringLiteral("bir kart iki yerde");
    if (!universe.empty() && now != universe) return QStringLiteral("setin kartları değişti");
    return QString();
}

QString Simulation::check_melds(const OfflineGame& m) {
    for (size_t i = 0; i < m.melds.size(); ++i)
        if (!vorta::check_cards(m.melds[i].cards).valid) {
            QString cards;
            for (const Card& c : m.melds[i].cards)
                cards += card_text(c) + QLatin1Char(' ');
            return QStringLiteral("P%1 geçersiz: %2").arg(i).arg(cards);
        }
    return QString();
}

bool Simulation::step(OfflineGame& m) {
    if (m.show_final) return false;
    // Tested before set_over, because end_set raises both flags and the result view is the way on
    // to the next set.
    if (m.show_result) {
        m.new_set();
        return true;
    }
    if (m.set_over) return false;
    if (m.current == 0) {
        if (m.timer_active) {
            // Passing exactly the time left brings the timer to zero in one call; a negative rest
            // is raised to 0.
            m.update(std::max(m.time_left, 0.0));
            return true;
        }
        // A forced throw that the throw rule refused leaves the turn to the person: throw the
        // first card that may be thrown, as a person would.
        if (m.has_drawn)
            for (CardView* v : m.hand_views())
                if (m.throwable(v->data)) {
                    // throw_card() acts on the selection. The loop is left right after it, as the
                    // throw changes the hand being walked.
                    m.selected = v;
                    m.throw_card();
                    return true;
                }
        return false;
    }
    if (m.ai_timer.active) {
        m.update(std::max(m.ai_timer.left, 0.0));
        return true;
    }
    return false;
}

SimResult Simulation::play_game(OfflineGame& m, bool check, long max_steps) {
    SimOptions o;
    o.check = check;
    o.max_steps = max_steps;
    return play_game(m, o);
}

SimResult Simulation::play_game(OfflineGame& m, const SimOptions& options) {
    SimResult res;
    Checker check(m, res, options.check);
    ScriptedPerson person(m, res, check, options.seed);
    m.start_game();
    check.start();
    while (res.steps < options.max_steps) {
        if (m.show_final) {
            res.finished = true;
            break;
        }
        if (m.current != 0 || m.show_result) person.turn_passed();
        // The script goes first; when it is off or has already played this turn, step() moves the
        // game.
        const bool moved =
            (options.scripted_person && m.my_turn() && !m.show_result && person.play_turn()) ||
            step(m);
        if (!moved) {
            res.faults.push_back(QStringLiteral("oyun takıldı (set %1)").arg(m.current_set));
            break;
        }
        // Counted before the check, so a fault found below names this step, while one found during
        // the person's moves names the last completed step.
        ++res.steps;
        if (options.after_step) options.after_step(m);
        if (!check.ok()) break;
    }
    res.sets = m.current_set;
    return res;
}

} // namespace vorta
