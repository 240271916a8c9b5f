// Painting of the offline game in a real window: every main state renders at two window
// sizes, and the rectangles the painting stores are the ones input reaches.

#include "client/offline/paint/painter.h"
#include "client/offline/paint/palette.h"
#include "client/offline/simulation.h"
#include "states.h"

#include <QPainter>
#include <QTest>
#include <algorithm>

using namespace vorta;
using namespace vorta::test;

using StateFn = void (*)(Window&);
// QFETCH and addColumn pass values through QVariant, so a function pointer type must be a declared
// metatype. The macro specialises a Qt template and has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(StateFn)
// Button looks: each case changes the mid-game table so that one button shows one look.
using LookFn = void (*)(OfflineGame&);
Q_DECLARE_METATYPE(LookFn)
Q_DECLARE_METATYPE(ButtonId)

namespace {

// Empty because a new Window already shows the setup screen; it exists so that the setup state
// fits the StateFn table like the others.
void setup_screen(Window&) {}

const QSize PHONE(540, 960);
const QSize WIDE(800, 1200); // the squat end of the canvas: 1.5 times as high as wide

// The enumerator's value is the index, so the order of `buttons` must follow ButtonId. The result
// is a reference into the game, which lets a test change a button in place.
ButtonRecord& button(OfflineGame& m, ButtonId id) {
    return m.buttons[std::size_t(id)];
}

// Every text one paint draws, with the box it was given and the width it took.
struct Drawn {
    QString text;
    // The font size the caller wanted, against the size the painter settled on in `used`; a
    // smaller `used` means the text was shrunk to fit.
    double asked = 0;
    int used = 0;
    QRectF box;
    double width = 0;
    // Where the glyphs go across: the box's centre, as every text here is centred.
    double left() const { return box.center().x() - width / 2; }
    // Taken from the measured width, not from the box. A box from 100 to 200 holding a text 40
    // wide has its glyphs from 130 to 170.
    double right() const { return box.center().x() + width / 2; }
};

// Returns the texts in painting order, with boxes in the same canvas coordinates as the game's own
// rectangles. The first paint goes unrecorded, so each text is listed once for every time the
// single grab draws it; tests that count texts depend on that.
std::vector<Drawn> drawn_texts(Window& w) {
    std::vector<Drawn> out;
    w.paint();
    Painter::text_observer = [&](const QString& text, double asked, int used, const QRectF& box,
                                 double width) {
        out.push_back({text, asked, used, box, width});
    };
    w.widget->grab(); // one paint
    // The observer holds a reference to the local `out`, so it must be gone before this function
    // returns, or the next paint would write to a dead vector.
    Painter::text_observer = nullptr;
    return out;
}

// Matches the whole text and returns the first hit, or null if there is none. The pointer leads
// into the caller's vector, so that vector must stay alive and unchanged while it is used.
const Drawn* find_text(const std::vector<Drawn>& texts, const QString& text) {
    for (const Drawn& d : texts)
        if (d.text == text) return &d;
    return nullptr;
}

// Lays every row of the hand as a group, a gap, a group, a gap, a group: a label under each
// group and a card under every label's place in the rows below.
void three_full_rows(Window& w) {
    // The game has to leave the setup before a hand can be laid; the dealt hand is then replaced
    // by set_hand().
    w.m().start_game();
    // Twelve columns a row: 3 cards, a gap, 3 cards, a gap, 4 cards. Three rows give 30 cards in
    // nine groups, the number the label test counts.
    const std::vector<std::vector<const char*>> rows = {
        {"7s", "8s", "9s", "", "5h", "5d", "5c", "", "10c", "Jc", "Qc", "Kc"},
        {"2h", "3h", "4h", "", "9d", "9c", "9h", "", "4s", "4d", "4c", "4h"},
        {"6d", "7d", "8d", "", "Ks", "Kd", "Kh", "", "2c", "3c", "4c", "5c"},
    };
    std::vector<std::pair<Slot, Card>> hand;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 12; ++c)
            if (*rows[r][c]) hand.push_back({Slot{r, c}, cd(rows[r][c])});
    w.set_hand(hand);
}

