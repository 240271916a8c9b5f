/*
 * Checks which places on the table take a card, what a joker in a laid meld stands for, and which
 * cards a player may throw. Most tests are pairs of slots: a data slot writes melds, cards and the
 * expected answer as short text, and the slot of the same name turns them into ids and compares.
 * Where the rules exist both for card ids and for parsed cards, both forms are asked and must
 * agree. Places found by the search are also passed to the moves that would carry them out. The
 * helpers at the top turn results back into the same short text, so a failed comparison can be
 * read directly.
 */
#include "card_lists.h"
#include "rules/online/lay_off.h"
#include "rules/online/throw_rule.h"

#include <QTest>

using namespace vorta::online_rules;
using namespace vorta::online_rules::testing;

namespace {

// "0:bas 1:joker": the options in the order the search gives them.
QString describe(const std::vector<LayOffOption>& options) {
    // No options gives an empty string, which is how the rows write "nothing fits".
    QStringList parts;
    for (const auto& o : options)
        parts << QStringLiteral("%1:%2").arg(o.idx).arg(QString::fromStdString(o.pos));
    return parts.join(' ');
}

// The table as a caller with parsed cards reads it.
LaidTable laid_table(const std::vector<TableMeld>& melds) {
    // One entry is pushed for each meld, even a too short one, because callers ask the table by
    // the meld's index. Leaving one out would shift the answers for the melds after it.
    std::vector<std::vector<ParsedCard>> parsed;
    for (const auto& m : melds)
        parsed.push_back(parse_cards(m.cards));
    return LaidTable(std::move(parsed));
}

// The options the parsed forms give a card that is none of the table's, as describe() writes
// them.
QString parsed_options(const std::vector<TableMeld>& melds, const CardId& id) {
    const LaidTable table = laid_table(melds);
    const ParsedCard card = parse_card(id);
    QStringList parts;
    for (std::size_t i = 0; i < melds.size(); ++i) {
        // A meld of fewer than two cards offers nothing, so it adds no text; its index is still
        // used up, which keeps the numbers equal to those of the search.
        if (melds[i].cards.size() < 2) continue;
        const auto parsed = parse_cards(melds[i].cards);
        // Place 0 is a real find, as with the leading joker in "J D-6 D-7" when the card is D-5,
        // so the test is >= 0 and not a plain truth check. The parts are added as joker, bas, son,
        // since the result is compared as one string and the order counts.
        if (joker_place_for(parsed, card) >= 0) parts << QStringLiteral("%1:joker").arg(i);
        // Both answers are kept so the table's own answers can be held against them. A mismatch
        // adds "table differs", which no row expects, so the comparison in search() fails and
        // shows the meld's index.
        const bool front = fits_front(parsed, card);
        const bool back = fits_back(parsed, card);
        // The table read once answers as each meld read alone.
        if (table.fits_front(i, card) != front || table.fits_back(i, card) != back)
            parts << QStringLiteral("%1:table differs").arg(i);
        if (front) parts << QStringLiteral("%1:bas").arg(i);
        if (back) parts << QStringLiteral("%1:son").arg(i);
    }
    return parts.join(' ');
}

// Writes a list without its copy marks, so "H-8#h" and "H-8#0" both read as H-8, and a joker reads
// as J as in the rows. An empty list gives an empty string.
QString faces(const CardList& list) {
    QStringList parts;
    for (const auto& id : list) {
        const auto face = id_face(id);
        // The length goes along with the pointer, so the face need not end in a null character.
        parts << (_is_joker(id) ? QStringLiteral("J")
                                : QString::fromUtf8(face.data(), qsizetype(face.size())));
    }
    return parts.join(' ');
}

} // namespace

class TestLayOff : public QObject {
    Q_OBJECT
private slots:
    // In the table column a space parts the cards of a meld and "|" parts the melds. A bare J is a
    // joker, while the jack carries its suit, as in S-J. An empty options column means that no
    // place takes the card.
    void search_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("options");

