// The game screen against the server's engine, in seeded games played on the engine itself:
// a person at seat 0 (and at seat 2 in every other game), bots in the other seats. Wherever a
// person's client would decide something, the screen gets what that client gets — the engine's
// view for the seat inside the server's game document, read by the screen's own reader — with
// the hand laid into slots as the screen lays it (its sorts, and cards dragged about so that
// groups form and break) and a card selected or none. Every control is then tried on a copy of
// the game, through the same body the client posts: an enabled control's move is accepted, a
// disabled one's refused, and where the screen refuses with a text the engine refuses with the
// very same one. A person on turn then makes one of the accepted moves and play goes on; the
// paths that matter (openings plain and double, continued openings, lay-offs, joker swaps, the
// indicator declared, taken and given back, the pile's card given back) must each be reached.
//
// VORTA_SCREEN_ENGINE_GAMES raises the number of games for a longer run.

#include "client/screens/game/game_rules.h"
#include "client/screens/game/game_texts.h"
#include "client/services/documents.h"
#include "client/services/json_read.h"
#include "rules/online/hand_sort.h"
#include "server/documents/documents.h"
#include "server/engine/game.h"
#include "server/engine/invariants.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>
#include <map>
#include <numeric>
#include <optional>
#include <random>

namespace {

namespace eng = vorta::engine;
namespace scr = vorta::game;
namespace ol = vorta::online_rules;
namespace tx = vorta::game::texts;

// Fits the release build in a few seconds and the sanitizers' build in well under a minute.
constexpr int DEFAULT_GAMES = 60;
constexpr int64_t T0 = 1'000'000;

QString u8(const char* s) {
    return QString::fromUtf8(s);
}
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString person_id(int seat) {
    return QStringLiteral("u%1").arg(seat);
}

// The game document a seat's client receives: the server's writer around the seat's view.
QJsonObject game_document(const eng::Game& g, int seat) {
    vorta::server::GameRecord record;
    record.id = QStringLiteral("g1");
    record.table_id = QStringLiteral("t1");
    record.status = g.status();
    const vorta::server::documents::GameSeats seats = g.engine().state().seats;
    std::map<QString, vorta::server::User> users;
    for (const eng::SeatInfo& s : seats)
        if (!s.is_ai) users[qs(s.user_id)] = {qs(s.user_id), qs(s.name), {}, {}, false, 0, {}};
    const QByteArray text = vorta::server::documents::game_document_text(
        record, &seats, g.view_text(seat), [&](const QString& id) -> const vorta::server::User* {
            const auto it = users.find(id);
            return it == users.end() ? nullptr : &it->second;
        });
    return QJsonDocument::fromJson(text).object();
}

// The seat of the signed-in user as the client finds it: the player record naming that user.
int seat_of_user(const QJsonObject& game, const QString& user_id) {
    for (const vorta::services::PlayerRecord& p : vorta::services::GameDoc{game}.players())
        if (vorta::services::uid_of(p.raw.value(QLatin1String("user"))) == user_id) return p.seat();
    return -1;
}

// Deals that lead where random play seldom goes: cards moved into a person's freshly dealt
// hand from the deck or another hand, in exchange for cards the hand can spare, so that every
// card stays in one place.
void stack_hand(eng::Game& g, int seat, const std::vector<eng::CardIx>& wanted) {
    eng::EngineState& st = g.engine().mutable_state();
    auto& hand = st.players[size_t(seat)].hand;
    const auto is_wanted = [&](eng::CardIx c) {
        return std::find(wanted.begin(), wanted.end(), c) != wanted.end();
    };
    for (eng::CardIx c : wanted) {
        if (std::find(hand.begin(), hand.end(), c) != hand.end()) continue;
        const auto spare =
            std::find_if(hand.begin(), hand.end(), [&](eng::CardIx h) { return !is_wanted(h); });
        if (spare == hand.end()) return;
        std::vector<eng::CardIx>* place = &st.deck;
        for (eng::PlayerState& p : st.players)
            if (std::find(p.hand.begin(), p.hand.end(), c) != p.hand.end()) place = &p.hand;
        const auto at = std::find(place->begin(), place->end(), c);
        if (at == place->end()) continue; // on the pile or the indicator
        *at = *spare;
        *spare = c;
    }
}

// Both copies of six faces: a hand to go double with.
std::vector<eng::CardIx> six_pairs(std::mt19937_64& rng) {
    std::vector<int> faces(52);
    std::iota(faces.begin(), faces.end(), 0);
    std::shuffle(faces.begin(), faces.end(), rng);
    std::vector<eng::CardIx> out;
    for (int i = 0; i < 6; ++i)
        for (eng::CardIx c = 0; c < eng::JOKER_A; ++c)
            if (eng::face_number(c) == faces[size_t(i)]) out.push_back(c);
    return out;
}

// What the engine said to a move sent as the client sends it.
struct Outcome {
    bool ok = false;
    QString error;
    bool malformed = false;
};

// The move goes out as the client's body (action and payload, as JSON text) and is read back as
// the server reads it, then applied to a copy of the game; `after` receives that copy.
Outcome attempt(const eng::Game& g, int seat, const scr::MoveRequest& m, int64_t now,
                eng::Game* after = nullptr) {
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("action"), m.action},
                                                      {QStringLiteral("payload"), m.payload}})
                                .toJson(QJsonDocument::Compact);
    const QJsonObject read = QJsonDocument::fromJson(body).object();
    eng::Game copy = g;
    const eng::MoveResult r = copy.apply(seat, read.value(QLatin1String("action")).toString(),
                                         read.value(QLatin1String("payload")).toObject(), now);
    if (after) *after = std::move(copy);
    return {r.ok, r.error, r.malformed};
}

