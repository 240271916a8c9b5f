// Random groups and tables dealt from the 106-card deck with a fixed seed: the checker accepts
// every group built by the rules and refuses its mutations, and lay-offs offered by the table
// rules keep every meld one the checker accepts.
#include "card_notation.h"
#include "rules/offline/ai.h"
#include "rules/offline/per_check.h"
#include "rules/offline/rules.h"

#include <QTest>
#include <algorithm>
#include <random>

using namespace vorta;
using namespace vorta::test;

namespace {

// Points of the card at each rank order, 2 up to the ace.
constexpr int kPointsAt[13] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10, 11};

class Dealer {
public:
    explicit Dealer(std::uint32_t seed) : _rng(seed) { reset(); }

    void reset() {
        _free.clear();
        for (int pack = 0; pack < 2; ++pack)
            for (int suit = 0; suit < 4; ++suit)
                for (int rank = 1; rank <= 13; ++rank)
                    _free.push_back(make_card(suit, rank));
        _free.push_back(make_joker());
        _free.push_back(make_joker());
    }
    int below(int n) { return static_cast<int>(_rng() % static_cast<std::uint32_t>(n)); }
    std::mt19937& rng() { return _rng; }
    std::vector<Card>& free() { return _free; }

    // Takes a free record of the card, or null when both copies are out.
    Card take(int suit, int rank) {
        return take_if([&](const Card& c) { return c->suit == suit && c->rank == rank; });
    }
    Card take_joker() {
        return take_if([](const Card& c) { return c->is_joker(); });
    }
    Card take_any() {
        if (_free.empty()) return {};
        const auto at = static_cast<std::size_t>(below(static_cast<int>(_free.size())));
        Card c = _free[at];
        _free.erase(_free.begin() + static_cast<std::ptrdiff_t>(at));
        return c;
    }
    void give_back(const Card& c) { _free.push_back(c); }
    int jokers_left() const {
        return static_cast<int>(
            std::count_if(_free.begin(), _free.end(), [](const Card& c) { return c->is_joker(); }));
    }

private:
    template <class Pred> Card take_if(Pred pred) {
        const auto it = std::find_if(_free.begin(), _free.end(), pred);
        if (it == _free.end()) return {};
        Card c = *it;
        _free.erase(it);
        return c;
    }

    std::mt19937 _rng;
    std::vector<Card> _free;
};

struct Built {
    std::vector<Card> cards;
    int points = 0;
    int run_start = -1; // for runs: the lowest place the checker reads
};

// A run of n cards from `start` in one suit; some places (inside or at either end) are jokers,
// and at least two real cards keep it from being a küt.
Built build_run(Dealer& d) {
    const int n = 3 + d.below(11);
    const int start = d.below(14 - n);
    const int suit = d.below(4);
    const int jokers = std::min(d.below(3), std::min(n - 2, d.jokers_left()));
    std::vector<bool> is_joker(static_cast<std::size_t>(n), false);
    for (int j = 0; j < jokers;) {
        const auto at = static_cast<std::size_t>(d.below(n));
        if (!is_joker[at]) {
            is_joker[at] = true;
            ++j;
        }
    }
    Built b;
    int lo = 99;
    for (int i = 0; i < n; ++i) {
        if (is_joker[static_cast<std::size_t>(i)]) {
            b.cards.push_back(d.take_joker());
        } else {
            lo = std::min(lo, start + i);
            b.cards.push_back(d.take(suit, rank_at_order(start + i)));
        }
    }
    // The checker reads the highest run the cards allow.
    b.run_start = std::min(lo, 13 - n);
    for (int o = b.run_start; o < b.run_start + n; ++o)
        b.points += kPointsAt[o];
    return b;
}

// A küt of 3 or 4 cards, distinct suits, jokers for some of them.
Built build_kut(Dealer& d) {
    const int rank = 1 + d.below(13);
    const int n = 3 + d.below(2);
    const int jokers = std::min(d.below(3), std::min(n - 1, d.jokers_left()));
    std::vector<int> suits{0, 1, 2, 3};
    std::shuffle(suits.begin(), suits.end(), d.rng());
    Built b;
    for (int i = 0; i < n - jokers; ++i)
        b.cards.push_back(d.take(suits[static_cast<std::size_t>(i)], rank));
    for (int i = 0; i < jokers; ++i)
        b.cards.push_back(d.take_joker());
    b.points = kPointsAt[rank_order(rank)] * n;
    return b;
}

// Both packs' copies of one card, or a card with a joker.
Built build_pair(Dealer& d) {
    const int suit = d.below(4);
    const int rank = 1 + d.below(13);
    Built b;
    b.cards.push_back(d.take(suit, rank));
    b.cards.push_back(d.jokers_left() > 0 && d.below(2) ? d.take_joker() : d.take(suit, rank));
    b.points = 2 * kPointsAt[rank_order(rank)];
    return b;
}

} // namespace