// A short seeded game played headless, its log written with a fixed clock; with `paint`
// the screen holding it paints it after every step, at a canvas size the game was never
// told. Returns the log followed by the final scores and layout.
QByteArray played(bool scripted, bool paint) {
    // Each call gets its own directory, removed when `dir` is destroyed, so the log must be read
    // before returning. It is declared ahead of the screen and therefore outlives it.
    QTemporaryDir dir;
    OfflineGame::Options o;
    // The same seeds here and in `so` for every call: two runs can differ only in `scripted` and
    // `paint`, which is what makes their bytes comparable.
    o.seed = 41;
    o.data_dir = dir.path();
    o.log_dir = dir.path();
    o.clock = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0)); };
    OfflineScreen screen(nullptr, o, false);
    // The game belongs to the screen, so the simulation plays the very object that screen.paint()
    // reads.
    OfflineGame& game = screen.game();
    game.apply_setup(QStringLiteral("set"), 3);
    // A quarter of the canvas painted below: 1080 x 1620 scaled by 0.25 is 270 x 405. Its pixels
    // are never read, so it needs no clearing.
    QImage image(270, 405, QImage::Format_ARGB32_Premultiplied);
    SimOptions so;
    so.scripted_person = scripted;
    so.seed = 5;
    int paints = 0;
    if (paint)
        so.after_step = [&](const OfflineGame&) {
            // A new painter for every step: the scale starts from 1 each time instead of piling
            // up, and the painter lets go of the image before the game goes on.
            QPainter p(&image);
            p.scale(0.25, 0.25);
            screen.paint(p, QSizeF(1080, 1620));
            ++paints;
        };
    const SimResult r = Simulation::play_game(game, so);
    // An unfinished game, a reported fault, or a paint hook that did not run when asked for gives
    // an empty result. The caller can tell that from a real game, as it looks for the closing line
    // of the log.
    if (!r.finished || !r.faults.empty() || paint != (paints > 0)) return {};
    QFile f(game.log_path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray out = f.readAll();
    for (int s : game.scores)
        out += QByteArray::number(s) + ' ';
    // Layout values go into the comparison too: a paint that stored its foreign canvas size in the
    // game would change them even if play and log stayed the same.
    out += QByteArray::number(game.screen_h) + ' ' + QByteArray::number(game.grid_top);
    return out;
}

} // namespace

