/*
 * Checks how a hand laid out in slots is read as groups, how it is kept in step with the cards
 * held, and how it is sorted. Layouts are written as short texts: slots_from turns a text into a
 * grid, the function under test works on it, and describe or faces turns the result back into text
 * for comparison. The copy tags given by slots_from and cards keep equal faces apart on the way
 * in, while the texts that come back leave them out. Where identity matters, the checks therefore
 * compare full ids or slot numbers. The sorting checks also use a whole deck, both for shuffled
 * deals and to overfill the grid.
 */
#include "card_lists.h"
#include "rules/online/hand_groups.h"
#include "rules/online/hand_sort.h"

#include <QTest>
#include <algorithm>
#include <random>

using namespace vorta::online_rules;
using namespace vorta::online_rules::testing;

namespace {

// Slots written row by row: "H-5 H-6 . S-9 | J J"; "." is an empty slot, rows are split
// by "|". Each card's copy tag is its slot number.
HandSlots slots_from(const QString& text) {
    HandSlots grid;
    int row = 0;
    // Empty parts are kept here so that an empty row still advances the row number: in "H-5 | | |
    // S-2" the S-2 lands in row 3, slot 30. Within a row, empty parts are dropped, so extra spaces
    // do not shift a card.
    for (const auto& line : text.split('|')) {
        int col = 0;
        for (const auto& token : line.split(' ', Qt::SkipEmptyParts)) {
            // Neither row nor column is checked against the grid, so a layout must stay within
            // HAND_ROWS and HAND_COLS; an eleventh token in a row would land in the next one.
            const int slot = row * HAND_COLS + col;
            if (token != ".") {
                // The whole token is compared, so "J" is a joker and "H-J" stays the jack of
                // hearts.
                const QString id = token == "J" ? QStringLiteral("JOKER") : token;
                grid[static_cast<std::size_t>(slot)] =
                    id.contains('#') ? id.toStdString()
                                     : QStringLiteral("%1#%2").arg(id).arg(slot).toStdString();
            }
            ++col;
        }
        ++row;
    }
    return grid;
}

// Drops the copy tag, and shows an id that merely starts with "JOKER" as "J" too.
QString face_or_joker(const CardId& id) {
    if (_is_joker(id)) return QStringLiteral("J");
    const auto face = id_face(id);
    return QString::fromUtf8(face.data(), qsizetype(face.size()));
}

QString faces(const CardList& list) {
    QStringList parts;
    for (const auto& id : list)
        parts << face_or_joker(id);
    return parts.join(' ');
}

// The slots as faces, row by row, without trailing empty slots and rows.
QString describe(const HandSlots& grid) {
    QStringList rows;
    for (int row = 0; row < HAND_ROWS; ++row) {
        QStringList cells;
        for (int col = 0; col < HAND_COLS; ++col) {
            const auto& id = grid[static_cast<std::size_t>(row * HAND_COLS + col)];
            cells << (id.empty() ? QStringLiteral(".") : face_or_joker(id));
        }
        // Gaps inside a row are kept because they separate groups; those at its end say nothing.
        while (!cells.isEmpty() && cells.back() == ".")
            cells.removeLast();
        // An empty row becomes "." to hold its place: a card in the bottom row reads ". | . | . |
        // H-5". Empty rows at the end are removed below, so an empty grid gives an empty text.
        rows << (cells.isEmpty() ? QStringLiteral(".") : cells.join(' '));
    }
    while (!rows.isEmpty() && rows.back() == ".")
        rows.removeLast();
    return rows.join(" | ");
}

QString describe(const std::vector<CardList>& groups) {
    QStringList parts;
    for (const auto& g : groups)
        parts << faces(g);
    return parts.join(" | ");
}

// Sorted full ids, so that two hands can be compared whatever slots their cards stand in, and a
// repeated id ends up next to its twin.
CardList slot_cards(const HandSlots& grid) {
    CardList out;
    for (const auto& id : grid)
        if (!id.empty()) out.push_back(id);
    std::sort(out.begin(), out.end());
    return out;
}

// Sets just the flag and the number of cards, which is what counting pairs and pers goes by. The
// cards are copies of one id, so such a group does not suit checks that look at ids.
HandGroup counted_group(int size) {
    HandGroup g;
    g.valid = true;
    g.cards.assign(static_cast<std::size_t>(size), CardId("H-5#x"));
    return g;
}

// Gives 106 cards: two copies of 52 faces and one joker per copy. The order is fixed, S, H, D, C
// with the ace first in each suit, so deck[0] is "S-A#1" and deck[30] is "D-5#1".
CardList full_deck() {
    static const char* const suits[] = {"S", "H", "D", "C"};
    static const char* const ranks[] = {"A", "2", "3",  "4", "5", "6", "7",
                                        "8", "9", "10", "J", "Q", "K"};
    CardList deck;
    for (int copy = 1; copy <= 2; ++copy) {
        for (const char* s : suits)
            for (const char* r : ranks)
                deck.push_back(std::string(s) + "-" + r + "#" + std::to_string(copy));
        deck.push_back("JOKER#" + std::to_string(copy));
    }
    return deck;
}

} // namespace