scr::MoveRequest plain(const char* action) {
    return {u8(action), {}};
}

scr::MoveRequest lay_off_at(const ol::CardId& card, int meld, std::string_view pos) {
    return scr::lay_off_move({meld, std::string(pos), {}}, card);
}

// Texts that only the screen shows: it sends nothing for them, so no engine text answers them.
bool screen_only(const QString& text) {
    return text == u8(tx::ISLE_PICK_ONE) || text == u8(tx::GOSTAL_WAIT_TURN);
}

const scr::ActionButton* button(const std::vector<scr::ActionButton>& buttons, scr::ZoneId id) {
    for (const scr::ActionButton& b : buttons)
        if (b.id == id) return &b;
    return nullptr;
}

QString cards_text(const ol::CardList& cards) {
    QStringList out;
    for (const ol::CardId& c : cards)
        out << qs(c);
    return out.join(' ');
}

QString slots_text(const ol::HandSlots& grid) {
    QStringList rows;
    for (int r = 0; r < ol::HAND_ROWS; ++r) {
        QStringList row;
        for (int c = 0; c < ol::HAND_COLS; ++c) {
            const ol::CardId& id = grid[size_t(r * ol::HAND_COLS + c)];
            row << (id.empty() ? QStringLiteral("·") : qs(id));
        }
        rows << row.join(' ');
    }
    return rows.join(QStringLiteral(" | "));
}

QString moment_text(const scr::TurnFacts& f) {
    const scr::EngineDoc& e = f.e();
    QStringList melds;
    for (size_t i = 0; i < e.melds.size(); ++i)
        melds << QStringLiteral("%1:[%2]").arg(i).arg(cards_text(e.melds[i].cards));
    return QStringLiteral(
               "seat %1 turn %2 drawn %3 opened %4 double %5 doublePers %6 played %7 ak '%8' "
               "isleme %9 gosterge %10 seat %11 taken %12 done %13 deck %14 top '%15'%16%17 "
               "selected '%18'\n    slots %19\n    melds %20")
        .arg(f.doc.my_seat)
        .arg(e.current_turn_seat)
        .arg(f.drawn())
        .arg(f.opened())
        .arg(f.dbl())
        .arg(f.doc.me().double_pers)
        .arg(f.doc.me().played_turn)
        .arg(qs(e.ak_card))
        .arg(e.isleme_this_turn)
        .arg(qs(e.gosterge))
        .arg(e.gosterge_seat ? QString::number(*e.gosterge_seat) : QStringLiteral("-"))
        .arg(e.gosterge_taken)
        .arg(e.gosterge_done)
        .arg(e.deck_count)
        .arg(e.discard.empty() ? QString() : qs(e.discard.back()))
        .arg(e.discard_locked ? QStringLiteral(" locked") : QString())
        .arg(e.last_discard_by_double ? QStringLiteral(" by-double") : QString())
        .arg(qs(f.selected))
        .arg(slots_text(f.hand_slots))
        .arg(melds.join(' '));
}