// Qt Test runs each slot once for every row of its `_data` twin. Every test that needs a window
// builds its own, so no game state passes from row to row. Painter::text_observer is static and is
// shared by all of them: whoever sets it must clear it.
class TestOfflinePaint : public QObject {
    Q_OBJECT
private slots:
    void renders_data() {
        QTest::addColumn<StateFn>("state");
        QTest::addColumn<QSize>("size");
        const std::pair<const char*, StateFn> states[] = {
            {"setup", setup_screen}, {"picker", picker},       {"table", mid_game},
            {"zoom", zoom},          {"meld_pick", meld_pick}, {"confirm", confirm_open},
            {"result", set_result},  {"final", final_table},
        };
        // Eight states at two sizes make 16 rows. The row name also becomes the name of the saved
        // picture, with spaces turned into underscores, so names must stay distinct.
        for (const auto& [name, fn] : states) {
            QTest::newRow(qPrintable(QStringLiteral("%1 phone").arg(name))) << fn << PHONE;
            QTest::newRow(qPrintable(QStringLiteral("%1 wide").arg(name))) << fn << WIDE;
        }
    }
    void renders() {
        QFETCH(StateFn, state);
        QFETCH(QSize, size);
        Window w(size);
        state(w);
        // Every text fits its box; none has to shrink so far that it can no longer be read.
        QStringList squeezed;
        // Set after the state is built, so only the render below is judged. A text fails if it is
        // more than 1 unit wider than its box or falls under three quarters of the wanted size:
        // for 20 asked, 15 passes and 14 does not.
        Painter::text_observer = [&](const QString& text, double asked, int used, const QRectF& box,
                                     double width) {
            if (width > box.width() + 1 || used < 0.75 * asked)
                squeezed << QStringLiteral("\"%1\" %2 px -> %3 px, %4 wide in %5")
                                .arg(text)
                                .arg(asked)
                                .arg(used)
                                .arg(width)
                                .arg(box.width());
        };
        const QImage img = w.render();
        // Cleared before the first check, because a failing QVERIFY2 returns at once and would
        // leave the observer pointing at the dead `squeezed`.
        Painter::text_observer = nullptr;
        QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed.join('\n')));
        QCOMPARE(img.size(), size);
        w.save(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        // The logout button is drawn and stored on every screen.
        QVERIFY(!w.m().hits.logout_btn.isEmpty());
    }

    // A paint reads the game and writes only where it drew: whole games painted after every
    // step play, log and end exactly as the same games never painted.
    void painting_changes_no_game_state() {
        for (const bool scripted : {false, true}) {
            const QByteArray plain = played(scripted, false);
            // Guards the comparison below: without it two failed runs, both empty, would count as
            // equal.
            QVERIFY(plain.contains("OYUN BİTTİ"));
            QVERIFY2(played(scripted, true) == plain, scripted ? "scripted" : "autopilot");
        }
    }

    // Each valid group's label is drawn whole, in its own frame's width, and on no card: the
    // rows below hold cards where the labels stand.
    void group_labels_stand_clear_of_the_cards_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << PHONE;
        QTest::newRow("wide") << WIDE;
    }
    // Walks the groups the game found, looks up the label painted for each, and compares it with
    // the slots of its group and with every card in the hand.
    void group_labels_stand_clear_of_the_cards() {
        QFETCH(QSize, size);
        Window w(size);
        three_full_rows(w);
        const OfflineGame& m = w.m();
        const std::vector<Drawn> texts = drawn_texts(w);
        int labels = 0;
        for (const GroupInfo& g : m.group_info) {
            QVERIFY2(g.valid, qPrintable(QStringLiteral("row %1 from %2").arg(g.row).arg(g.start)));
            // Rebuilds the label exactly as painted. find_text() returns the first match, so the
            // groups of the hand must differ in type or points; two alike would both be judged by
            // one label.
            const QString text =
                QStringLiteral("%1 %2").arg(QString::fromStdString(g.type)).arg(g.points);
            const Drawn* d = find_text(texts, text);
            QVERIFY2(d, qPrintable(text));
            // Stricter than the general test of all texts: a label may lose at most a tenth of its
            // size.
            QVERIFY2(d->used >= 0.9 * d->asked, qPrintable(text));
            // From the top left of the group's first slot to the bottom right of its last one. The
            // label stands below the cards, so only the frame's left and right edges are compared.
            const QRectF frame(m.slot_pos(g.row, g.start),
                               m.slot_pos(g.row, g.end) + QPointF(m.card_w, m.card_h));
            QVERIFY2(d->left() >= frame.left() && d->right() <= frame.right(), qPrintable(text));
            // Here the whole box counts, not just the glyphs, and cards of all groups are tried,
            // since a label's likeliest neighbour is a card of the next row.
            for (const CardView* v : m.hand_views())
                QVERIFY2(!d->box.intersects(v->rect()),
                         qPrintable(text + QStringLiteral(" on ") + card_text(v->data)));
            ++labels;
        }
        // Without the count an empty `group_info` would pass, as the loop would check nothing.
        QCOMPARE(labels, 9);
        w.save(QStringLiteral("group_labels_%1").arg(QTest::currentDataTag()));
    }

    // The rank texts of neighbouring cards in a table meld keep a clear gap between them:
    // "10♣ 10♥" must not read as "1010".
    void meld_card_ranks_keep_apart() {
        Window w(PHONE);
        OfflineGame& m = w.m();
        m.start_game();
        // Ten is the only rank written with two characters, so four tens side by side are the
        // tightest case; the second meld mixes one ten with single-character ranks.
        m.melds = {{1, cds({"10c", "10h", "10s", "10d"}), false},
                   {2, cds({"8h", "9h", "10h", "Jh", "Qh", "Kh"}), false}};
        // The melds were written straight into the game, so what depends on them has to be worked
        // out again before painting.
        m.recalc();
        const std::vector<Drawn> texts = drawn_texts(w);
        // The gap is measured against this width so that it scales with the cards: a hand card 100
        // wide gives 62, and a required gap of 9.3.
        const double mw = 0.62 * m.card_w;
        QCOMPARE(m.hits.meld_rects.size(), size_t(2));
        for (const MeldRect& box : m.hits.meld_rects) {
            // Picks the texts whose centre lies in the upper half of this meld's box; those in the
            // lower half are left out.
            std::vector<Drawn> ranks;
            for (const Drawn& d : texts)
                if (box.rect.contains(d.box.center()) && d.box.center().y() < box.rect.center().y())
                    ranks.push_back(d);
            // One text per card is expected in the upper half. A missing or extra one stops the
            // test here, before neighbours are compared wrongly.
            const size_t n = m.melds[std::size_t(box.meld)].cards.size();
            QCOMPARE(ranks.size(), n);
            // Neighbours are decided by position, not by the order of painting. Starting at the
            // second text, six cards then give five gaps.
            std::sort(ranks.begin(), ranks.end(), [](const Drawn& a, const Drawn& b) {
                return a.box.center().x() < b.box.center().x();
            });
            for (size_t i = 1; i < n; ++i)
                QVERIFY2(ranks[i].left() - ranks[i - 1].right() >= 0.15 * mw,
                         qPrintable(ranks[i - 1].text + QStringLiteral(" | ") + ranks[i].text));
        }
    }

    // However many melds lie on the table, their blocks and labels stay above the turn
    // timer's count, which stands above the buttons.
    void table_melds_stay_above_the_timer_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("melds");
        for (const int n : {8, 14, 20}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 melds phone").arg(n))) << PHONE << n;
            QTest::newRow(qPrintable(QStringLiteral("%1 melds wide").arg(n))) << WIDE << n;
        }
    }
    void table_melds_stay_above_the_timer() {
        QFETCH(QSize, size);
        QFETCH(int, melds);
        Window w(size);
        mid_game(w);
        OfflineGame& m = w.m();
        // A copy, since the original list is emptied next. The new table repeats these melds in
        // turn, so mid_game() must leave at least one: the index is taken modulo their number.
        const std::vector<TableMeld> kinds = m.melds;
        m.melds.clear();
        for (int i = 0; i < melds; ++i)
            m.melds.push_back(kinds[std::size_t(i) % kinds.size()]);
        m.recalc();
        // No count is drawn without a running timer, so this names the cause before the search for
        // the text can fail.
        QVERIFY(m.timer_active);
        const std::vector<Drawn> texts = drawn_texts(w);
        // Found by its ending, as the number in front varies. It points into `texts`, which has to
        // live until the last comparison.
        const Drawn* count = nullptr;
        for (const Drawn& d : texts)
            if (d.text.endsWith(QStringLiteral(" sn"))) count = &d;
        QVERIFY(count);
        // Ensures that every meld asked for has a rectangle; one left out by the painter would
        // otherwise pass unnoticed.
        QCOMPARE(m.hits.meld_rects.size(), size_t(melds));
        for (const MeldRect& r : m.hits.meld_rects)
            QVERIFY2(r.rect.bottom() < count->box.top(),
                     qPrintable(QStringLiteral("meld %1 reaches %2, the count stands at %3")
                                    .arg(r.meld)
                                    .arg(r.rect.bottom())
                                    .arg(count->box.top())));
        w.save(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    }

    // "DESTE" and "AÇILAN" stand on one line whatever their piles' heights, with a clear gap
    // between them, and the indicator's label keeps apart from the deck's.
    void pile_labels_share_a_line_data() {
        QTest::addColumn<int>("deck");
        QTest::addColumn<int>("discard");
        // The deal leaves 48 + 1 = 49 cards in the two piles. The other rows share out the same
        // cards, so their two numbers may add up to 49 at most.
        QTest::newRow("after the deal") << 48 << 1;
        QTest::newRow("deck 29, discard 19") << 29 << 19;
        QTest::newRow("a low deck, a high pile") << 5 << 9;
        QTest::newRow("both empty") << 0 << 0;
    }
    void pile_labels_share_a_line() {
        QFETCH(int, deck);
        QFETCH(int, discard);
        Window w(PHONE);
        OfflineGame& m = w.m();
        m.start_game();
        // A separate pool, because both piles are refilled from it, and a vector must not be
        // assigned from its own elements.
        std::vector<Card> pool = m.deck;
        for (const Card& c : m.discard)
            pool.push_back(c);
        // The first `deck` cards go to the deck and the following ones to the discard pile, so no
        // card lands in both. With 29 and 19, one card of the pool is left over.
        m.deck.assign(pool.begin(), pool.begin() + deck);
        m.discard.assign(pool.begin() + deck, pool.begin() + deck + discard);
        m.recalc();
        const std::vector<Drawn> texts = drawn_texts(w);
        // The labels carry the counts, so finding them also proves that the painted numbers match
        // the piles.
        const Drawn* dk = find_text(texts, QStringLiteral("DESTE (%1)").arg(deck));
        const Drawn* ak = find_text(texts, QStringLiteral("AÇILAN (%1)").arg(discard));
        const Drawn* ind = find_text(texts, QStringLiteral("GÖST"));
        QVERIFY(dk && ak && ind);
        QCOMPARE(dk->box.top(), ak->box.top());
        QCOMPARE(dk->used, ak->used);
        QVERIFY(dk->used >= 0.8 * dk->asked);
        // Measured between glyph edges, since the boxes may be wider than their texts. The
        // indicator's label is held to the same 20 units on the deck's other side.
        QVERIFY2(ak->left() - dk->right() >= 20,
                 qPrintable(QString::number(ak->left() - dk->right())));
        QVERIFY(dk->left() - ind->right() >= 20);
        // Above the piles' top cards, not on them.
        QVERIFY(dk->box.bottom() <=
                m.zone_dk.top() - 3.0 * std::max(0, std::min(deck / 12, 8) - 1));
        // Both limits rise with the pile, by one step for each layer after the first. 48 deck
        // cards count as 4 layers, 3 x 3 = 9 units; 9 discards are capped at 6 layers, 5 x 2 = 10
        // units. An empty pile is held at zero by the max().
        QVERIFY(ak->box.bottom() <= m.zone_ak.top() - 2.0 * std::max(0, std::min(discard, 6) - 1));
    }

    // Every look of the action buttons' table, read from the painted face: a point left of
    // the labels, between their two lines.
    void button_looks_data() {
        QTest::addColumn<ButtonId>("id");
        QTest::addColumn<LookFn>("look");
        QTest::addColumn<QColor>("face");
        // The LookFn parameter turns each captureless lambda into a plain function pointer;
        // streamed directly, a lambda would have its own type and not match the column.
        auto row = [](const char* name, ButtonId id, LookFn fn, const QColor& face) {
            QTest::newRow(name) << id << fn << face;
        };
        row(
            "enabled", ButtonId::Arrange, [](OfflineGame&) {}, palette::GOLD);
        row(
            "disabled", ButtonId::DrawDeck, [](OfflineGame&) {}, palette::BUTTON_DARK);
        row(
            "ÇİFT going double, disabled", ButtonId::GoDouble,
            [](OfflineGame& m) { m.going_double = true; }, palette::PURPLE_FACE);
        // Same face as the row before although the button is enabled: going double decides the
        // colour ahead of the enabled flag.
        row(
            "ÇİFT going double, enabled", ButtonId::GoDouble,
            [](OfflineGame& m) {
                m.going_double = true;
                button(m, ButtonId::GoDouble).enabled = true;
            },
            palette::PURPLE_FACE);
        // The button is enabled on purpose, to show that a used-up indicator still gives the dark
        // face.
        row(
            "GÖST used up", ButtonId::Indicator,
            [](OfflineGame& m) {
                m.indicator_done = true;
                button(m, ButtonId::Indicator).enabled = true;
            },
            palette::BUTTON_DARK);
        row(
            "GÖST taken", ButtonId::Indicator, [](OfflineGame& m) { m.indicator_taken = true; },
            palette::GREEN_FACE);
        // With the indicator declared, the enabled flag does decide: bright gold here, dim brown
        // in the next row.
        row(
            "GÖST declared, enabled", ButtonId::Indicator,
            [](OfflineGame& m) { button(m, ButtonId::Indicator).enabled = true; },
            palette::GOLD_BRIGHT);
        row(
            "GÖST declared, disabled", ButtonId::Indicator, [](OfflineGame&) {},
            palette::BROWN_DIM);
        row(
            "İŞLE enabled", ButtonId::LayOff, [](OfflineGame&) {}, palette::TURQUOISE_FACE);
        row(
            "AT refused for a card that must be laid off", ButtonId::Throw, [](OfflineGame&) {},
            palette::DARK_RED_FACE);
        row(
            "AT with nothing selected", ButtonId::Throw,
            [](OfflineGame& m) { m.selected = nullptr; }, palette::BUTTON_DARK);
    }
    void button_looks() {
        QFETCH(ButtonId, id);
        QFETCH(LookFn, look);
        QFETCH(QColor, face);
        Window w(PHONE);
        mid_game(w); // opened, drawn, indicator declared, K♦ selected: it fits a table meld
        OfflineGame& m = w.m();
        // No recalc() follows, so an enabled flag set by hand is still in force when the render is
        // called.
        look(m);
        const QImage img = w.render();
        const QRectF r = button(m, id).rect;
        // 10 units in from the left edge and 62 down on a button 100 high, turned from canvas to
        // image coordinates by w.at().
        const QPoint at = w.at(QPointF(r.left() + 10, r.top() + 0.62 * r.height()));
        const QColor got = img.pixelColor(at);
        // The three channel differences are added up: a shade off by 4 in each channel makes 12
        // and passes, 5 + 4 + 4 does not.
        const int off = std::abs(got.red() - face.red()) + std::abs(got.green() - face.green()) +
                        std::abs(got.blue() - face.blue());
        QVERIFY2(off <= 12,
                 qPrintable(QStringLiteral("%1 is %2, not %3")
                                .arg(QString::fromUtf8(button_name(id)), got.name(), face.name())));
    }

    // The hand's cards lie above every overlay, except under the final table.
    void hand_cards_above_the_overlays_data() {
        QTest::addColumn<StateFn>("state");
        QTest::addColumn<bool>("shown");
        // The cast is needed: a bare function name would be streamed as a function type, not as
        // the pointer type the column was declared with.
        QTest::newRow("table") << StateFn(mid_game) << true;
        QTest::newRow("lay-off choice") << StateFn(meld_pick) << true;
        QTest::newRow("confirmation") << StateFn(confirm_open) << true;
        QTest::newRow("set result") << StateFn(set_result) << true;
        QTest::newRow("final table") << StateFn(final_table) << false;
    }
    void hand_cards_above_the_overlays() {
        QFETCH(StateFn, state);
        QFETCH(bool, shown);
        Window w(PHONE);
        state(w);
        const QImage img = w.render();
        const std::vector<CardView*> views = w.m().hand_views();
        // The final table must have cards in hand too, or its check that none is visible would
        // hold for want of cards.
        QVERIFY(!views.empty());
        for (const CardView* v : views) {
            // Left of the rank and suit, below the rank: plain card face when drawn.
            const QRectF r = v->rect();
            const QColor c = img.pixelColor(
                w.at(QPointF(r.left() + 0.15 * r.width(), r.top() + 0.55 * r.height())));
            // Near white, with a little less blue allowed for a warm tone. A card under a
            // darkening overlay falls below these limits, so the colour tells whether the card was
            // painted last.
            const bool face = c.red() > 220 && c.green() > 220 && c.blue() > 210;
            QVERIFY2(face == shown,
                     qPrintable(card_text(v->data) + QStringLiteral(" ") + c.name()));
        }
    }

    // What the table says in a state: the texts a paint draws, and those it must not.
    void texts_of_a_state_data() {
        QTest::addColumn<StateFn>("state");
        QTest::addColumn<QStringList>("drawn");
        QTest::addColumn<QStringList>("absent");
        // Expected and forbidden texts are both matched as beginnings, so a row can leave out a
        // part that varies, such as a player's name.
        auto row = [](const char* name, StateFn fn, QStringList drawn, QStringList absent = {}) {
            QTest::newRow(name) << fn << drawn << absent;
        };
        row("after the deal", [](Window& w) { w.m().start_game(); },
            {"DESTE (48)", "AÇILAN (1)", "OYNAMAK İÇİN KART AL", "GÖST", "KDV AÇIK",
             "DÜZ AÇIŞ: 71 puan"},
            {"Son açan: "});
        // The options are applied before start_game(), so the game begins with them and the
        // painted texts must show the chosen values.
        row("barrier 101 chosen, no escalation",
            [](Window& w) {
                w.m().apply_setup(QStringLiteral("baraj"), 101);
                w.m().apply_setup(QStringLiteral("kdv"), 0);
                w.m().start_game();
            },
            {"DÜZ AÇIŞ: 101 puan", "KDV KAPALI"});
        row("mid-game", mid_game,
            {"Son açan: Oyuncu 3 (75)", "K♦ masaya işleniyor — atamazsın, başka kart seç",
             "GÖSTERGE BENDE — çifte gerek", "GÖST ✓", "Oyuncu 4   ★ JOKER AL", "Oyuncu 3 ÇİFTE",
             "14 kart   0 p   ✓"},
            {"OYNAMAK İÇİN KART AL"});
        // Starts from mid_game(), which leaves the hand opened and K♦ selected. Both are undone
        // here, as the hint line speaks of the selected card in the row above.
        row("indicator declared, going double, a card to give chosen",
            [](Window& w) {
                mid_game(w);
                OfflineGame& m = w.m();
                m.has_opened = false;
                m.going_double = true;
                m.selected = nullptr;
                m.recalc();
            },
            {"Vereceğin kartı seç, sonra GÖSTERGE AL", "ÇİFTE"}, {"ELİN: "});
        row("indicator taken before opening",
            [](Window& w) {
                mid_game(w);
                OfflineGame& m = w.m();
                m.has_opened = false;
                m.indicator_taken = true;
                m.indicator_orig = cd("9c");
                m.selected = nullptr;
                m.recalc();
            },
            {"Gösterge alındı — ÇİFTE AÇ ya da GERİ AL (süre dolarsa geri verilir)",
             "GÖSTERGE ALINDI  9♣", "TAKAS ↔"});
        row("indicator used up",
            [](Window& w) {
                mid_game(w);
                w.m().indicator_done = true;
                w.m().recalc();
            },
            {"GÖSTERGE KULLANILDI", "GÖST —"}, {"GÖST ✓"});
        // Slot{0, 9} must hold a card, since the view is used unchecked; the expected text shows
        // that mid_game() puts J♦ there.
        row("a taken discard card still to be used",
            [](Window& w) {
                mid_game(w);
                OfflineGame& m = w.m();
                m.indicator_declared = false;
                m.selected = nullptr;
                m.ak_card = m.view_at(Slot{0, 9})->data;
                m.recalc();
            },
            {"Aldığın J♦ kullanılmalı — ya da GERİ VER"});
        row("a card to lay off",
            [](Window& w) {
                mid_game(w);
                OfflineGame& m = w.m();
                m.melds = {{1, cds({"Ks", "Kh", "Kc"}), false}}; // only K♦ fits
                m.indicator_declared = false;
                m.selected = nullptr;
                m.recalc();
            },
            {"Elinde 1 işlenebilir kart var"});
        row("opening confirmation", confirm_open,
            {"ELİNİ AÇIYORSUN — emin misin?", "TOPLAM 97 puan  —  elde 5 kart kalacak",
             "Geri alınamaz.", "EVET, AÇ", "VAZGEÇ", "4lü Ardışık  40 p"});
        // Opens the dialog directly through ask(). It shares its frame with the opening
        // confirmation but must show its own yes button and no points total.
        row("joker confirmation",
            [](Window& w) {
                mid_game(w);
                OfflineGame& m = w.m();
                m.ask(QStringLiteral("joker"), QStringLiteral("JOKERİ AL"),
                      QStringLiteral("Vereceğin: J♦"),
                      QStringLiteral("1 joker eline geçecek. Geri alınamaz."));
            },
            {"JOKERİ AL", "Vereceğin: J♦", "EVET, AL"}, {"TOPLAM"});
        // A text must begin with "BİTTİ" by itself; the heading, where the word comes last, does
        // not satisfy it.
        row("result before the last set", set_result, {"SET 1 / 9 BİTTİ", "YENİ SET", "BİTTİ"},
            {"SONUÇLAR"});
        // The set number is moved to the last one before end_set(), so the result is built for a
        // finished game and offers no new set.
        row("result of the last set",
            [](Window& w) {
                mid_game(w);
                w.m().current_set = w.m().set_count;
                w.m().end_set(QStringLiteral("Deste bitti"));
            },
            {"SONUÇLAR"}, {"YENİ SET"});
        row("final table", final_table,
            {"OYUN BİTTİ", "KAZANAN: ", "95 puan · 9 set", "YENİ OYUN"});
    }
    void texts_of_a_state() {
        QFETCH(StateFn, state);
        QFETCH(QStringList, drawn);
        QFETCH(QStringList, absent);
        Window w(PHONE);
        state(w);
        QStringList texts;
        Painter::text_observer = [&](const QString& text, double, int, const QRectF&, double) {
            texts << text;
        };
        w.render();
        // Taken off before the checks, any of which may leave the function while `texts` is still
        // being referred to.
        Painter::text_observer = nullptr;
        for (const QString& t : drawn) {
            const bool found = std::any_of(texts.begin(), texts.end(),
                                           [&](const QString& x) { return x.startsWith(t); });
            QVERIFY2(found, qPrintable(QStringLiteral("\"%1\" not drawn").arg(t)));
        }
        for (const QString& t : absent) {
            const bool found = std::any_of(texts.begin(), texts.end(),
                                           [&](const QString& x) { return x.startsWith(t); });
            QVERIFY2(!found, qPrintable(QStringLiteral("\"%1\" drawn").arg(t)));
        }
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestOfflinePaint)
#include "test_offline_paint.moc"