        QTest::newRow("run, card below") << "H-5 H-6 H-7"
                                         << "H-4"
                                         << "0:bas";
        QTest::newRow("run, card above") << "H-5 H-6 H-7"
                                         << "H-8"
                                         << "0:son";
        QTest::newRow("run, joker both ends") << "H-5 H-6 H-7"
                                              << "J"
                                              << "0:bas 0:son";
        // The ace is high here and nothing follows it, so the joker can only go in front, as the
        // jack.
        QTest::newRow("run to the ace, joker") << "H-Q H-K H-A"
                                               << "J"
                                               << "0:bas";
        // The joker already stands for H-2, and a run does not go below the two, so only the back
        // is open.
        QTest::newRow("run from the two, joker") << "J H-3 H-4"
                                                 << "J"
                                                 << "0:son";
        QTest::newRow("joker as the ace, joker") << "H-Q H-K J"
                                                 << "J"
                                                 << "0:bas";
        // The joker stands for H-A, so the real ace can replace it but has no place of its own.
        QTest::newRow("joker as the ace, the ace") << "H-Q H-K J"
                                                   << "H-A"
                                                   << "0:joker";
        QTest::newRow("run, card of another suit") << "H-5 H-6 H-7"
                                                   << "S-8"
                                                   << "";
        // The run covers 5 to 7 with the joker as H-6. Its open ends are H-4 and H-8, so H-6 can
        // only take the joker's place.
        QTest::newRow("gap card only swaps") << "H-5 J H-7"
                                             << "H-6"
                                             << "0:joker";
        // With S and H present, the joker could be either D-9 or C-9. It stands for neither, so no
        // swap is offered, and D-9 goes in as the fourth card.
        QTest::newRow("küt of three, missing suit") << "S-9 H-9 J"
                                                    << "D-9"
                                                    << "0:son";
        // Only clubs is missing, so the joker stands for C-9. The meld already has four cards,
        // which leaves the swap as the single option.
        QTest::newRow("küt of four with joker") << "S-9 H-9 D-9 J"
                                                << "C-9"
                                                << "0:joker";
        // Four cards leave no room, and two jokers for two missing suits leave open which is
        // which, so there is no swap either.
        QTest::newRow("küt of two and two jokers") << "S-9 H-9 J J"
                                                   << "D-9"
                                                   << "";
        QTest::newRow("küt, joker") << "S-9 H-9 D-9"
                                    << "J"
                                    << "0:son";
        QTest::newRow("full küt, joker") << "S-9 H-9 D-9 C-9"
                                         << "J"
                                         << "";
        QTest::newRow("küt, suit already there") << "S-9 H-9 D-9"
                                                 << "S-9"
                                                 << "";
        // In a pair the joker stands for the same card as its partner, here H-5, so the other copy
        // may replace it.
        QTest::newRow("pair, the other copy") << "H-5 J"
                                              << "H-5"
                                              << "0:joker";
        // H-7 would follow H-6, but two cards are not enough of a meld to be laid off on.
        QTest::newRow("pair takes no lay-off") << "H-5 H-6"
                                               << "H-7"
                                               << "";
        QTest::newRow("two jokers stand for nothing") << "J J"
                                                      << "H-5"
                                                      << "";
        // The throw-rule fault: the card and the meld form a run in some order, but no place
        // on the table takes it.
        QTest::newRow("run with leading joker, card past a gap") << "J D-6 D-7"
                                                                 << "D-9"
                                                                 << "";
        // The leading joker stands for D-5, so the run covers 5 to 7. D-4 and D-8 are its open
        // ends, D-5 swaps, and D-9 would leave a gap at 8.
        QTest::newRow("run with leading joker, next card") << "J D-6 D-7"
                                                           << "D-8"
                                                           << "0:son";
        QTest::newRow("run with leading joker, card below") << "J D-6 D-7"
                                                            << "D-4"
                                                            << "0:bas";
        QTest::newRow("run with leading joker, its card") << "J D-6 D-7"
                                                          << "D-5"
                                                          << "0:joker";
        // The first-joker fault: a swap is offered only for the card the joker stands for.
        QTest::newRow("trailing joker, card below") << "H-5 H-6 J"
                                                    << "H-4"
                                                    << "0:bas";
        QTest::newRow("trailing joker, its card") << "H-5 H-6 J"
                                                  << "H-7"
                                                  << "0:joker";
        // The jokers stand for H-7 and H-8 in order. Each of those cards swaps, H-9 is the next at
        // the back and H-4 the one at the front.
        QTest::newRow("two jokers, the first's card") << "H-5 H-6 J J"
                                                      << "H-7"
                                                      << "0:joker";
        QTest::newRow("two jokers, the second's card") << "H-5 H-6 J J"
                                                       << "H-8"
                                                       << "0:joker";
        QTest::newRow("two jokers, the next card") << "H-5 H-6 J J"
                                                   << "H-9"
                                                   << "0:son";
        QTest::newRow("two jokers, card below") << "H-5 H-6 J J"
                                                << "H-4"
                                                << "0:bas";
        // A run is read in the order it lies. The same three cards would take H-8 and H-4 if they
        // lay as 5 6 7, but going down they take neither.
        QTest::newRow("descending meld is no table run") << "H-7 H-6 H-5"
                                                         << "H-8"
                                                         << "";
        QTest::newRow("descending meld, low card") << "H-7 H-6 H-5"
                                                   << "H-4"
                                                   << "";
        // The two jokers would have to stand for cards below the two, and there are none, so this
        // is no run.
        QTest::newRow("meld not a group") << "J J S-2"
                                          << "S-5"
                                          << "";
        // All thirteen ranks from two to ace are laid, so neither end has a rank left for the
        // joker.
        QTest::newRow("full run") << "S-2 S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 S-J S-Q S-K S-A"
                                  << "J"
                                  << "";
        // Options come meld by meld, with bas before son inside a meld. The first run is open at
        // both ends, the küt takes cards only at the back, and the last run starts at the two and
        // so has no front.
        QTest::newRow("melds in table order") << "H-5 H-6 H-7 | S-9 H-9 D-9 | C-2 C-3 C-4"
                                              << "J"
                                              << "0:bas 0:son 1:son 2:son";
        QTest::newRow("second meld only") << "H-5 H-6 H-7 | S-9 H-9 D-9"
                                          << "C-9"
                                          << "1:son";
        QTest::newRow("no melds") << ""
                                  << "H-5"
                                  << "";
        QTest::newRow("one-card meld") << "H-5"
                                       << "H-6"
                                       << "";
        // One card that cannot be read spoils the whole meld, although H-8 would otherwise be a
        // matter of its end card alone.
        QTest::newRow("meld holding an unknown id") << "H-5 H-6 X-7"
                                                    << "H-8"
                                                    << "";
        // The copy marks are written out here so that one and the same id stands in the meld
        // twice.
        QTest::newRow("meld holding one id twice") << "H-5#a H-6#a H-6#a"
                                                   << "H-7"
                                                   << "";
        // The mark names the very card that lies in the meld, not another copy of it. The
        // comparison with parsed cards is skipped for such a card.
        QTest::newRow("card id already in the meld") << "H-5 H-6 H-7"
                                                     << "H-7#m0.2"
                                                     << "";
        QTest::newRow("unknown card") << "H-5 H-6 H-7"
                                      << "X-8"
                                      << "";
        QTest::newRow("empty card id") << "H-5 H-6 H-7"
                                       << ""
                                       << "";
    }
    void search() {
        QFETCH(QString, table);
        QFETCH(QString, card);
        QFETCH(QString, options);
        const auto on_table = melds(table);
        // The full name is needed because the local variable card hides the helper of the same
        // name.
        const auto id = vorta::online_rules::testing::card(card);
        const auto found = _find_all_melds_for(id, on_table);
        QCOMPARE(describe(found), options);
        // "Could it be laid off?" says yes exactly when a "bas" or "son" place exists.
        const bool placed = options.contains("bas") || options.contains("son");
        // A joker swap does not count as laying off: for H-6 on "H-5 J H-7" the search gives
        // "0:joker" and this answer must be false.
        QCOMPARE(_can_meld_any(id, on_table), placed);
        // The forms on parsed cards give the same places, for a card that is none of the
        // table's (parsed cards cannot tell copies apart).
        const bool on_the_table = std::any_of(on_table.begin(), on_table.end(), [&](auto& m) {
            // Whole ids are compared, copy mark included, so another copy with the same face still
            // goes through the parsed check.
            return std::find(m.cards.begin(), m.cards.end(), id) != m.cards.end();
        });
        if (!on_the_table) {
            QCOMPARE(parsed_options(on_table, id), options);
            QCOMPARE(laid_table(on_table).can_meld_any(parse_card(id)), placed);
        }
        // An option carries the cards of the meld it points to. They are compared with the table
        // first, so the moves below are tried on the right meld.
        for (const auto& o : found) {
            QCOMPARE(o.cards, on_table[static_cast<std::size_t>(o.idx)].cards);
            // Every place offered is one the server's moves accept.
            if (o.pos == POS_JOKER)
                QVERIFY(take_joker(o.cards, id).ok);
            else
                QVERIFY(lay_off(o.cards, id, o.pos).ok);
        }
    }

    void laying_off_data() {
        QTest::addColumn<QString>("meld");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QString>("after"); // empty: refused
        QTest::newRow("run front") << "H-5 H-6 H-7"
                                   << "H-4"
                                   << "bas"
                                   << "H-4 H-5 H-6 H-7";
        QTest::newRow("run back") << "H-5 H-6 H-7"
                                  << "H-8"
                                  << "son"
                                  << "H-5 H-6 H-7 H-8";
        QTest::newRow("joker at the front") << "H-5 H-6 H-7"
                                            << "J"
                                            << "bas"
                                            << "J H-5 H-6 H-7";
        // A card that fits the other end is refused, not moved there.
        QTest::newRow("low card at the back") << "H-5 H-6 H-7"
                                              << "H-4"
                                              << "son"
                                              << "";
        QTest::newRow("high card at the front") << "H-5 H-6 H-7"
                                                << "H-8"
                                                << "bas"
                                                << "";
        QTest::newRow("küt back") << "S-9 H-9 D-9"
                                  << "C-9"
                                  << "son"
                                  << "S-9 H-9 D-9 C-9";
        // The order of suits in a küt means nothing for its places; a new suit is accepted at the
        // back only.
        QTest::newRow("küt has no front") << "S-9 H-9 D-9"
                                          << "C-9"
                                          << "bas"
                                          << "";
        // H-8 would fit at the back, so the refusal comes from the place name alone.
        QTest::newRow("unknown place") << "H-5 H-6 H-7"
                                       << "H-8"
                                       << "middle"
                                       << "";
        QTest::newRow("gap card") << "J D-6 D-7"
                                  << "D-9"
                                  << "son"
                                  << "";
        QTest::newRow("past the ace") << "H-Q H-K H-A"
                                      << "J"
                                      << "son"
                                      << "";
        // The joker stands for S-2 and twelve cards follow it, from S-3 to S-A. That makes
        // thirteen, and nothing goes below the two.
        QTest::newRow("fourteenth card") << "J S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 S-J S-Q S-K S-A"
                                         << "J"
                                         << "bas"
                                         << "";
        QTest::newRow("empty meld") << ""
                                    << "H-5"
                                    << "son"
                                    << "";
    }
    void laying_off() {
        QFETCH(QString, meld);
        QFETCH(QString, card);
        QFETCH(QString, pos);
        QFETCH(QString, after);
        // The list is built with the mark "m", so the meld's ids read like "JOKER#m3".
        const auto before = cards(meld, "m");
        const auto laid =
            lay_off(before, vorta::online_rules::testing::card(card), pos.toStdString());
        // A refused move must report not ok and also hand back no cards, since an empty "after" is
        // compared with the faces of the result.
        QCOMPARE(laid.ok, !after.isEmpty());
        QCOMPARE(faces(laid.cards), after);
    }

    void jokers_stand_for_data() {
        QTest::addColumn<QString>("meld");
        QTest::addColumn<QString>("stands"); // what each place's joker stands for, "-" for none
        // The joker's place decides its card: counting on from H-6, the third place is H-7 and the
        // fourth H-8.
        QTest::newRow("run, two jokers at the end") << "H-5 H-6 J J"
                                                    << "- - H-7 H-8";
        QTest::newRow("run, leading joker") << "J D-6 D-7"
                                            << "D-5 - -";
        QTest::newRow("run, joker as the ace") << "H-Q H-K J"
                                               << "- - H-A";
        QTest::newRow("küt, one suit missing") << "S-9 H-9 D-9 J"
                                               << "- - - C-9";
        // Here either joker reading, D-9 or C-9, would do, so the joker stands for nothing
        // definite and its place reads "-".
        QTest::newRow("küt, two suits missing") << "S-9 H-9 J"
                                                << "- - -";
        QTest::newRow("pair") << "J H-K"
                              << "H-K -";
        QTest::newRow("two jokers") << "J J"
                                    << "- -";
        // Jokers stand for nothing when the cards do not form a group as they lie.
        QTest::newRow("not a laid group") << "J J S-2"
                                          << "- - -";
    }
    void jokers_stand_for() {
        QFETCH(QString, meld);
        QFETCH(QString, stands);
        const auto list = cards(meld, "m");
        QStringList got;
        // Real cards are asked about too and must give an empty answer, as only a joker stands for
        // something else.
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto face = joker_stands_for(list, i);
            got << (face.empty() ? QStringLiteral("-") : QString::fromStdString(face));
        }
        QCOMPARE(got.join(' '), stands);
        // The place one past the last card must give an empty answer instead of reading beyond the
        // list.
        QVERIFY(joker_stands_for(list, list.size()).empty());
    }

    // Counting places from 0, the jokers at 2 and 3 stand for H-7 and H-8. H-8 must therefore free
    // the joker at 3, not the first one found, and the id handed back tells which joker it was.
    void joker_swap_takes_the_joker_of_that_place() {
        const auto meld = cards("H-5 H-6 J J", "m");
        const auto swap = take_joker(meld, "H-8#h");
        QVERIFY(swap.ok);
        QCOMPARE(swap.place, 3);
        QCOMPARE(QString::fromStdString(swap.joker), QString("JOKER#m3"));
        QCOMPARE(faces(swap.cards), QString("H-5 H-6 J H-8"));
        // The joker left at place 2 still stands for H-7, so the meld stays a run after the swap.
        QVERIFY(valid_laid_group(swap.cards).is_run());

        // H-4 and H-9 fit the ends but are not what a joker stands for, S-7 has the wrong suit,
        // and the last id is a joker of the meld itself. A joker or an empty id cannot swap
        // either. may_take_joker must refuse the same cards as the move.
        for (const char* refused : {"H-4#h", "H-9#h", "JOKER#h", "", "S-7#h", "JOKER#m2"}) {
            const auto none = take_joker(meld, refused);
            QVERIFY2(!none.ok, refused);
            QVERIFY(none.cards.empty());
            QVERIFY(!may_take_joker(meld, refused));
        }
    }

    // The longest run has thirteen cards, so a list of 100001 is no meld. Its first card is H-5
    // and its last H-6, so H-4 and H-7 would seem to fit for code that looks at the ends alone.
    // The search and the moves must each turn it down.
    void oversized_melds_are_no_melds() {
        std::vector<TableMeld> table(1);
        table[0].cards.assign(100000, CardId("H-5#1")); // one id over and over
        table[0].cards.push_back("H-6#1");
        QVERIFY(_find_all_melds_for("JOKER#h", table).empty());
        QVERIFY(!_can_meld_any("H-7#h", table));
        QVERIFY(!lay_off(table[0].cards, "H-4#h", POS_BAS).ok);
        QVERIFY(!take_joker(table[0].cards, "H-4#h").ok);
        QVERIFY(joker_stands_for(table[0].cards, 0).empty());
    }

    // The rows hold the rule to this: a card with an open place on the table may not be thrown
    // while the hand holds another card that has none, unless both copies of the card are held.
    void throw_rule_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("may");
        QTest::newRow("no melds") << ""
                                  << "H-8 S-2"
                                  << "H-8#0" << true;
        QTest::newRow("card fits nowhere") << "H-5 H-6 H-7"
                                           << "S-2 H-8"
                                           << "S-2#0" << true;
        QTest::newRow("card fits, another stays") << "H-5 H-6 H-7"
                                                  << "S-2 H-8"
                                                  << "H-8#1" << false;
        // Holding the second copy lifts the ban, although S-2 fits nowhere and H-8 has its place
        // at the back.
        QTest::newRow("both copies held") << "H-5 H-6 H-7"
                                          << "H-8#1 H-8#2 S-2"
                                          << "H-8#1" << true;
        QTest::newRow("last card") << "H-5 H-6 H-7"
                                   << "H-8"
                                   << "H-8#0" << true;
        // H-8 fits at the back and H-4 at the front, so no card without a place stays behind and
        // the throw is allowed.
        QTest::newRow("every card fits") << "H-5 H-6 H-7"
                                         << "H-8 H-4"
                                         << "H-8#0" << true;
        QTest::newRow("joker fits, another stays") << "H-5 H-6 H-7"
                                                   << "J S-2"
                                                   << "JOKER#0" << false;
        // Two jokers share a face but do not count as a pair of copies, so the exception for
        // copies does not apply to them.
        QTest::newRow("jokers are never two copies") << "H-5 H-6 H-7"
                                                     << "J J S-2"
                                                     << "JOKER#0" << false;
        // The card forms a run with the meld in some order, yet no place takes it.
        QTest::newRow("no place for the card past a gap") << "J D-6 D-7"
                                                          << "D-9 S-2"
                                                          << "D-9#0" << true;
        QTest::newRow("its place is open") << "J D-6 D-7"
                                           << "D-8 S-2"
                                           << "D-8#0" << false;
        // D-5 is what the joker stands for, but the ends take only D-4 and D-8. A swap alone does
        // not forbid the throw.
        QTest::newRow("a joker swap is no lay-off") << "J D-6 D-7"
                                                    << "D-5 S-2"
                                                    << "D-5#0" << true;
        // The card asked about is not in the hand at all; with nothing else held, the throw is
        // allowed.
        QTest::newRow("empty hand") << "H-5 H-6 H-7"
                                    << ""
                                    << "H-8#0" << true;
    }
    void throw_rule() {
        QFETCH(QString, table);
        QFETCH(QString, hand);
        QFETCH(QString, card);
        QFETCH(bool, may);
        const auto on_table = melds(table);
        const auto held = cards(hand);
        // The same question goes to both functions on ids and then to the one on parsed cards, and
        // all three must give the row's answer.
        QCOMPARE(may_throw(card.toStdString(), held, on_table), may);
        QCOMPARE(_throwable_ok(card.toStdString(), held, on_table), may);
        QCOMPARE(may_throw(parse_card(card.toStdString()), parse_cards(held), laid_table(on_table)),
                 may);
        // The whole hand at once says of each card what the rule says of it alone.
        const auto parsed = parse_cards(held);
        const std::vector<bool> each = throwable_cards(parsed, laid_table(on_table));
        // QCOMPARE leaves the slot when it fails, so the loop below cannot index past the shorter
        // list.
        QCOMPARE(each.size(), parsed.size());
        // The cast makes the element a plain bool, since std::vector<bool> may hand out a proxy
        // type and QCOMPARE wants the same type on both sides.
        for (size_t i = 0; i < parsed.size(); ++i)
            QCOMPARE(bool(each[i]), may_throw(parsed[i], parsed, laid_table(on_table)));
    }

    // Two copies share suit and rank and differ only in the mark after "#". Jokers and ids that
    // cannot be read do not count as copies, however many are held.
    void both_copies_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("both");
        QTest::newRow("two copies") << "H-8#1 S-2 H-8#2"
                                    << "H-8#1" << true;
        QTest::newRow("one copy") << "H-8#1 S-2"
                                  << "H-8#1" << false;
        QTest::newRow("same rank, other suit") << "H-8#1 D-8#1"
                                               << "H-8#1" << false;
        QTest::newRow("jokers") << "JOKER#1 JOKER#2"
                                << "JOKER#1" << false;
        QTest::newRow("unknown ids") << "X-8#1 X-8#2"
                                     << "X-8#1" << false;
        // The card asked about is itself in the hand, so finding it there once must not be taken
        // for a second copy.
        QTest::newRow("copy not counted twice") << "H-8#1"
                                                << "H-8#1" << false;
    }
    void both_copies() {
        QFETCH(QString, hand);
        QFETCH(QString, card);
        QFETCH(bool, both);
        QCOMPARE(_holds_both(card.toStdString(), cards(hand)), both);
        // Parsed cards carry no usable copy mark, so this form has to see the face twice in the
        // hand, the card itself being one of the two.
        QCOMPARE(holds_both_copies(parse_card(card.toStdString()), parse_cards(cards(hand))), both);
    }
};

// Makes a main() that runs the slots without creating an application object, which these tests do
// not need. The moc file has to be included because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_APPLESS_MAIN(TestLayOff)
#include "test_lay_off.moc"