// A move a person on turn may make, with its weight in the random choice and the path it takes.
struct Choice {
    double weight;
    scr::MoveRequest move;
    const char* path;
};

class Harness {
public:
    // Mismatches by kind: how often, and the first one in full.
    std::map<QString, long> mismatches;
    std::map<QString, QString> first_mismatch;
    // Paths reached: moves persons made, and checks that ran.
    std::map<QString, long> reached;
    long steps = 0;
    QString fatal;
    // The refusal texts compared with the engine's, by their first words (numbers as '#').
    std::map<QString, long> texts_compared;

    void play(int n);

private:
    struct Step {
        const eng::Game& g;
        int seat;
        int64_t now;
        const scr::TurnFacts& f;
        std::vector<Choice>* choices; // null off turn
        int game_no;
    };

    void mismatch(const Step& s, const QString& kind, const QString& detail);
    void note(const char* path, long n = 1) { reached[QString::fromLatin1(path)] += n; }
    // Records a mismatch when the engine's answer is not the one expected.
    void expect(const Step& s, const char* control, const scr::MoveRequest& m, bool accept,
                const QString& text, const Outcome& o);
    Outcome check(const Step& s, const char* control, const scr::MoveRequest& m, bool accept,
                  const QString& text = {}, eng::Game* after = nullptr);
    void offer(const Step& s, double weight, const scr::MoveRequest& m, const char* path) {
        if (s.choices && weight > 0) s.choices->push_back({weight, m, path});
    }

    void arrange(ol::HandSlots& grid, const scr::GameSnapshot& doc);
    void check_moment(const Step& s);
    void check_buttons(const Step& s);
    void check_indicator(const Step& s);
    void check_taps(const Step& s);
    void check_lay_offs(const Step& s);
    void check_drops(const Step& s);
    double throw_weight(const scr::TurnFacts& f, const ol::CardId& card) const;

    // Builds the seat's screen as it stands and checks it; on turn, one accepted move is made.
    bool screen_step(eng::Game& g, int seat, int64_t now, int game_no, bool on_turn);

    std::mt19937_64 _rng;
    std::array<ol::HandSlots, eng::SEATS> _slots{};
    std::array<bool, eng::SEATS> _took_indicator{};
};

void Harness::mismatch(const Step& s, const QString& kind, const QString& detail) {
    if (mismatches[kind]++ == 0)
        first_mismatch[kind] =
            QStringLiteral("game %1: %2\n    %3").arg(s.game_no).arg(detail, moment_text(s.f));
}

void Harness::expect(const Step& s, const char* control, const scr::MoveRequest& m, bool accept,
                     const QString& text, const Outcome& o) {
    const QString move = m.action + QLatin1Char(' ') +
                         QString::fromUtf8(QJsonDocument(m.payload).toJson(QJsonDocument::Compact));
    const QString name = QString::fromUtf8(control);
    if (o.malformed) {
        mismatch(s, name + QStringLiteral(": the server reads the payload as malformed"),
                 move + " → " + o.error);
        return;
    }
    if (accept && !o.ok) {
        mismatch(s, name + QStringLiteral(": the screen lets it go, the engine refuses"),
                 move + QStringLiteral(" → \"") + o.error + '"');
        return;
    }
    if (!accept && o.ok) {
        mismatch(s, name + QStringLiteral(": the screen holds it back, the engine accepts"), move);
        return;
    }
    if (!accept && !text.isEmpty() && !screen_only(text)) {
        note("refusal texts compared");
        QString t = text.left(40);
        for (QChar& ch : t)
            if (ch.isDigit()) ch = '#';
        ++texts_compared[t];
        if (o.error != text) {
            mismatch(
                s, name + QStringLiteral(": the refusal texts differ"),
                move + QStringLiteral("\n    screen \"%1\"\n    engine \"%2\"").arg(text, o.error));
            return;
        }
    }
}