class TestHand : public QObject {
    Q_OBJECT
private slots:
    void analysis_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("went_double");
        QTest::addColumn<QString>("groups"); // points of each group, "x" when not valid
        QTest::addColumn<int>("total");
        // Queen and king count 10 and the ace 11, which makes 31.
        QTest::newRow("run") << "H-Q H-K H-A" << false << "31" << 31;
        QTest::newRow("descending run") << "H-7 H-6 H-5" << false << "x" << 0;
        // Cards stand for positions from left to right. Jokers before a two would need ranks below
        // it, which do not exist; after it they stand for three and four, so 2 + 3 + 4 = 9.
        QTest::newRow("joker first is not positional")
            << "J J S-2 . S-2 J J" << false << "x 9" << 9;
        // The mirror case: nothing ranks above the ace, while two jokers before it stand for queen
        // and king, 10 + 10 + 11.
        QTest::newRow("ace with two jokers") << "H-A J J . J J H-A" << false << "x 31" << 31;
        QTest::newRow("set") << "S-9 H-9 D-9 J" << false << "36" << 36;
        QTest::newRow("pair, not double") << "J J . H-5#1 H-5#2" << false << "x x" << 0;
        // Once the player has gone double, pairs count. A pair of jokers is valid but worth 0, so
        // its expected text is "0" and not "x".
        QTest::newRow("pair, double") << "J J . H-5#1 H-5#2" << true << "0 10" << 10;
        QTest::newRow("single cards") << "H-5 . H-6 . . H-7" << false << "x x x" << 0;
        // The first row is full, so no empty slot parts the jack from the queen, and the row end
        // must do it: 64 for two to jack and 31 for queen to ace.
        QTest::newRow("rows never join")
            << "H-2 H-3 H-4 H-5 H-6 H-7 H-8 H-9 H-10 H-J | H-Q H-K H-A" << false << "64 31" << 95;
        QTest::newRow("groups in rows, left to right")
            << ". . S-9 H-9 C-9 | D-2 D-3 D-4 . H-K | | J C-A C-K" << false << "27 9 x x" << 36;
        QTest::newRow("unknown id in a group") << "H-5 H-6 X-7" << false << "x" << 0;
        // An id already used by an earlier group does not make a second one count; the first group
        // keeps its 5 + 6 + 7 = 18.
        QTest::newRow("same id twice") << "H-5#1 H-6#1 H-7#1 . H-5#1" << false << "18 x" << 18;
        QTest::newRow("empty hand") << "" << false << "" << 0;
    }
    void analysis() {
        QFETCH(QString, layout);
        QFETCH(bool, went_double);
        QFETCH(QString, groups);
        QFETCH(int, total);
        const auto result = _analyze_groups(slots_from(layout), went_double);
        QStringList got;
        std::bitset<HAND_SLOT_COUNT> marks;
        for (const auto& g : result.groups) {
            // Validity is written apart from the points, because a valid pair of jokers and a
            // refused group both have 0 points.
            got << (g.valid ? QString::number(g.points) : QStringLiteral("x"));
            QCOMPARE(g.slot_numbers.size(), g.cards.size());
            // The verdict on parsed cards (the server's opening check) is the same, for a group
            // with no id twice.
            if (!has_repeated_id(g.cards)) {
                const GroupVerdict v = judge_group(parse_cards(g.cards), went_double);
                QCOMPARE(v.counts, g.valid);
                QCOMPARE(v.counts ? v.laid.points : 0, g.points);
            }
            // Rebuilds the expected slot marks from the valid groups alone, so a mark left on a
            // refused group fails the comparison below.
            if (g.valid)
                for (int s : g.slot_numbers)
                    marks.set(static_cast<std::size_t>(s));
        }
        QCOMPARE(got.join(' '), groups);
        QCOMPARE(result.total, total);
        QCOMPARE(result.valid_slots, marks);
    }

    void valid_group_cards_follow_the_rows() {
        const auto result = _analyze_groups(slots_from("H-5 . S-9 H-9 C-9 | D-2 D-3 D-4"), false);
        QCOMPARE(describe(_valid_group_cards(result)), QString("S-9 H-9 C-9 | D-2 D-3 D-4"));
        // Refused groups stay in the list: the lone H-5 is groups[0], which puts the nines at
        // index 1 with slots 2 to 4.
        QCOMPARE(result.groups[1].slot_numbers, (std::vector<int>{2, 3, 4}));
        // Slot 10 is the first of the second row, where the valid run starts; slot 0 holds the
        // lone H-5.
        QVERIFY(result.valid_slots.test(10) && !result.valid_slots.test(0));
    }

    // At level 0 four pairs need one per beside them, while five pairs pass without it. At the
    // higher levels shown a per does not replace a missing pair: level 1 refuses four pairs and a
    // per. Two pers are refused even with six pairs.
    void doubles_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<int>("pers");
        QTest::addColumn<bool>("ok");
        QTest::newRow("4 pairs, no per") << 0 << 4 << 0 << false;
        QTest::newRow("4 pairs, one per") << 0 << 4 << 1 << true;
        QTest::newRow("5 pairs, no per") << 0 << 5 << 0 << true;
        QTest::newRow("5 pairs, one per") << 0 << 5 << 1 << true;
        QTest::newRow("6 pairs, two pers") << 0 << 6 << 2 << false;
        QTest::newRow("3 pairs, one per") << 0 << 3 << 1 << false;
        QTest::newRow("level 1, 4 pairs and a per") << 1 << 4 << 1 << false;
        QTest::newRow("level 1, 5 pairs") << 1 << 5 << 0 << true;
        QTest::newRow("level 3, 7 pairs") << 3 << 7 << 0 << true;
        QTest::newRow("level 3, 6 pairs and a per") << 3 << 6 << 1 << false;
    }
    void doubles() {
        QFETCH(int, level);
        QFETCH(int, pairs);
        QFETCH(int, pers);
        QFETCH(bool, ok);
        std::vector<HandGroup> groups;
        for (int i = 0; i < pairs; ++i)
            groups.push_back(counted_group(2));
        // The second per has four cards, so a per must be counted from three cards upwards and not
        // at exactly three.
        for (int i = 0; i < pers; ++i)
            groups.push_back(counted_group(3 + i));
        auto loose = counted_group(2); // groups that do not count are ignored
        // Were this pair counted, "4 pairs, no per" would become five pairs and pass.
        loose.valid = false;
        groups.push_back(loose);
        QCOMPARE(_count_pairs_pers(groups), (PairsPers{pairs, pers}));
        QCOMPARE(_double_ok(groups, double_need(level)), ok);
    }

    void card_taken_from_the_pile_must_be_grouped() {
        const auto result = _analyze_groups(slots_from("H-5#a H-6#a H-7#a . S-2#a S-3#a"), false);
        // An empty id means there is no card to account for, so the answer is true whatever the
        // groups are.
        QVERIFY(_ak_in_valid_groups(result.groups, ""));
        QVERIFY(_ak_in_valid_groups(result.groups, "H-6#a"));
        QVERIFY(!_ak_in_valid_groups(result.groups, "S-2#a"));
        // The match is on the full id: the other copy of the six of hearts does not stand in for
        // the one taken.
        QVERIFY(!_ak_in_valid_groups(result.groups, "H-6#b"));
        QVERIFY(!_ak_in_valid_groups({}, "H-6#a"));
    }

    // The number in the label is level + 4, and a level below 0 reads as level 0. The pers column
    // is 1 at level 0, where the per is required, and switches between 0 and 1 above it, where it
    // is optional.
    void doubles_labels_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("pers"); // the melds a hand that follows the label lays
        QTest::newRow("below 0") << -1 << "4 çift + 1 per" << 1;
        QTest::newRow("0") << 0 << "4 çift + 1 per" << 1;
        QTest::newRow("1") << 1 << "5 çift, en çok 1 per" << 0;
        QTest::newRow("2") << 2 << "6 çift, en çok 1 per" << 1;
        QTest::newRow("3") << 3 << "7 çift, en çok 1 per" << 0;
        QTest::newRow("4") << 4 << "8 çift, en çok 1 per" << 1;
    }
    // A player who follows the label is accepted by the doubles test, and one pair fewer or a
    // meld more than it names is refused.
    void doubles_labels() {
        QFETCH(int, level);
        QFETCH(QString, label);
        QFETCH(int, pers);
        QCOMPARE(QString::fromStdString(_cifte_baraj_txt(level)), label);
        // The number of pairs comes from the label itself, so wording and rule cannot drift apart:
        // "7 çift, en çok 1 per" gives 7.
        const int pairs = label.section(u' ', 0, 0).toInt();
        // Clamped here to match the label, which treats -1 as 0.
        const int need = double_need(std::max(level, 0));
        QCOMPARE(double_fault({pairs, pers}, need), vorta::rules_core::DoubleFault::none);
        QCOMPARE(double_fault({pairs, 1}, need), vorta::rules_core::DoubleFault::none);
        // At level 0 this tries three pairs and one per; at level 4, seven pairs and one per.
        QVERIFY(double_fault({pairs - 1, pers}, need) != vorta::rules_core::DoubleFault::none);
        QVERIFY(double_fault({pairs, 2}, need) != vorta::rules_core::DoubleFault::none);
    }

    void reconciling_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("hand"); // ids as written in `before`, new ones with any tag
        QTest::addColumn<QString>("after");
        QTest::newRow("first deal fills the bottom row") << ""
                                                         << "H-5#n S-2#n D-9#n"
                                                         << ". | . | . | H-5 S-2 D-9";
        // Cards that stay are recognised by full id, so their tags must equal the slot numbers
        // slots_from gives: S-2 opens the fourth row and is "S-2#30". The new C-K goes to slot 31,
        // the gap in the bottom row, although row 0 has free slots as well.
        QTest::newRow("a drawn card takes the first free bottom slot")
            << "H-5 | | | S-2 . D-9"
            << "H-5#0 S-2#30 D-9#32 C-K#n"
            << "H-5 | . | . | S-2 C-K D-9";
        QTest::newRow("full bottom row, the row above")
            << "| | | S-2 S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 S-J"
            << "S-2#30 S-3#31 S-4#32 S-5#33 S-6#34 S-7#35 S-8#36 S-9#37 S-10#38 S-J#39 C-K#n"
            << ". | . | C-K | S-2 S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 S-J";
        // Cards to the right do not close up, so an arrangement made by the player survives a
        // throw.
        QTest::newRow("a thrown card leaves its slot") << "H-5 H-6 H-7 H-8"
                                                       << "H-5#0 H-6#1 H-8#3"
                                                       << "H-5 H-6 . H-8";
        QTest::newRow("one id in two slots keeps the first") << "H-5#a . H-5#a"
                                                             << "H-5#a"
                                                             << "H-5";
        QTest::newRow("a new set replaces every card") << "H-5 H-6 | S-9"
                                                       << "C-2#n C-3#n"
                                                       << ". | . | . | C-2 C-3";
        QTest::newRow("empty hand empties the slots") << "H-5 | S-9"
                                                      << ""
                                                      << "";
        // "#e" stands for an empty id, which takes no slot: H-5 still gets the first one of the
        // bottom row.
        QTest::newRow("empty ids in the hand are passed over") << ""
                                                               << "#e H-5#n"
                                                               << ". | . | . | H-5";
    }
    void reconciling() {
        QFETCH(QString, before);
        QFETCH(QString, hand);
        QFETCH(QString, after);
        auto grid = slots_from(before);
        CardList held;
        // The tokens are used as full ids, without the tagging that cards() does, so they can name
        // the very copies that slots_from placed.
        for (const auto& token : hand.split(' ', Qt::SkipEmptyParts))
            held.push_back(token == "#e" ? CardId() : token.toStdString());
        _sync_hand_slots(grid, held);
        QCOMPARE(describe(grid), after);
    }

    void reconciling_an_oversized_hand_keeps_what_fits() {
        HandSlots grid;
        auto deck = full_deck();
        _sync_hand_slots(grid, deck);
        QCOMPARE(slot_cards(grid).size(), std::size_t(HAND_SLOT_COUNT));
        // Rows fill from the bottom up, ten cards each: deck[0] to deck[9] take slots 30 to 39,
        // and deck[30] opens the top row at slot 0. Cards beyond the last slot are left out.
        QCOMPARE(grid[30], deck[0]);
        QCOMPARE(grid[0], deck[30]);
    }

    void duz_plan_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("jokers");
        // Taking the run S-4 to S-7 first would leave H-4 and D-4 over. Taking the küt first
        // places six cards instead of four, so that order wins.
        QTest::newRow("küts first use more cards") << "S-4 S-5 S-6 S-7 H-4 D-4"
                                                   << "S-4 H-4 D-4 | S-5 S-6 S-7"
                                                   << ""
                                                   << "";
        // Either order places three cards: S-5 S-6 S-7, or the three sevens. The runs win the tie.
        QTest::newRow("a tie keeps runs first") << "S-5 S-6 S-7 H-7 D-7"
                                                << "S-5 S-6 S-7"
                                                << "H-7 D-7"
                                                << "";
        // At the upper end the joker stands for an eight, at the lower end for a four, so it goes
        // on top. In the next row the lower end is closed, since nothing ranks below the two.
        QTest::newRow("joker where it gains most") << "S-5 S-6 S-7 J"
                                                   << "S-5 S-6 S-7 J"
                                                   << ""
                                                   << "";
        QTest::newRow("joker not below the two") << "S-2 S-3 S-4 J"
                                                 << "S-2 S-3 S-4 J"
                                                 << ""
                                                 << "";
        QTest::newRow("joker fills a gap") << "S-5 S-7 J"
                                           << "S-5 J S-7"
                                           << ""
                                           << "";
        QTest::newRow("joker makes a küt of two") << "S-K C-3 H-K J"
                                                  << "J S-K H-K"
                                                  << "C-3"
                                                  << "";
        QTest::newRow("two jokers on one run") << "S-5 J S-6 S-7 J"
                                               << "S-5 S-6 S-7 J J"
                                               << ""
                                               << "";
        // Even with the joker, S-2 and H-9 form neither a run nor a küt. An unused joker is
        // reported in its own list, apart from the rest.
        QTest::newRow("joker with nothing to gain") << "J S-2 H-9"
                                                    << ""
                                                    << "S-2 H-9"
                                                    << "J";
        QTest::newRow("second copy left over") << "H-5 H-6 H-7 H-6"
                                               << "H-5 H-6 H-7"
                                               << "H-6"
                                               << "";
        // The suits are ordered S, H, D, C, so S-9 comes before H-3 despite its higher rank.
        QTest::newRow("rest by suit, then rank") << "C-2 H-K S-9 H-3"
                                                 << ""
                                                 << "S-9 H-3 H-K C-2"
                                                 << "";
        QTest::newRow("two runs of one suit") << "D-2 D-3 D-4 D-6 D-7 D-8"
                                              << "D-2 D-3 D-4 | D-6 D-7 D-8"
                                              << ""
                                              << "";
        QTest::newRow("jokers only") << "J J"
                                     << ""
                                     << ""
                                     << "J J";
        QTest::newRow("empty hand") << ""
                                    << ""
                                    << ""
                                    << "";
    }
    void duz_plan() {
        QFETCH(QString, hand);
        QFETCH(QString, groups);
        QFETCH(QString, rest);
        QFETCH(QString, jokers);
        // cards() tags by position, so the two H-6 of one row are different ids and one can be
        // left over.
        const auto plan = plan_sort_duz(cards(hand));
        QCOMPARE(describe(plan.groups), groups);
        QCOMPARE(faces(plan.rest), rest);
        QCOMPARE(faces(plan.jokers), jokers);
    }

    void cift_plan_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("jokers");
        // Both pairs are fives, so the suit decides and S-5 comes first. Pairs are taken out
        // before the per D-2 D-3 D-4, and the joker completes neither. The singles go by rank
        // across suits, unlike the rest of the other plan.
        QTest::newRow("pairs by rank, then suit; a per; singles by rank")
            << "H-5 S-9 J H-5 D-4 S-5 D-2 D-3 S-5 C-8"
            << "S-5 S-5 | H-5 H-5 | D-2 D-3 D-4"
            << "C-8 S-9"
            << "J";
        QTest::newRow("küt as the per") << "H-K H-K S-9 H-9 C-9 D-2"
                                        << "H-K H-K | S-9 H-9 C-9"
                                        << "D-2"
                                        << "";
        QTest::newRow("no pairs") << "S-2 H-9 D-K"
                                  << ""
                                  << "S-2 H-9 D-K"
                                  << "";
    }
    void cift_plan() {
        QFETCH(QString, hand);
        QFETCH(QString, groups);
        QFETCH(QString, rest);
        QFETCH(QString, jokers);
        const auto plan = plan_sort_cift(cards(hand));
        QCOMPARE(describe(plan.groups), groups);
        QCOMPARE(faces(plan.rest), rest);
        QCOMPARE(faces(plan.jokers), jokers);
    }

    void one_per_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("per");
        // The five hearts could give three windows of three; the lowest is taken and is not
        // extended to H-8 and H-9.
        QTest::newRow("run of one suit, lowest window") << "H-9 S-2 H-5 H-7 H-6 H-8"
                                                        << "H-5 H-6 H-7";
        QTest::newRow("duplicate face in the window") << "H-5 H-5 H-6 H-7"
                                                      << "H-5 H-6 H-7";
        // A second S-9 adds no suit, and three suits are enough, so C-9 is left out as well.
        QTest::newRow("three suits of a rank") << "S-9 H-9 S-9 D-9 C-9"
                                               << "S-9 H-9 D-9";
        // The ace does not link to the two, so king, ace and two make no per.
        QTest::newRow("ace is only high") << "H-K H-A H-2"
                                          << "";
        // A joker does not fill the missing place here, unlike in the duz plan; the answer is an
        // empty list.
        QTest::newRow("jokers are passed over") << "J H-5 H-6"
                                                << "";
        QTest::newRow("unknown ids are passed over") << "X-5 H-5 H-6"
                                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void one_per() {
        QFETCH(QString, list);
        QFETCH(QString, per);
        QCOMPARE(faces(_find_one_per_from(cards(list))), per);
    }

    void layout_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("grid");
        QTest::newRow("groups apart, rest on a fresh row") << "duz"
                                                           << "S-4 S-5 S-6 S-7 H-4 D-4 C-K"
                                                           << "S-4 H-4 D-4 . S-5 S-6 S-7 | C-K";
        // The two runs and their gap take 4 + 1 + 4 = 9 slots. Another gap and three cards would
        // need 13, so the third group starts a new row.
        QTest::newRow("a group that does not fit starts a new row")
            << "duz"
            << "S-2 S-3 S-4 S-5 H-2 H-3 H-4 H-5 D-2 D-3 D-4"
            << "S-2 S-3 S-4 S-5 . H-2 H-3 H-4 H-5 | D-2 D-3 D-4";
        QTest::newRow("a full row then a gap") << "duz"
                                               << "S-2 S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 S-J D-2"
                                               << "S-2 S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 S-J | D-2";
        // Thirteen cards exceed a row of ten. Ten and three works, as the queen, king and ace left
        // over are still a run.
        QTest::newRow("a run of thirteen is split into two runs")
            << "duz"
            << "S-A S-K S-Q S-J S-10 S-9 S-8 S-7 S-6 S-5 S-4 S-3 S-2 H-5"
            << "S-2 S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 S-J | S-Q S-K S-A | H-5";
        // Twelve cards cut as ten and two would leave a piece too short to count, so the cut is
        // nine and three.
        QTest::newRow("a run of twelve with a joker")
            << "duz"
            << "S-2 S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 S-J S-Q J"
            << "S-2 S-3 S-4 S-5 S-6 S-7 S-8 S-9 S-10 | S-J S-Q J";
        // Unused jokers follow the singles on the row of the rest.
        QTest::newRow("pairs then the rest") << "cift"
                                             << "H-5 D-9 H-5 J S-2 S-2"
                                             << "S-2 S-2 . H-5 H-5 | D-9 J";
    }
    void layout() {
        QFETCH(QString, mode);
        QFETCH(QString, hand);
        QFETCH(QString, grid);
        const auto held = cards(hand);
        HandSlots arranged;
        QVERIFY(_sort_hand(arranged, held, mode.toStdString()));
        QCOMPARE(describe(arranged), grid);
    }

    void split_runs_keep_their_points() {
        const auto held = cards("S-A S-K S-Q S-J S-10 S-9 S-8 S-7 S-6 S-5 S-4 S-3 S-2");
        HandSlots arranged;
        _sort_hand(arranged, held, SORT_MODE_DUZ);
        const auto result = _analyze_groups(arranged, false);
        // _valid_group reads the unsplit list, handed over ace first, while the grid holds two
        // runs: 64 for two to jack and 31 for queen to ace, together 95.
        QCOMPARE(result.total, _valid_group(held).points);
        QCOMPARE(_valid_group_cards(result).size(), std::size_t(2));
    }

    // Seeded deals, small and oversized: whatever the sort makes of a hand, every card of it
    // stands in exactly one slot.
    void sorting_loses_no_card_data() {
        QTest::addColumn<int>("hand_size");
        QTest::addColumn<QString>("mode");
        for (int size : {14, 15, 22, 40})
            for (const char* mode : {"duz", "cift"})
                QTest::addRow("%d cards, %s", size, mode) << size << QString(mode);
    }
    void sorting_loses_no_card() {
        QFETCH(int, hand_size);
        QFETCH(QString, mode);
        auto deck = full_deck();
        // The fixed seed repeats the same deals on each run, so a failure can be reproduced. The
        // deck is not reset between deals, so each shuffle starts from the one before.
        std::mt19937 rng(7);
        for (int deal = 0; deal < 200; ++deal) {
            std::shuffle(deck.begin(), deck.end(), rng);
            CardList held(deck.begin(), deck.begin() + hand_size);
            HandSlots arranged;
            _sort_hand(arranged, held, mode.toStdString());
            // Sorted after the call, so that _sort_hand receives the cards in dealt order. The
            // comparison is on full ids and catches a lost card as well as a doubled one.
            std::sort(held.begin(), held.end());
            QCOMPARE(slot_cards(arranged), held);
        }
    }

    void an_opening_reads_as_the_hand_does() {
        // The tag prefixes keep ids unique across the groups. The third group, H-7 H-6 H-5, is
        // thus refused for its descending order and not for repeating a card of the first.
        const std::vector<CardList> opening = {cards("H-5 H-6 H-7", "a"), cards("J J", "b"),
                                               cards("H-7 H-6 H-5", "c"), cards("S-9#1 S-9#2", "")};
        const auto plain = read_groups(opening, false);
        const auto doubled = read_groups(opening, true);
        QCOMPARE(plain.size(), opening.size());
        QVERIFY(plain[0].valid && !plain[1].valid && !plain[2].valid && !plain[3].valid);
        QVERIFY(doubled[0].valid && doubled[1].valid && !doubled[2].valid && doubled[3].valid);
        QCOMPARE(total_points(plain), 18);
        // 18 for the run, 0 for the jokers and 9 + 9 for the nines. Two pairs and one per are
        // still short of the four pairs that level 0 asks for.
        QCOMPARE(total_points(doubled), 36);
        QCOMPARE(_count_pairs_pers(doubled), (PairsPers{2, 1}));
        QVERIFY(!_double_ok(doubled, double_need(0)));
    }

    void sorting_a_whole_deck_fills_the_grid() {
        const auto deck = full_deck();
        for (const auto mode : {SORT_MODE_DUZ, SORT_MODE_CIFT}) {
            HandSlots arranged;
            // More cards than slots still counts as success: the grid is filled and the surplus is
            // left out.
            QVERIFY(_sort_hand(arranged, deck, mode));
            const auto shown = slot_cards(arranged);
            QCOMPARE(shown.size(), std::size_t(HAND_SLOT_COUNT));
            // adjacent_find sees equal neighbours alone, which is enough because slot_cards
            // returns a sorted list.
            QVERIFY(std::adjacent_find(shown.begin(), shown.end()) == shown.end());
        }
    }

    void sorting_a_hand_with_no_cards_or_bad_ids() {
        HandSlots arranged = slots_from("H-5");
        // An unknown mode is refused and leaves the grid as it was. An empty hand, by contrast, is
        // accepted and clears it.
        QVERIFY(!_sort_hand(arranged, cards("H-5"), "diagonal"));
        QCOMPARE(describe(arranged), QString("H-5"));
        QVERIFY(_sort_hand(arranged, {}, SORT_MODE_DUZ));
        QCOMPARE(describe(arranged), QString());
        const auto odd = cards("X-5 H-5 H-6 H-7 JOKERX");
        QVERIFY(_sort_hand(arranged, odd, SORT_MODE_DUZ));
        // JOKERX counts as a joker by its prefix and extends the run as the eight. X-5 has no
        // known suit, yet it is kept and put on the row of the rest.
        QCOMPARE(describe(arranged), QString("H-5 H-6 H-7 J | X-5"));
        // One id twice in the hand still stands in one slot.
        QVERIFY(_sort_hand(arranged, cards("H-5#1 H-5#1 S-2#1"), SORT_MODE_CIFT));
        // The repeated id must not pass for a pair, which takes two different copies of a face.
        QCOMPARE(slot_cards(arranged), (CardList{"H-5#1", "S-2#1"}));
    }
};

QTEST_APPLESS_MAIN(TestHand)
#include "test_hand.moc"