class TestProperties : public QObject {
    Q_OBJECT
private slots:
    void built_groups_are_melds_and_mutations_are_not() {
        Dealer d(20240611);
        for (int round = 0; round < 20000; ++round) {
            d.reset();
            const int kind = d.below(3);
            Built b = kind == 0 ? build_run(d) : kind == 1 ? build_kut(d) : build_pair(d);
            std::shuffle(b.cards.begin(), b.cards.end(), d.rng());
            const QString text = text_of(b.cards);
            const PerCheckResult r = check_cards(b.cards);
            QVERIFY2(r.valid, qPrintable(text));
            QVERIFY2(r.points == b.points, qPrintable(text + " " + QString::number(r.points)));
            const QString n = QString::number(b.cards.size());
            const QString expected_type = kind == 0   ? n + "lü Ardışık"
                                          : kind == 1 ? n + "lü Küt"
                                                      : QStringLiteral("ÇiftliEş");
            QCOMPARE(QString::fromStdString(r.type), expected_type);

            std::vector<std::size_t> reals;
            for (std::size_t i = 0; i < b.cards.size(); ++i)
                if (!b.cards[i]->is_joker()) reals.push_back(i);

            // A real card's suit changed.
            if (kind != 1 || reals.size() >= 2) {
                auto changed = b.cards;
                const std::size_t at =
                    reals[static_cast<std::size_t>(d.below(static_cast<int>(reals.size())))];
                int suit = (changed[at]->suit + 1 + d.below(3)) % 4;
                if (kind == 1) // a küt: to a suit another of its cards holds
                    for (std::size_t i : reals)
                        if (i != at) suit = changed[i]->suit;
                changed[at] = make_card(suit, changed[at]->rank);
                const bool still_pair = kind == 2 && reals.size() == 1;
                QVERIFY2(check_cards(changed).valid == still_pair,
                         qPrintable(text + " -> " + text_of(changed)));
            }
            // A run up to the ace does not go on with the two; nothing joins 13 cards.
            if (kind == 0) {
                const bool has_ace = std::any_of(b.cards.begin(), b.cards.end(),
                                                 [](const Card& c) { return c->rank == 1; });
                auto longer = b.cards;
                if (b.cards.size() == 13)
                    longer.push_back(d.take_any());
                else if (has_ace && reals.size() == b.cards.size() && b.cards.size() <= 11)
                    longer.push_back(make_card(b.cards[reals[0]]->suit, 2));
                if (longer.size() > b.cards.size())
                    QVERIFY2(!check_cards(longer).valid, qPrintable(text_of(longer)));
            }
        }
    }

    void lay_offs_keep_every_meld_a_meld() {
        Dealer d(77031);
        int laid = 0;
        int swaps = 0;
        for (int round = 0; round < 3000; ++round) {
            d.reset();
            std::vector<TableMeld> melds;
            for (int m = 0; m < 10; ++m) {
                const int kind = d.below(4);
                Built b = kind <= 1 ? build_run(d) : kind == 2 ? build_kut(d) : build_pair(d);
                if (std::any_of(b.cards.begin(), b.cards.end(), [](const Card& c) { return !c; }))
                    continue; // both copies were out
                if (Rules::meld_kind(b.cards) == "run") Rules::sort_run(b.cards);
                melds.push_back({m % 4, b.cards, kind == 3});
            }
            for (int step = 0; step < 40 && !d.free().empty(); ++step) {
                const Card card = d.take_any();
                const auto options = Rules::can_meld(*card, melds);
                if (options.empty()) {
                    d.give_back(card);
                    continue;
                }
                const LayOffOption opt =
                    options[static_cast<std::size_t>(d.below(static_cast<int>(options.size())))];
                auto& cards = melds[static_cast<std::size_t>(opt.meld)].cards;
                const bool was_run = Rules::meld_kind(cards) == "run";
                const int front = Rules::run_front_ord(cards);
                const int back = Rules::run_back_ord(cards);
                const int before = check_cards(cards).points;
                const QString was = text_of(cards);

                if (opt.pos == "bas")
                    cards.insert(cards.begin(), card);
                else
                    cards.push_back(card);
                if (Rules::meld_kind(cards) == "run") Rules::sort_run(cards);
                ++laid;
                const PerCheckResult r = check_cards(cards);
                QVERIFY2(r.valid,
                         qPrintable(was + " + " + text_of(card) + " -> " + text_of(cards)));
                // A real card extends a run just below or just above it as the checker reads it.
                if (was_run && !card->is_joker()) {
                    const int place = opt.pos == "bas" ? front : back;
                    QCOMPARE(rank_order(card->rank), place);
                    QCOMPARE(r.points, before + kPointsAt[place]);
                    QCOMPARE(Rules::run_front_ord(cards), opt.pos == "bas" ? front - 1 : front);
                    QCOMPARE(Rules::run_back_ord(cards), opt.pos == "son" ? back + 1 : back);
                }

                // Now and then the jokers of the meld are bought back with free cards.
                const SwapOffer offer = Rules::joker_swap(cards, d.free());
                if (offer.ok && d.below(3) == 0) {
                    for (const Card& j : offer.jokers) {
                        cards.erase(std::find(cards.begin(), cards.end(), j));
                        d.give_back(j);
                    }
                    for (const Card& g : offer.give) {
                        d.free().erase(std::find(d.free().begin(), d.free().end(), g));
                        cards.push_back(g);
                    }
                    if (Rules::meld_kind(cards) == "run") Rules::sort_run(cards);
                    ++swaps;
                    QVERIFY2(check_cards(cards).valid, qPrintable("swap -> " + text_of(cards)));
                }
            }
            for (const TableMeld& m : melds)
                QVERIFY2(check_cards(m.cards).valid, qPrintable(text_of(m.cards)));
        }
        // The walk must have done real work to prove anything.
        QVERIFY(laid > 10000);
        QVERIFY(swaps > 100);
    }