Outcome Harness::check(const Step& s, const char* control, const scr::MoveRequest& m, bool accept,
                       const QString& text, eng::Game* after) {
    const Outcome o = attempt(s.g, s.seat, m, s.now, after);
    expect(s, control, m, accept, text, o);
    return o;
}

void Harness::arrange(ol::HandSlots& grid, const scr::GameSnapshot& doc) {
    // Mostly one of the two sorts (the pairs' one more often once gone double), sometimes the
    // arrangement as it was; then now and then a few cards dragged to other slots.
    const int r = int(_rng() % 8);
    const bool dbl = doc.me().went_double;
    if (r < (dbl ? 1 : 4))
        ol::_sort_hand(grid, doc.my_hand, ol::SORT_MODE_DUZ);
    else if (r < 6)
        ol::_sort_hand(grid, doc.my_hand, ol::SORT_MODE_CIFT);
    const int drags = r >= 6 ? 1 + int(_rng() % 3) : (_rng() % 4 == 0 ? 1 : 0);
    for (int d = 0; d < drags; ++d) {
        std::vector<int> held;
        for (int i = 0; i < ol::HAND_SLOT_COUNT; ++i)
            if (!grid[size_t(i)].empty()) held.push_back(i);
        if (held.empty()) return;
        const int from = held[size_t(_rng() % held.size())];
        const int to = int(_rng() % ol::HAND_SLOT_COUNT);
        std::swap(grid[size_t(from)], grid[size_t(to)]);
    }
}

// Holds another card of this card's face.
bool pairs_in_hand(const scr::TurnFacts& f, const ol::CardId& card) {
    return std::any_of(f.doc.my_hand.begin(), f.doc.my_hand.end(),
                       [&](const ol::CardId& c) { return c != card && ol::same_face(c, card); });
}

// A throw keeps the cards that lie in valid groups (and, gone double, the pairs) and gives
// away the others first.
double Harness::throw_weight(const scr::TurnFacts& f, const ol::CardId& card) const {
    if (ol::_is_joker(card)) return 0.05;
    if (f.dbl() && pairs_in_hand(f, card)) return 0.1;
    for (const ol::HandGroup& g : f.analysis.groups)
        if (g.valid && std::find(g.cards.begin(), g.cards.end(), card) != g.cards.end()) return 0.3;
    return 2.0;
}

