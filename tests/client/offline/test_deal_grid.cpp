// Deck, deal, hand grid, its geometry, the group analysis and the automatic arrangement.
#include "fixture.h"

#include <QtTest>

using namespace vorta;
using namespace vorta::test;

// Each test starts from a new Table. Some build the deck alone, some play a real deal, and others
// force a hand with deal_hand or overwrite the grid with set_grid, so that the expected slots and
// totals can be worked out by hand.
class TestDealGrid : public QObject {
    Q_OBJECT
private slots:
    void fresh_deck_holds_two_packs_and_two_jokers() {
        Table t;
        t->build_deck();
        // Two packs of 52 and two jokers make 106. Both jokers share one suit and rank key, which
        // gives 52 + 1 = 53 keys, each seen twice.
        QCOMPARE(t->deck.size(), size_t(106));
        std::map<std::pair<int, int>, int> n;
        for (const Card& c : t->deck)
            n[{c->suit, c->rank}]++;
        QCOMPARE(n.size(), size_t(53));
        for (const auto& [key, count] : n)
            QCOMPARE(count, 2);
    }

    void take_from_deck_matches_any_joker() {
        Table t;
        t->build_deck();
        QVERIFY(t->take_from_deck(make_joker()));
        QVERIFY(t->take_from_deck(make_joker()));
        // Jokers match by value, so the same request works twice and fails once both are gone,
        // leaving 106 - 2 = 104 cards.
        QVERIFY(!t->take_from_deck(make_joker()));
        QCOMPARE(t->deck.size(), size_t(104));
    }

    void normal_deal_places_cards() {
        // Thirty seeds, because the joker rules below depend on where the shuffle puts the jokers.
        for (unsigned long long seed = 1; seed <= 30; ++seed) {
            Table t(seed);
            t->start_game();
            // 106 cards less four hands of 14, the first discard and the indicator: 106 - 56 - 1 -
            // 1 = 48.
            QCOMPARE(t->deck.size(), size_t(48));
            QCOMPARE(t->discard.size(), size_t(1));
            QCOMPARE(t->opponents.size(), size_t(3));
            for (const BotRecord& b : t->opponents)
                QCOMPARE(b.hand.size(), size_t(14));
            QVERIFY(t->indicator && !t->indicator->is_joker());
            QCOMPARE(t->hand_count(), 14);
            QCOMPARE(t->opponents[1].name, QStringLiteral("Oyuncu 3"));
            // Both jokers stay in play.
            int jokers = 0;
            for (const Card& c : t->deck)
                jokers += c->is_joker();
            for (const Card& c : t->discard)
                jokers += c->is_joker();
            for (const Card& c : t->hand_datas())
                jokers += c->is_joker();
            for (const BotRecord& b : t->opponents)
                for (const Card& c : b.hand)
                    jokers += c->is_joker();
            // The indicator is left out of the count because it was checked above not to be a
            // joker. A joker lost or copied by the deal would show up here.
            QCOMPARE(jokers, 2);
            QCOMPARE(t->sort_mode, 1); // the deal arranged by melds
            QCOMPARE(t->message, QStringLiteral("Desteden ya da açılandan kart al"));
            QCOMPARE(t->time_left, 24.0);
        }
    }

    void joker_on_top_goes_to_the_bottom() {
        Table t;
        t->build_deck();
        // Put both jokers on top.
        std::stable_partition(t->deck.begin(), t->deck.end(),
                              [](const Card& c) { return !c->is_joker(); });
        // The jokers now lie at 104 and 105, the back being the top, so the first ordinary card
        // from the top is at 103. It must be read before deal() changes the deck.
        const Card next = t->deck[t->deck.size() - 3];
        t->deal();
        QCOMPARE(t->indicator, next);
        // The skipped jokers go under the deck rather than out of the game, so they can still be
        // drawn later.
        QVERIFY(t->deck[0]->is_joker() && t->deck[1]->is_joker());
    }

