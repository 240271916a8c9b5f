/*
 * Builds a seeded offline game on a temporary folder and gives tests short ways to set its cards
 * and drive it without a window. Table owns both the folder and the game; the free functions take
 * the game by reference and work on its public fields. Pointer helpers send events to the game's
 * own handler, so the rectangles they aim at must already be stored. RecordingSfx can be passed to
 * Table to log the clips played; its players point back to it, so it must outlive them.
 */
#pragma once
// A small offline table for tests: silent, logging off unless asked, files in a temp folder,
// cards written as "7s", "10h", "Ad", "Kc" or "JK".

#include "client/offline/offline_game.h"
#include "client/offline/sfx.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorta::test {

// Takes the last character as the suit and the rest as the rank: "10h" gives suit 1 and rank 10.
// The text must not be empty, a last letter other than s, h or d counts as clubs, and a rank that
// is neither a letter handled here nor a number makes std::stoi throw.
inline Card cd(const std::string& t) {
    if (t == "JK") return make_joker();
    const char s = t.back();
    const std::string r = t.substr(0, t.size() - 1);
    const int suit = s == 's' ? 0 : s == 'h' ? 1 : s == 'd' ? 2 : 3;
    int rank = 0;
    if (r == "A")
        rank = 1;
    else if (r == "J")
        rank = 11;
    else if (r == "Q")
        rank = 12;
    else if (r == "K")
        rank = 13;
    else
        rank = std::stoi(r);
    return make_card(suit, rank);
}

inline std::vector<Card> cds(std::initializer_list<const char*> ts) {
    std::vector<Card> out;
    for (const char* t : ts)
        out.push_back(cd(t));
    return out;
}

// Joins the cards in their given order, so one string comparison checks both content and order.
inline QString texts(const std::vector<Card>& cs) {
    QStringList out;
    for (const Card& c : cs)
        out << card_text(c);
    return out.join(QLatin1Char(' '));
}

// Counts the clips played.
class RecordingSfx : public SfxBackend {
public:
    std::map<QString, int> plays;
    std::vector<QString> order;
    bool muted = false;
    int stops = 0;

    class Player : public SfxPlayer {
    public:
        Player(RecordingSfx* o, QString id) : owner(o), name(std::move(id)) {}
        void play() override {
            owner->plays[name]++;
            owner->order.push_back(name);
        }
        void stop() override { owner->stops++; }
        RecordingSfx* owner;
        QString name;
    };
    // Matches the end of the path against the clip table, so the folder does not matter, and names
    // the player by clip id. An unknown file gives no player.
    std::unique_ptr<SfxPlayer> load(const QString& path) override {
        for (const auto& clip : Sfx::FILES)
            if (path.endsWith(QLatin1String(clip.file)))
                return std::make_unique<Player>(this, QString::fromLatin1(clip.id));
        return nullptr;
    }
    void set_muted(bool m) override { muted = m; }
    int count(const char* id) const {
        // Looks the id up with find, so asking about a clip that never played gives 0 and adds no
        // entry.
        auto it = plays.find(QString::fromLatin1(id));
        return it == plays.end() ? 0 : it->second;
    }
};

struct Table {
    // Declared before the game, so it is destroyed after it and the folder outlives the game that
    // writes there.
    QTemporaryDir dir;
    std::unique_ptr<OfflineGame> g;

    explicit Table(unsigned long long seed = 1, SfxBackend* sfx = nullptr, bool log = false) {
        QStandardPaths::setTestModeEnabled(true);
        OfflineGame::Options o;
        o.seed = seed;
        o.sfx = sfx;
        // The clip folder is found through the environment variable VORTA_SOURCE_DIR, which
        // matters only when a sound backend is given.
        if (sfx) o.sfx_dir = qEnvironmentVariable("VORTA_SOURCE_DIR") + "/client/offline/audio/";
        o.data_dir = dir.path();
        o.log_enabled = log;
        g = std::make_unique<OfflineGame>(o);
    }
    OfflineGame* operator->() { return g.get(); }
    OfflineGame& operator*() { return *g; }
};

// Starts a game whose first hand is exactly these cards.
inline void deal_hand(OfflineGame& g, std::vector<Card> hand, Card indicator = nullptr) {
    // The forced cards must be in place before start_game, which deals from them.
    g.forced_hand = std::move(hand);
    g.forced_indicator = std::move(indicator);
    g.start_game();
}

// Replaces the person's grid by these rows ("" or nullptr entries leave a gap).
inline void set_grid(OfflineGame& g, const std::vector<std::vector<const char*>>& rows) {
    for (auto& row : g.grid)
        for (auto& cell : row)
            cell.reset();
    // The selection may point at a view the loop above has just cleared, so it is dropped too.
    g.selected = nullptr;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] && *rows[r][c]) g.add_card(cd(rows[r][c]), Slot{int(r), int(c)});
    g.recalc();
}

// Puts a card on top of the deck.
inline Card on_deck(OfflineGame& g, const char* t) {
    Card c = cd(t);
    // The back of the vector is the top of the deck; the card is also returned so a test can
    // recognise it later.
    g.deck.push_back(c);
    return c;
}

inline const ButtonRecord& button(const OfflineGame& g, ButtonId id) {
    return g.button(id);
}

// A press through the pointer handler at the button's stored rectangle.
inline void press_at(OfflineGame& g, QPointF p) {
    PointerEvent ev;
    ev.type = PointerEvent::Type::Press;
    ev.pos = p;
    ev.primary_held = true;
    g.pointer(ev);
}
inline void release_at(OfflineGame& g, QPointF p) {
    PointerEvent ev;
    ev.type = PointerEvent::Type::Release;
    ev.pos = p;
    ev.primary_held = false;
    g.pointer(ev);
}
inline void move_to(OfflineGame& g, QPointF p) {
    PointerEvent ev;
    ev.type = PointerEvent::Type::Move;
    ev.pos = p;
    ev.primary_held = true;
    g.pointer(ev);
}
inline void press(OfflineGame& g, ButtonId id) {
    press_at(g, button(g, id).rect.center());
}
// A tap on the card in this slot: press, release, and the frame that notices the release.
inline void tap(OfflineGame& g, int row, int col) {
    // slot_pos is the top left corner of the slot, so half a card is added each way to hit the
    // middle.
    const QPointF p = g.slot_pos(row, col) + QPointF(g.card_w / 2, g.card_h / 2);
    press_at(g, p);
    release_at(g, p);
    g.update(0.016);
}
inline CardView* at(OfflineGame& g, int row, int col) {
    return g.view_at(Slot{row, col});
}
inline QString at_text(OfflineGame& g, int row, int col) {
    CardView* v = at(g, row, col);
    return v ? card_text(v->data) : QString();
}
inline void yes(OfflineGame& g) {
    // Puts the yes button at a known place by hand, as no painting stores it here; (5, 5) is the
    // middle of that rectangle. A confirmation must already be open.
    g.hits.confirm_yes = QRectF(0, 0, 10, 10);
    press_at(g, QPointF(5, 5));
}

} // namespace vorta::test