void Harness::check_buttons(const Step& s) {
    const scr::TurnFacts& f = s.f;
    const std::vector<scr::ActionButton> buttons = scr::action_buttons(f);
    const std::vector<ol::CardList> valid = ol::_valid_group_cards(f.analysis);
    for (const scr::ActionButton& b : buttons) {
        const scr::ZoneId id = b.id;
        if (id == scr::ZoneId::DKAL) {
            check(s, "ÇEK", plain(scr::actions::DKAL), b.enabled);
            offer(s, 10, plain(scr::actions::DKAL), "DKAL");
        } else if (id == scr::ZoneId::AT) {
            if (!f.one_selected()) continue; // the press does nothing
            const scr::MoveRequest m = scr::throw_move(f.selected);
            const QString refusal = b.enabled ? scr::at_press_refusal(f) : QString();
            if (!b.enabled) {
                check(s, "AT", m, false);
            } else if (!refusal.isEmpty()) {
                check(s, "AT", m, false, refusal);
                note("throws refused by the throw rule");
            } else if (check(s, "AT", m, true).ok) {
                offer(s, throw_weight(f, f.selected), m, "KAGITAT");
            }
        } else if (id == scr::ZoneId::AL) {
            const scr::MoveRequest m = scr::take_discard_move(f);
            const bool free = m.action == QLatin1String(scr::actions::YAKAL);
            // Gone double, a card that makes a pair is worth taking.
            const bool pairs =
                f.dbl() && !f.e().discard.empty() && pairs_in_hand(f, f.e().discard.back());
            if (check(s, "YERDEN AL", m, b.enabled).ok)
                offer(s, pairs ? 40 : free ? 6 : 3, m, free ? "YAKAL" : "AKAL");
        } else if (id == scr::ZoneId::ELAC) {
            if (!b.enabled) {
                check(s, "AÇ", scr::open_move(false, valid, f.dbl()), false);
                continue;
            }
            const scr::OpenCheck c = scr::open_check(f);
            if (c.ok) {
                const scr::MoveRequest m = scr::open_move(false, c.groups, c.dbl);
                if (check(s, "AÇ", m, true).ok)
                    offer(s, 60, m, c.dbl ? "ELAC double" : "ELAC plain");
            } else {
                // What the confirmation would have sent, had the check let it through.
                check(s, "AÇ", scr::open_move(false, valid, f.dbl()), false, c.reason);
                note("openings refused by the screen's check");
            }
        } else if (id == scr::ZoneId::DEVAM) {
            const scr::MoveRequest m = scr::open_move(true, valid, f.dbl());
            if (check(s, "DEVAM AÇ", m, b.enabled).ok) offer(s, 40, m, "DEVAMAC");
        } else if (id == scr::ZoneId::CIFT) {
            const scr::MoveRequest m = plain(scr::actions::CIFTGIT);
            if (check(s, "ÇİFTE GİT", m, b.enabled).ok) {
                // Go double with pairs enough to open on, or to take the declared indicator.
                ol::HandSlots pairs{};
                ol::_sort_hand(pairs, f.doc.my_hand, ol::SORT_MODE_CIFT);
                const int n = ol::_count_pairs_pers(ol::_analyze_groups(pairs, true).groups).pairs;
                const bool declared = f.e().gosterge_seat && *f.e().gosterge_seat == s.seat;
                offer(s, n >= 5 ? 60 : n >= 4 ? 30 : declared ? 8 : 0.1, m, "CIFTGIT");
            }
        } else if (id == scr::ZoneId::IPTAL) {
            const scr::MoveRequest m = plain(scr::actions::GERIAL);
            if (check(s, "VAZGEÇ", m, b.enabled).ok) offer(s, 4, m, "GERIAL");
        } else if (id == scr::ZoneId::GOSTGERIAL) {
            const scr::MoveRequest m = plain(scr::actions::GOSTGERIAL);
            if (check(s, "GÖST GERİAL", m, b.enabled).ok) offer(s, 3, m, "GOSTGERIAL");
        }
    }
}

void Harness::check_indicator(const Step& s) {
    const scr::TurnFacts& f = s.f;
    const std::optional<scr::ActionButton> b = scr::indicator_button(f);
    scr::MoveRequest take{u8(scr::actions::GOSTAL), {}};
    if (f.one_selected()) take.payload.insert(QStringLiteral("cardId"), qs(f.selected));
    const scr::MoveRequest declare = plain(scr::actions::GOSTBENDE);
    const bool shows_take = b && b->id == scr::ZoneId::GOSTAL;
    const bool shows_declare = b && b->id == scr::ZoneId::GOSTBENDE;
    // Off turn the take's refusal begins with going double, not with the turn.
    const QString take_text =
        shows_take && !b->enabled && f.my_turn() ? scr::gostal_refusal(f) : QString();
    if (check(s, "GÖSTERGEYİ AL", take, shows_take && b->enabled, take_text).ok)
        offer(s, _took_indicator[size_t(s.seat)] ? 1 : 30, take, "GOSTAL");
    const QString declare_text =
        shows_declare && !b->enabled ? scr::gostbende_refusal(f) : QString();
    if (check(s, "GÖST BENDE", declare, shows_declare && b->enabled, declare_text).ok)
        offer(s, 80, declare, "GOSTBENDE");
}