    void unarranged_deal_fills_row_zero_then_two_slots() {
        Table t;
        t->build_deck();
        // A hand without melds stays in dealing order after the arrangement sorts it, so check
        // only the occupancy pattern.
        t->deal();
        int row0 = 0, row1 = 0, row2 = 0;
        for (int c = 0; c < 12; ++c) {
            row0 += at(*t, 0, c) != nullptr;
            row1 += at(*t, 1, c) != nullptr;
            row2 += at(*t, 2, c) != nullptr;
        }
        // A row has 12 slots, so 14 cards need two rows. How they split depends on the gaps
        // between groups, so only the sum is checked. The bottom row must stay free for drawn
        // cards.
        QCOMPARE(row0 + row1 + row2, 14);
        QCOMPARE(row2, 0);
    }

    void test_hand_is_taken_from_the_deck() {
        Table t;
        deal_hand(*t, cds({"2s", "5h", "9d", "Kc", "Ac", "3s", "7h", "Jd", "4c", "6s", "8h", "10d",
                           "Qc", "JK"}));
        // The same 48 as after a normal deal, which shows that the chosen cards were removed from
        // the deck and not added on top of it.
        QCOMPARE(t->deck.size(), size_t(48));
        QCOMPARE(t->hand_count(), 14);
        QVERIFY(t->extra_cards.empty());
        // The forced hand is used up by one deal.
        QVERIFY(t->forced_hand.empty());
    }

    void test_card_missing_from_deck_is_an_extra_card() {
        Table t;
        // This must come before the deal that logs the warning. Qt also fails the test if the
        // message never arrives, so the line checks the warning as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, "Destede olmayan kart dağıtıldı: 7♠");
        deal_hand(*t, cds({"7s", "7s", "7s", "2h", "3h", "4h", "5h", "6h", "8d", "9d", "10d", "Jd",
                           "Qd", "Kd"}));
        QCOMPARE(t->extra_cards.size(), size_t(1));
        QCOMPARE(t->hand_count(), 14);
        QCOMPARE(t->deck.size(), size_t(49)); // two sevens came from the deck, one was created
    }

    void first_empty_slot_fills_bottom_row_first() {
        Table t;
        t->start_game();
        // The deal leaves row 2 empty, so a drawn card lands there, apart from the arranged
        // groups, and fresh_card points to it.
        QCOMPARE(t->first_empty_slot(), (Slot{2, 0}));
        t->draw_from_deck();
        QVERIFY(at(*t, 2, 0));
        QCOMPARE(t->first_empty_slot(), (Slot{2, 1}));
        QCOMPARE(t->fresh_card, at(*t, 2, 0)->data);
    }

    void find_in_hand_finds_first_by_value() {
        Table t;
        t->start_game();
        set_grid(*t, {{"5h", "JK"}, {"JK", "5h"}});
        // The search runs row by row from the left, so the joker at (0, 1) is found before the one
        // at (1, 0). A missing card and a null card both give nullptr.
        QCOMPARE(t->find_in_hand(make_joker()), at(*t, 0, 1));
        QCOMPARE(t->find_in_hand(cd("5h")), at(*t, 0, 0));
        QCOMPARE(t->find_in_hand(cd("5s")), nullptr);
        QCOMPARE(t->find_in_hand(nullptr), nullptr);
        const auto views = t->hand_views();
        QCOMPARE(views.size(), size_t(4));
        // hand_views() uses the same reading order and skips empty slots: after the two cards of
        // row 0, index 2 is the first card of row 1.
        QCOMPARE(views[2], at(*t, 1, 0));
    }