    // A küt on the table takes a card at its back exactly when the checker accepts the küt with
    // the card: küts of two to four cards, some with a suit twice, asked about every card.
    void kut_lay_offs_are_what_the_checker_accepts() {
        Dealer d(90210);
        int fits = 0;
        for (int round = 0; round < 400; ++round) {
            d.reset();
            Built b = build_kut(d);
            if (std::any_of(b.cards.begin(), b.cards.end(), [](const Card& c) { return !c; }))
                continue;
            if (d.below(4) == 0) b.cards.pop_back(); // down to two or three
            if (d.below(5) == 0) {                   // the other copy of a real card: a suit twice
                const Card& real = b.cards.front();
                if (Card twin = d.take(real->suit, real->rank)) b.cards.push_back(twin);
            }
            const std::vector<TableMeld> table{{1, b.cards, false}};
            if (Rules::meld_kind(b.cards) != "kut") continue;
            std::vector<Card> asked = d.free();
            asked.insert(asked.end(), b.cards.begin(), b.cards.end());
            for (const Card& card : asked) {
                std::vector<Card> with = b.cards;
                with.push_back(card);
                const bool accepted = check_cards(with).valid;
                const auto options = Rules::can_meld(*card, table);
                QVERIFY2(options.empty() != accepted,
                         qPrintable(text_of(b.cards) + " + " + text_of(card)));
                if (!accepted) continue;
                ++fits;
                QCOMPARE(options.size(), std::size_t(1));
                QCOMPARE(options.front().pos, std::string("son"));
            }
        }
        QVERIFY(fits > 300);
    }

    // The bots read the finder's melds through hand_melds and skip the finder for a card that
    // may not join: both must give what best_pers gives, or the bots would decide otherwise.
    // A bot also keeps its potential when it throws a card that joins nothing in what is left,
    // wherever that card sat in its hand.
    void bot_shortcuts_find_the_melds_of_best_pers() {
        Dealer d(55017);
        int left_out = 0;
        for (int round = 0; round < 4000; ++round) {
            d.reset();
            std::vector<Card> hand;
            const int size = 10 + d.below(6);
            for (int i = 0; i < size; ++i)
                hand.push_back(d.take_any());
            const auto pers = AI::best_pers(hand);
            const HandMelds melds = AI::hand_melds(hand);
            QCOMPARE(melds.count(), pers.size());
            int potential = 0;
            for (std::size_t m = 0; m < pers.size(); ++m) {
                QVERIFY(melds.cards_of(hand, m) == pers[m]);
                QCOMPARE(melds.points[m], AI::per_points(pers[m]));
                potential += melds.points[m];
            }
            QCOMPARE(melds.potential, potential);

            const Card card = d.take_any();
            if (AI::may_join(hand, card)) continue;
            ++left_out;
            std::vector<Card> with = hand;
            with.push_back(card);
            QVERIFY2(AI::best_pers(with) == pers,
                     qPrintable(text_of(hand) + " + " + text_of(card)));
            std::vector<Card> inside = hand;
            inside.insert(inside.begin() + d.below(int(hand.size()) + 1), card);
            QVERIFY2(AI::open_potential(inside) == melds.potential,
                     qPrintable(text_of(inside) + " - " + text_of(card)));
        }
        QVERIFY(left_out > 200);
    }
};

QTEST_APPLESS_MAIN(TestProperties)
#include "test_properties.moc"