void Harness::check_taps(const Step& s) {
    const scr::TurnFacts& f = s.f;
    const QString deck = scr::deck_tap_refusal(f);
    check(s, "deck tap", plain(scr::actions::DKAL), deck.isEmpty(), deck);
    const QString pile = scr::yer_tap_refusal(f);
    check(s, "pile tap", scr::take_discard_move(f), pile.isEmpty(), pile);
}

// "İŞLE" and the taps on table melds, for every card of the hand as the selected one: an
// enabled "İŞLE" carries out any of the options it offers; a disabled one refuses with its
// text, which is the engine's for each lay-off; a tap on a meld carries what the lay-off search
// offers there and is refused where it offers nothing.
void Harness::check_lay_offs(const Step& s) {
    const scr::TurnFacts& base = s.f;
    const auto& melds = base.e().melds;
    for (const ol::CardId& card : base.doc.my_hand) {
        const scr::TurnFacts f{base.doc, base.hand_slots, base.analysis, card};
        const Step cs{s.g, s.seat, s.now, f, s.choices, s.game_no};
        const bool enabled = button(scr::action_buttons(f), scr::ZoneId::ISLE)->enabled;
        const QString refusal = enabled ? QString() : scr::isle_refusal(f);
        const std::vector<ol::LayOffOption> options = ol::_find_all_melds_for(card, melds);
        // Joker swaps are free of the lay-off limits: a tap on the meld carries them.
        const bool swap_free = f.my_turn() && f.drawn() && f.opened();
        for (const ol::LayOffOption& o : options) {
            const scr::MoveRequest m = scr::lay_off_move(o, card);
            const bool joker = o.pos == ol::POS_JOKER;
            note(joker ? "joker swaps offered" : "lay-offs offered");
            if (enabled) {
                if (check(cs, "İŞLE option", m, true).ok)
                    offer(s, joker ? 40 : 25, m, joker ? "JOKERAL" : "ISLE");
            } else if (joker) {
                if (check(cs, "İŞLE option (joker, by a tap on the meld)", m, swap_free).ok) {
                    note("joker swaps past the lay-off limits");
                    offer(s, 40, m, "JOKERAL");
                }
            } else {
                check(cs, "İŞLE option", m, false, refusal);
            }
        }
        // The press on a disabled "İŞLE" shows its refusal; the engine gives the same one for
        // the lay-off it would have sent (the card fits nowhere: any meld will do).
        if (!enabled && options.empty() && !melds.empty())
            check(cs, "İŞLE", lay_off_at(card, 0, ol::POS_SON), false, refusal);
    }
    // Taps on the table melds with the selected card: no client test, the engine decides.
    if (!base.one_selected()) return;
    const bool enabled = button(scr::action_buttons(base), scr::ZoneId::ISLE)->enabled;
    const std::vector<ol::LayOffOption> options = ol::_find_all_melds_for(base.selected, melds);
    for (int i = 0; i < int(melds.size()); ++i) {
        const scr::MoveRequest m = scr::meld_tap_move(base, i);
        const auto o = std::find_if(options.begin(), options.end(),
                                    [i](const ol::LayOffOption& x) { return x.idx == i; });
        bool accept = false;
        if (o != options.end())
            accept =
                o->pos == ol::POS_JOKER ? base.my_turn() && base.drawn() && base.opened() : enabled;
        check(s, "tap on a meld", m, accept);
        note("meld taps");
    }
}

// Drops of every hand card on the discard zone. The drop does not look at the card taken from
// the pile: the engine refuses it with its own text while that card is held.
void Harness::check_drops(const Step& s) {
    const scr::TurnFacts& f = s.f;
    for (const ol::CardId& card : f.doc.my_hand) {
        const QString refusal = scr::drop_throw_refusal(f, card);
        const scr::MoveRequest m = scr::throw_move(card);
        if (f.ak() && f.my_turn()) {
            check(s, "drop on the pile (card from the pile held)", m, false, u8(tx::AK_PENDING));
            note("drops while the pile's card is held");
            continue;
        }
        eng::Game after;
        const Outcome o = check(s, "drop on the pile", m, refusal.isEmpty(), refusal, &after);
        if (!o.ok) continue;
        offer(s, throw_weight(f, card), m, "KAGITAT");
        if (scr::locks_pile(f, card)) {
            note("throws that lock the pile");
            const auto& pile = after.engine().state().discard;
            const bool locked = !pile.empty() && pile.back().locked;
            // A throw that ends the set leaves no pile to look at.
            if (!locked && after.engine().state().phase == eng::Phase::Playing)
                mismatch(s, QStringLiteral("lock notice: the pile is not locked after the throw"),
                         qs(card));
        }
    }
}