    void geometry_follows_the_screen() {
        Table t;
        t->set_screen_size(QSizeF(1080, 1920));
        // Margins of 20 on both sides leave 1040, and 11 gaps of 6 take 66. The 12 cards share
        // 974, about 81.17 each, and the 150 by 215 proportion makes them about 116.34 high.
        QCOMPARE(t->card_w, (1040.0 - 66) / 12);
        QCOMPARE(t->card_h, t->card_w * 215 / 150);
        // The rows stand 0.3 card heights apart: room for the groups' labels.
        QCOMPARE(t->row_gap, 0.3 * t->card_h);
        // The grid is measured from the bottom edge: three rows, two gaps and a margin of 50 put
        // its top near 1451.2.
        QCOMPARE(t->grid_top, 1920 - (3 * t->card_h + 2 * t->row_gap) - 50);
        QCOMPARE(t->slot_pos(1, 2),
                 QPointF(20 + 2 * (t->card_w + 6), t->grid_top + t->card_h + t->row_gap));
        QCOMPARE(t->zone_dk.center().x(), 540.0);
        QCOMPARE(t->zone_dk.top(), 480.0);
        QCOMPARE(t->zone_ak.center().x(), 540 + 1.7 * t->zone_w);
        QCOMPARE(t->zone_ind.center(), QPointF(540 - 1.7 * t->zone_w, t->zone_dk.center().y()));
        QCOMPARE(t->meld_top, 480 + t->zone_h + 34);
        // Buttons stand five to a row, so index 6 is the second button of the second row. Four
        // gaps of 6 leave 1016 / 5 = 203.2 for each, and this one starts at x = 20 + 209.2 =
        // 229.2.
        const ButtonRecord& b = t->buttons[6];
        QVERIFY(b.id == ButtonId::Open);
        QCOMPARE(QString::fromUtf8(button_name(b.id)), QStringLiteral("AÇ"));
        const double w = (1040.0 - 24) / 5;
        QCOMPARE(b.rect,
                 QRectF(20 + 1 * (w + 6), t->grid_top - (2 * t->btn_h + 10) - 22 + t->btn_h + 10, w,
                        0.6 * t->card_h));
        t->start_game();
        CardView* v = at(*t, 0, 0);
        QCOMPARE(v->scale, t->card_w / 150);
        QCOMPARE(v->pos, t->slot_pos(0, 0));
        QVERIFY(v->visible);
        // One pixel inside the card's corner hits it; a point outside the cards gives nullptr.
        QCOMPARE(t->card_at(v->pos + QPointF(1, 1)), v);
        QCOMPARE(t->card_at(QPointF(1, 1)), nullptr);
    }

    void groups_data() {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<bool>("doubles");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("first_type"); // kept even when the group is not valid
        QTest::newRow("empty") << QStringList{} << false << 0 << ""
                               << "";
        // The empty string leaves a slot free, and that gap is what separates two groups. 7 + 7 +
        // 7 = 21 and 9 + 10 + 10 = 29, so the hand is worth 50.
        QTest::newRow("kut and run") << QStringList{"7s", "7h", "7d", "", "9c", "10c", "Jc"}
                                     << false << 50 << "[3lü Küt 21p] [3lü Ardışık 29p] "
                                     << "3lü Küt";
        QTest::newRow("no gap, one group")
            << QStringList{"7s", "7h", "7d", "9c", "10c", "Jc"} << false << 0 << "[GEÇERSİZ 6] "
            << "";
        // Two equal cards are recognised as a pair in either mode, but count only when going
        // double. The type therefore stays set while the group is invalid and adds nothing to the
        // total.
        QTest::newRow("pair outside doubles")
            << QStringList{"9d", "9d"} << false << 0 << "[GEÇERSİZ 2] "
            << "ÇiftliEş";
        QTest::newRow("pair in doubles")
            << QStringList{"9d", "9d"} << true << 18 << "[ÇiftliEş 18p] "
            << "ÇiftliEş";
        QTest::newRow("single card") << QStringList{"", "Ks"} << false << 0 << "[GEÇERSİZ 1] "
                                     << "";
    }
    void groups() {
        QFETCH(QStringList, row);
        QFETCH(bool, doubles);
        QFETCH(int, total);
        QFETCH(QString, groups);
        QFETCH(QString, first_type);
        Table t;
        t->start_game();
        std::vector<std::string> keep;
        for (const QString& s : row)
            keep.push_back(s.toStdString());
        std::vector<const char*> r;
        for (const std::string& s : keep)
            r.push_back(s.c_str());
        // Set before set_grid, because the groups are worked out there with the rules of the
        // current mode and are read straight afterwards.
        t->going_double = doubles;
        set_grid(*t, {r});
        QCOMPARE(t->hand_total, total);
        QCOMPARE(t->group_debug(), groups);
        if (!first_type.isEmpty())
            QCOMPARE(QString::fromStdString(t->group_info.front().type), first_type);
    }

