/*
 * Turns short card texts into a complete engine state, and engine state back into text. A test
 * describes the table in a Deal, makes a Game, and has arrange write the deal over the engine's
 * state; the text helpers then give hands and melds as full ids. The game must exist first, since
 * arrange reads its rules and which seats are bots. Player flags that a Deal does not hold, such
 * as opened, are set after arrange, which resets every player.
 */
#pragma once
// A scripted table for engine tests: chosen hands, melds, discard pile and deck
// top, with every other card at the bottom of the deck so that all 106 cards are
// still in play. Cards are written short: "H-5" is "H-5#1", "H-5#2" the other
// copy, "JK1" and "JK2" the jokers.

#include "server/engine/game.h"
#include "server/engine/invariants.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace fixture {

using namespace vorta::engine;

// A name that already has a # is left alone, so full ids pass through unchanged.
inline QString full_id(const QString& t) {
    if (t == "JK1") return "JOKER#1";
    if (t == "JK2") return "JOKER#2";
    return t.contains('#') ? t : t + "#1";
}

// An unknown card aborts the test program, so a typing slip cannot pass as an odd result. Empty
// text gives no cards.
inline std::vector<CardIx> cards(const QString& written) {
    std::vector<CardIx> out;
    for (const QString& t : written.split(' ', Qt::SkipEmptyParts)) {
        const CardIx c = card_from_id(full_id(t).toStdString());
        if (c == NO_CARD) qFatal("fixture: no card %s", qPrintable(t));
        out.push_back(c);
    }
    return out;
}

inline QJsonArray ids(const QString& written) {
    QJsonArray a;
    for (const QString& t : written.split(' ', Qt::SkipEmptyParts))
        a.append(full_id(t));
    return a;
}

inline QString id(const QString& t) {
    return full_id(t);
}

struct Deal {
    std::array<QString, SEATS> hands;
    std::vector<std::pair<int, QString>> melds; // owner, cards in table order
    QString discard;                            // oldest first
    QString deck_top;                           // the first one is drawn first
    // Must name a card, because arrange takes the first one. While it is C-2#2, that card cannot
    // be dealt elsewhere.
    QString gosterge = "C-2#2";
    int turn = 0;
    bool drawn = false;
};

inline constexpr int64_t T0 = 1'000'000;

// A deal in which no card is in two places; tests change what they need.
inline Deal base_deal() {
    // 14 cards a seat, one discard and the gosterge leave 106 - 58 = 48 for the deck, deck_top
    // included.
    Deal d;
    d.hands[0] = "S-7 H-7 D-7 C-7 H-10 H-J H-Q H-K S-2 D-5 C-9 S-K S-3 S-3#2";
    d.hands[1] = "C-3 C-4 C-5 C-6 D-8 D-8#2 C-8 C-8#2 H-2 H-2#2 S-9 S-9#2 JK1 C-J";
    d.hands[2] = "D-2 D-4 D-6 D-10 D-Q C-3#2 C-5#2 C-J#2 C-Q S-8 S-10 S-Q H-4 H-6";
    d.hands[3] = "H-8 H-10#2 D-J D-K C-6#2 C-10 S-J S-A H-A D-A C-A C-4#2 S-5#2 H-5";
    d.discard = "D-9";
    d.deck_top = "H-A#2 C-7#2 S-6#2";
    return d;
}

// Two people at seats 0 and 1, bots at 2 and 3.
inline Game two_people(const TableRules& rules = {}, uint64_t seed = 7) {
    std::vector<Seating> seats{{false, "u0", "Ayşe", {}},
                               {false, "u1", "Mehmet", {}},
                               {true, {}, {}, "Bot A"},
                               {true, {}, {}, "Bot B"}};
    return *Game::create(rules, seats, seed, T0);
}

inline void arrange(Game& g, const Deal& d, int64_t now = T0) {
    EngineState& st = g.engine().mutable_state();
    std::array<bool, CARD_COUNT> used{};
    // Cards named in the deal are placed through this, which marks them used: a second use is
    // fatal, and the deck loop below skips them.
    auto take = [&](const QString& written) {
        std::vector<CardIx> cs = cards(written);
        for (CardIx c : cs) {
            if (used[static_cast<size_t>(c)]) qFatal("fixture: card %s twice", card_id(c).c_str());
            used[static_cast<size_t>(c)] = true;
        }
        return cs;
    };
    for (int s = 0; s < SEATS; ++s) {
        PlayerState& p = st.players[static_cast<size_t>(s)];
        p = PlayerState{};
        p.hand = take(d.hands[static_cast<size_t>(s)]);
    }
    st.melds.clear();
    for (const auto& [owner, written] : d.melds) {
        Meld m;
        m.owner = owner;
        m.cards = take(written);
        m.kind = group_type(test_group(m.cards));
        st.melds.push_back(m);
    }
    st.discard.clear();
    for (CardIx c : take(d.discard))
        st.discard.push_back({c, false, false});
    st.gosterge = take(d.gosterge).front();
    // Taken before the deck is filled, so that these cards are not put in twice.
    std::vector<CardIx> top = take(d.deck_top);
    st.deck.clear();
    for (CardIx c = 0; c < CARD_COUNT; ++c)
        if (!used[static_cast<size_t>(c)]) st.deck.push_back(c);
    // The back of the deck is drawn first. The base deal pushes S-6#2, C-7#2 and then H-A#2, which
    // is the next card drawn.
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        st.deck.push_back(*it);
    st.phase = Phase::Playing;
    st.current_turn_seat = d.turn;
    st.start_seat = d.turn;
    st.turn_drawn = d.drawn;
    st.ak_card = NO_CARD;
    st.isleme_this_turn = 0;
    st.turn_opened = false;
    st.open_barrier = st.rules.baraj;
    st.double_level = 0;
    st.gosterge_seat = -1;
    st.gosterge_taken = false;
    st.gosterge_done = false;
    // Only one of the two times is set: a person gets a deadline, a bot the moment its move is
    // due, and 0 means none.
    st.turn_deadline = g.engine().is_bot(d.turn) ? 0 : now + st.rules.draw_ms();
    st.bot_due = g.engine().is_bot(d.turn) ? now + BOT_PAUSE_MS : 0;
    // Drops the events gathered so far, so a test that reads events next sees only what came after
    // the setup.
    g.take_events();
}

inline const PlayerState& player(const Game& g, int seat) {
    return g.engine().state().players[static_cast<size_t>(seat)];
}

inline QString hand_text(const Game& g, int seat) {
    QStringList out;
    for (CardIx c : player(g, seat).hand)
        out << QString::fromStdString(card_id(c));
    return out.join(' ');
}

inline QString meld_text(const Game& g, int idx) {
    QStringList out;
    for (CardIx c : g.engine().state().melds[static_cast<size_t>(idx)].cards)
        out << QString::fromStdString(card_id(c));
    return out.join(' ');
}

} // namespace fixture