void Harness::check_moment(const Step& s) {
    check_buttons(s);
    check_indicator(s);
    check_taps(s);
    check_lay_offs(s);
    check_drops(s);
}

bool Harness::screen_step(eng::Game& g, int seat, int64_t now, int game_no, bool on_turn) {
    const QJsonObject document = game_document(g, seat);
    const int my_seat = seat_of_user(document, person_id(seat));
    const scr::GameSnapshot doc = scr::read_game(document, my_seat);
    const auto& own = g.engine().state().players[size_t(seat)].hand;
    if (my_seat != seat || doc.my_hand.size() != own.size() || doc.my_turn() != on_turn) {
        fatal =
            QStringLiteral("game %1: the client reads seat %2 of the document as seat %3, %4 cards")
                .arg(game_no)
                .arg(seat)
                .arg(my_seat)
                .arg(doc.my_hand.size());
        return false;
    }
    ol::HandSlots& grid = _slots[size_t(seat)];
    ol::_sync_hand_slots(grid, doc.my_hand);
    if (on_turn) arrange(grid, doc);
    const ol::HandAnalysis analysis = ol::_analyze_groups(grid, doc.me().went_double);
    ol::CardId selected;
    if (!doc.my_hand.empty() && _rng() % 6 != 0)
        selected = doc.my_hand[size_t(_rng() % doc.my_hand.size())];
    const scr::TurnFacts f{doc, grid, analysis, selected};
    std::vector<Choice> choices;
    const Step s{g, seat, now, f, on_turn ? &choices : nullptr, game_no};
    check_moment(s);
    ++steps;
    if (!on_turn) return true;

    double total = 0;
    for (const Choice& c : choices)
        total += c.weight;
    if (choices.empty()) {
        fatal = QStringLiteral("game %1: nothing the person on turn could do\n    %2")
                    .arg(game_no)
                    .arg(moment_text(f));
        return false;
    }
    double pick = std::uniform_real_distribution<double>(0, total)(_rng);
    const Choice* chosen = &choices.back();
    for (const Choice& c : choices) {
        if (pick < c.weight) {
            chosen = &c;
            break;
        }
        pick -= c.weight;
    }
    const eng::MoveResult r = g.apply(seat, chosen->move.action, chosen->move.payload, now);
    if (!r.ok) {
        fatal = QStringLiteral("game %1: the accepted move %2 is refused when made: %3")
                    .arg(game_no)
                    .arg(chosen->move.action, r.error);
        return false;
    }
    note(chosen->path);
    // Taking the indicator again after giving it back is possible, but seldom chosen in a turn.
    if (chosen->move.action == QLatin1String(scr::actions::GOSTAL))
        _took_indicator[size_t(seat)] = true;
    if (chosen->move.action == QLatin1String(scr::actions::KAGITAT))
        _took_indicator[size_t(seat)] = false;
    return true;
}