    void group_across_row_end_is_two_groups() {
        Table t;
        t->start_game();
        // Slots 10 and 11 of row 0 are followed in reading order by slots 0 and 1 of row 1.
        // Joined, 5-6-7-8 of spades would be a valid run; split at the row end, both halves are
        // too short.
        set_grid(*t, {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, "5s", "6s"},
                      {"7s", "8s"}});
        QCOMPARE(t->group_info.size(), size_t(2));
        QVERIFY(!t->group_info[0].valid && !t->group_info[1].valid);
    }

    void ak_card_twin_in_a_meld_counts() {
        Table t;
        t->start_game();
        set_grid(*t, {{"8s", "8h", "8d"}, {"8s"}});
        t->ak_card = at(*t, 1, 0)->data;
        // The taken card lies alone in row 1, but its twin is in the valid 8s 8h 8d, and that is
        // enough: the match is by value, not by object.
        QVERIFY(t->ak_card_in_per());
        set_grid(*t, {{"8s", "8h"}, {"8s"}});
        // Read again, because set_grid has replaced the grid. With only two eights in row 0 there
        // is no meld left to hold the twin.
        t->ak_card = at(*t, 1, 0)->data;
        QVERIFY(!t->ak_card_in_per());
    }

    void arrange_alternates_melds_and_pairs() {
        Table t;
        deal_hand(*t, cds({"5s", "9d", "5s", "7h", "7h", "8h", "9h", "Kc", "2d", "3c", "Qs", "4d",
                           "Ah", "JK"}));
        QCOMPARE(t->sort_mode, 1);
        // The label names what the next press will do, not the present order. The deal has already
        // arranged by melds, so the button offers pairs.
        QCOMPARE(button(*t, ButtonId::Arrange).l2, QStringLiteral("ÇİFT"));
        // Melds first: 7h 8h 9h as a run, then a gap.
        QCOMPARE(at_text(*t, 0, 0), QStringLiteral("7♥"));
        QCOMPARE(at_text(*t, 0, 2), QStringLiteral("9♥"));
        QCOMPARE(at(*t, 0, 3), nullptr);
        t->on_button(ButtonId::Arrange);
        // The pairs are 7♥ 7♥, 5♠ 5♠ and 8♥ with the joker. With one free slot after each pair,
        // they start at columns 0, 3 and 6, which puts the joker at column 7.
        QCOMPARE(t->message, QStringLiteral("3 çift bulundu"));
        QCOMPARE(button(*t, ButtonId::Arrange).l2, QStringLiteral("PER"));
        QCOMPARE(at_text(*t, 0, 0), QStringLiteral("7♥"));
        QCOMPARE(at_text(*t, 0, 1), QStringLiteral("7♥"));
        QCOMPARE(at(*t, 0, 2), nullptr);
        QCOMPARE(at_text(*t, 0, 3), QStringLiteral("5♠"));
        QCOMPARE(at_text(*t, 0, 7), QStringLiteral("JK★")); // the joker pairs with the 8♥
        t->on_button(ButtonId::Arrange);
        QCOMPARE(button(*t, ButtonId::Arrange).l2, QStringLiteral("ÇİFT"));
        QCOMPARE(t->message, QStringLiteral("1 per bulundu"));
    }

    void arrange_without_melds_is_one_sorted_block() {
        Table t;
        deal_hand(*t, cds({"JK", "Kc", "2s", "9d", "4h", "Ah", "6c", "10s", "3d", "8h", "Qd", "5s",
                           "7s", "Jc"}));
        QStringList row0, row1;
        for (int c = 0; c < 12; ++c)
            row0 << at_text(*t, 0, c);
        for (int c = 0; c < 2; ++c)
            row1 << at_text(*t, 1, c);
        // Suits run spades, hearts, diamonds, clubs, with ranks rising and the ace high. The joker
        // is not spent on filling J♣ K♣ but stands last. With no groups there are no gaps, so 12
        // cards fill row 0 and two go on to row 1.
        QCOMPARE(row0.join(' '), QStringLiteral("2♠ 5♠ 7♠ 10♠ 4♥ 8♥ A♥ 3♦ 9♦ Q♦ 6♣ J♣"));
        QCOMPARE(row1.join(' '), QStringLiteral("K♣ JK★"));
        QCOMPARE(at(*t, 1, 2), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDealGrid)
#include "test_deal_grid.moc"