void Harness::play(int n) {
    const uint64_t seed = uint64_t(n) * 104729 + 17;
    _rng.seed(seed);
    _slots = {};
    _took_indicator = {};
    eng::TableRules rules;
    rules.set_count = 1 + n % 3;
    rules.baraj = n % 3 == 2 ? 71 : 51;
    rules.escalating = n % 4 != 0;
    const bool two_people = n % 2 == 1;
    std::vector<eng::Seating> seats{
        {false, person_id(0), QStringLiteral("Ayşe"), {}},
        {true, {}, {}, {}},
        {!two_people, two_people ? person_id(2) : QString(), QStringLiteral("Mehmet"), {}},
        {true, {}, {}, {}}};
    eng::Game g = *eng::Game::create(rules, seats, seed, T0);
    int64_t now = T0;
    int dealt = 0;
    for (int guard = 0; g.engine().state().phase != eng::Phase::GameEnd; ++guard) {
        // Every fourth game deals the person at seat 0 six pairs, every fourth other one both
        // jokers, in each of its sets.
        if (g.engine().state().phase == eng::Phase::Playing &&
            g.engine().state().current_set != dealt) {
            dealt = g.engine().state().current_set;
            if (n % 4 == 3) stack_hand(g, 0, six_pairs(_rng));
            if (n % 4 == 1) stack_hand(g, 0, {eng::JOKER_A, eng::JOKER_B});
        }
        if (guard > 20000) {
            fatal = QStringLiteral("game %1 does not end").arg(n);
            return;
        }
        const eng::EngineState& st = g.engine().state();
        const int turn = st.current_turn_seat;
        if (st.phase == eng::Phase::Playing && !g.engine().is_bot(turn)) {
            if (!screen_step(g, turn, now, n, true)) return;
        } else {
            // A person watching a bot's turn: every control is off and every move refused.
            if (st.phase == eng::Phase::Playing && _rng() % 4 == 0)
                for (int seat = 0; seat < eng::SEATS; ++seat)
                    if (!g.engine().is_bot(seat) && !screen_step(g, seat, now, n, false)) return;
            const int64_t due = g.next_due();
            if (due <= 0) {
                fatal = QStringLiteral("game %1 stalled").arg(n);
                return;
            }
            now = std::max(now, due);
            g.advance(now);
        }
        const std::string bad = eng::check_invariants(g.engine().state());
        if (!bad.empty()) {
            fatal = QStringLiteral("game %1: %2").arg(n).arg(qs(bad));
            return;
        }
    }
}

} // namespace

class TestScreenVsEngine : public QObject {
    Q_OBJECT
private slots:
    void screen_enables_what_the_engine_accepts();
};

void TestScreenVsEngine::screen_enables_what_the_engine_accepts() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VORTA_SCREEN_ENGINE_GAMES", &ok);
    const int games = ok && asked > 0 ? asked : DEFAULT_GAMES;
    QElapsedTimer clock;
    clock.start();
    Harness h;
    for (int n = 0; n < games && h.fatal.isEmpty(); ++n)
        h.play(n);
    QVERIFY2(h.fatal.isEmpty(), qPrintable(h.fatal));

    QStringList paths;
    for (const auto& [path, count] : h.reached)
        paths << QStringLiteral("%1 %2").arg(path).arg(count);
    qInfo("%d games, %ld screens checked in %lld ms; %s", games, h.steps, clock.elapsed(),
          qPrintable(paths.join(QStringLiteral(", "))));

    for (const auto& [t, count] : h.texts_compared)
        qInfo("  %6ld  %s", count, qPrintable(t));
    // Every kind of mismatch in full (a failure's own message is cut short).
    for (const auto& [kind, count] : h.mismatches)
        qWarning("%s (%ld times), first in %s", qPrintable(kind), count,
                 qPrintable(h.first_mismatch[kind]));
    QVERIFY2(h.mismatches.empty(), "the screen and the engine disagree (above)");

    // The paths of a game that the screen decides, each reached by a person's own move.
    for (const char* path :
         {"DKAL", "YAKAL", "AKAL", "GERIAL", "KAGITAT", "ELAC plain", "ELAC double", "DEVAMAC",
          "ISLE", "JOKERAL", "CIFTGIT", "GOSTBENDE", "GOSTAL", "GOSTGERIAL"})
        QVERIFY2(h.reached[QString::fromLatin1(path)] > 0, path);
    for (const char* check : {"refusal texts compared", "throws refused by the throw rule",
                              "openings refused by the screen's check", "throws that lock the pile",
                              "drops while the pile's card is held"})
        QVERIFY2(h.reached[QString::fromLatin1(check)] > 0, check);
}

QTEST_GUILESS_MAIN(TestScreenVsEngine)
#include "test_screen_vs_engine.moc"
