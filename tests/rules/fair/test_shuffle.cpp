/*
 * Checks the fair deal from the hash functions up to a player's own check of a finished set. A
 * server seed and the seats' contributions are hashed into a deal seed, which drives a counter
 * stream, a shuffle and then the deal. The early tests pin each of these stages to known or fixed
 * values. The later ones build a PlayedSet, where the revealed data and seat 1's notes agree,
 * change one thing and look at the fault check_deal names. The last test feeds note_state
 * successive glances at the table to see which of them end up in those notes.
 */
#include "rules/fair/deal_check.h"
#include "rules/fair/sha256.h"
#include "rules/fair/shuffle.h"

#include <QTest>
#include <set>

using namespace vorta::fair;

// Lets DealFault be a column type in check_data and be fetched again in check.
Q_DECLARE_METATYPE(vorta::fair::DealFault)

namespace {

// The conversion goes by length, so zero bytes inside a message or key survive.
std::string bytes(const QByteArray& b) {
    return b.toStdString();
}
// Digests are compared as hex text, so a failed comparison prints something that can be set beside
// the expected constant.
QByteArray hex(const Digest& d) {
    return QByteArray::fromStdString(to_hex(d));
}
// A well-formed contribution is the hex text of CONTRIBUTION_BYTES bytes, two digits for each
// byte; 'a' gives "6161..." to the full length.
std::string contribution(char fill) {
    return to_hex(std::string(CONTRIBUTION_BYTES, fill));
}

// A set dealt the way the server deals it, and what seat 1 saw of it.
struct PlayedSet {
    RevealedSet revealed;
    SeenSet seen;
    Deal deal;

    // The set number 3 goes into the server seed, the deal seed and both records. All of them must
    // agree, or the untouched set would already fail its check.
    PlayedSet() {
        const Digest seed = server_seed_for("game secret", 3);
        revealed.set_no = 3;
        revealed.version = SHUFFLE_VERSION;
        revealed.start_seat = 2;
        revealed.server_seed = to_hex(seed);
        revealed.commitment = to_hex(commitment_of(seed));
        // The empty third entry is a seat that sent nothing, which is allowed and still enters the
        // deal seed at its place. Seat 1 has to have one, because its notes copy it below.
        revealed.contributions = {contribution('a'), contribution('b'), "", contribution('d')};
        // The deal starts at the same seat as revealed.start_seat; check_deal is given only the
        // revealed number to deal the set again.
        deal = deal_from(shuffled_order(deal_seed(seed, revealed.contributions, 3)), 2);
        seen.set_no = 3;
        seen.seat = 1;
        seen.commitment = revealed.commitment;
        seen.contribution = revealed.contributions[1];
        seen.deal_seen = true;
        for (int c : deal.hands[1])
            seen.dealt_hand.push_back(card_id_at(c));
        seen.indicator = card_id_at(deal.indicator);
        seen.first_discard = card_id_at(deal.first_discard);
        // The deck is drawn from its back, so the index of a drawn card equals the number of cards
        // left behind it. Each noted draw pairs that number with the card's id, and the two draws
        // here are the second and the sixth from the top.
        const int top = DECK_AFTER_DEAL - 1;
        seen.draws = {{top - 1, card_id_at(deal.deck[top - 1])},
                      {top - 5, card_id_at(deal.deck[top - 5])}};
    }
};

} // namespace

class TestFairShuffle : public QObject {
    Q_OBJECT
private slots:
    // FIPS 180-2 appendix B and the usual long message.
    void sha256_vectors_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495"
                                             "991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff"
                                           "61f20015ad");
        // These 56 bytes leave no room in a 64-byte block for the padding byte and the 8-byte
        // length, so the padding spills into a second block.
        QTest::newRow("two blocks")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
            << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                     << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200"
                                                   "e046d39ccc7112cd0");
    }
    void sha256_vectors() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        QCOMPARE(hex(sha256(bytes(message))), digest);
        // Fed in uneven pieces, the same digest.
        Sha256 h;
        // The pieces grow as 1, 4, 13, 40, 121 and so on, so they begin and end at odd places
        // within the 64-byte blocks and test what update carries over. The offset must advance by
        // the old step before the step grows, or bytes would be skipped. mid cuts the last piece
        // at the end, and an empty message goes straight to finish.
        for (qsizetype at = 0, step = 1; at < message.size(); at += step, step = step * 3 + 1)
            h.update(bytes(message.mid(at, step)));
        QCOMPARE(hex(h.finish()), digest);
    }

    // RFC 4231 test cases 1, 2, 3 and 6 (a key longer than a block).
    void hmac_vectors_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("mac");
        QTest::newRow("case 1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                                << QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e"
                                              "9376c2e32cff7");
        QTest::newRow("case 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839de"
                                              "c58b964ec3843");
        QTest::newRow("case 3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                                << QByteArray("773ea91e36800e46854db8ebd09181a72959098b3ef8c122d96"
                                              "35514ced565fe");
        // The key of 131 bytes exceeds the 64-byte block, so HMAC hashes it down to 32 bytes
        // before use; the shorter keys are padded with zeros instead.
        QTest::newRow("case 6") << QByteArray(131, '\xaa')
                                << QByteArray(
                                       "Test Using Larger Than Block-Size Key - Hash Key First")
                                << QByteArray("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c514054"
                                              "6040f0ee37f54");
    }
    void hmac_vectors() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, mac);
        QCOMPARE(hex(hmac_sha256(bytes(key), bytes(data))), mac);
    }

    void hex_round_trip() {
        // The explicit length of 4 is needed because the text starts with a zero byte and would
        // otherwise end up empty. The mixed "Ab" shows that both letter cases are read.
        QCOMPARE(from_hex("00ff10Ab").value(), std::string("\x00\xff\x10\xab", 4));
        QVERIFY(!from_hex("abc"));
        QVERIFY(!from_hex("zz"));
        // Valid hex, but two bytes are no digest: the length is checked as well as the digits.
        QVERIFY(!digest_from_hex("00ff"));
        // Empty is valid and stands for a seat that sent nothing. Anything else must have the full
        // length, so taking off one byte, two digits, is enough to be refused.
        QVERIFY(is_contribution(""));
        QVERIFY(is_contribution(contribution('x')));
        QVERIFY(!is_contribution(contribution('x').substr(2)));
        QVERIFY(!is_contribution(std::string(64, 'g')));
    }

    void card_ids() {
        QCOMPARE(QByteArray::fromStdString(card_id_at(0)), QByteArray("S-A#1"));
        // An index is suit * 13 + rank - 1, with 52 more for the second copy: hearts is suit 1, so
        // the ten is 13 + 9 = 22. The king of clubs in the second copy is 52 + 39 + 12 = 103, and
        // the jokers follow at 104 and 105.
        QCOMPARE(QByteArray::fromStdString(card_id_at(22)), QByteArray("H-10#1"));
        QCOMPARE(QByteArray::fromStdString(card_id_at(103)), QByteArray("C-K#2"));
        QCOMPARE(QByteArray::fromStdString(card_id_at(105)), QByteArray("JOKER#2"));
        for (int c = 0; c < CARD_COUNT; ++c)
            QCOMPARE(card_index_of(card_id_at(c)), c);
        // Without its copy number an id could mean either of two cards, so it is refused with -1.
        QCOMPARE(card_index_of("H-10"), -1);
    }

    // Fixed inputs, the outputs this version gives (worked out once, and again by hand with
    // another language's SHA-256 and HMAC): any change to the generator, the layout of the deal
    // seed or the shuffle shows here, and needs a new shuffle version.
    void fixed_vectors() {
        const Digest server = server_seed_for("secret", 1);
        QCOMPARE(hex(server),
                 QByteArray("8934beca80f63d3ed27418fe10d5d06f74ab345bbd2786949bd882e93934b350"));
        QCOMPARE(hex(commitment_of(server)),
                 QByteArray("837f0449d0a551788836600fc0bccc4d19e959176edfc402fbd1b6759fa80bd5"));
        const Digest seed = deal_seed(server, {contribution('a'), "", contribution('c'), ""}, 1);
        QCOMPARE(hex(seed),
                 QByteArray("25c36b89c8f87d22a400d8d0b62fde133bf7d73502f12b4b43790ee99458f1e0"));
        // Each stage feeds on the one before and QCOMPARE leaves the test at the first mismatch,
        // so the first failing line shows the stage that changed.
        CounterStream words(seed);
        QCOMPARE(words.next64(), Q_UINT64_C(10432503102384775025));
        QCOMPARE(words.next64(), Q_UINT64_C(3989776189035025688));
        const std::vector<int> order = shuffled_order(seed);
        // The end of the order is the top of the deck. Its last card here, 47, is 3 * 13 + 8, the
        // nine of clubs, and would be the indicator of a deal from this order.
        const std::vector<int> top(order.end() - 10, order.end());
        QCOMPARE(top, (std::vector<int>{81, 79, 69, 57, 48, 59, 71, 65, 68, 47}));
        const std::vector<int> bottom(order.begin(), order.begin() + 10);
        QCOMPARE(bottom, (std::vector<int>{43, 38, 11, 7, 41, 86, 1, 83, 20, 28}));
    }

    void deal_seed_takes_every_input() {
        const Digest server = server_seed_for("secret", 1);
        const std::array<std::string, SEATS> base = {contribution('a'), "", "", ""};
        // Each seed below differs from the base in one input. The set drops equal entries, so a
        // size of 5 means that no two inputs led to the same seed.
        std::set<QByteArray> seeds = {hex(deal_seed(server, base, 1))};
        seeds.insert(hex(deal_seed(server, base, 2)));
        seeds.insert(hex(deal_seed(server_seed_for("secret", 2), base, 1)));
        // The same contribution moved from seat 0 to seat 1. Joining the texts without marking the
        // seats would give the base seed again.
        seeds.insert(hex(deal_seed(server, {"", contribution('a'), "", ""}, 1)));
        seeds.insert(hex(deal_seed(server, {contribution('b'), "", "", ""}, 1)));
        QCOMPARE(seeds.size(), size_t{5});
    }

    void shuffle_is_a_permutation() {
        std::vector<int> order = shuffled_order(sha256("any"));
        // The size is checked first, so the loop below cannot index past the end. After sorting, a
        // card dealt twice or left out shows as a value that differs from its index.
        QCOMPARE(order.size(), size_t{CARD_COUNT});
        std::sort(order.begin(), order.end());
        for (int c = 0; c < CARD_COUNT; ++c)
            QCOMPARE(order[static_cast<size_t>(c)], c);
    }

    // Every draw below n is below n; a small n takes every value about equally often.
    void draws_below_are_even() {
        // The seed is a constant, so the counts are the same on each run and the test cannot fail
        // by chance.
        CounterStream rng(sha256("even"));
        std::array<int, 3> seen{};
        for (int i = 0; i < 30000; ++i)
            ++seen[static_cast<size_t>(rng.below(3))];
        // 30000 draws over three values make 10000 each. The standard deviation is about 82, so a
        // margin of 500 is some six times that and catches only a real skew.
        for (int n : seen)
            QVERIFY2(n > 9500 && n < 10500, qPrintable(QString::number(n)));
        // With a single possible value the answer has to be 0.
        QCOMPARE(rng.below(1), Q_UINT64_C(0));
    }

    void deal_layout() {
        // The top card a joker: it goes to the bottom, and the next card is the indicator.
        std::vector<int> deck(CARD_COUNT);
        // Card and position are the same number here, so each expected value below can be read as
        // a place in the deck, counted from the bottom.
        for (int c = 0; c < CARD_COUNT; ++c)
            deck[static_cast<size_t>(c)] = c;
        const Deal d = deal_from(deck, 1);
        // Both jokers, 105 and then 104, lie on top and are put under the deck one after the other
        // before 103 turns up.
        QCOMPARE(d.indicator, 103);
        // Each hand is dealt as one block, beginning at the start seat and wrapping round: seat 1
        // from 102 down, then seats 2 and 3, and seat 0 last, after three full hands. The first
        // discard is the card after the fourth hand.
        QCOMPARE(d.hands[1].front(), 102);
        QCOMPARE(d.hands[2].front(), 102 - HAND_SIZE);
        QCOMPARE(d.hands[0].front(), 102 - 3 * HAND_SIZE);
        QCOMPARE(d.first_discard, 102 - 4 * HAND_SIZE);
        QCOMPARE(static_cast<int>(d.deck.size()), DECK_AFTER_DEAL);
        // The joker moved last lies lowest, so 104 is below 105 and both are under card 0.
        QCOMPARE(d.deck[0], 104);
        QCOMPARE(d.deck[1], 105);
    }

    void check_data() {
        QTest::addColumn<QByteArray>("tamper");
        QTest::addColumn<DealFault>("fault");
        QTest::newRow("as played") << QByteArray("") << DealFault::None;
        QTest::newRow("nothing of the deal seen, no draws")
            << QByteArray("unseen") << DealFault::None;
        QTest::newRow("another version") << QByteArray("version") << DealFault::UnknownVersion;
        QTest::newRow("no commitment before the deal")
            << QByteArray("no commitment") << DealFault::NoCommitmentSeen;
        // Seed and commitment fit each other here, so only the commitment the player noted before
        // the deal exposes the exchange.
        QTest::newRow("commitment swapped with the seed")
            << QByteArray("new commitment") << DealFault::CommitmentChanged;
        QTest::newRow("another seed revealed") << QByteArray("seed") << DealFault::SeedNotCommitted;
        QTest::newRow("seed not hex") << QByteArray("seed text") << DealFault::SeedNotCommitted;
        QTest::newRow("nothing sent") << QByteArray("not sent") << DealFault::NoContributionSent;
        // Leaving out or replacing a contribution also changes the deal seed and with it the
        // hands. The expected fault names the cause, so check_deal has to look at contributions
        // before it compares cards.
        QTest::newRow("contribution dropped")
            << QByteArray("dropped") << DealFault::ContributionNotUsed;
        QTest::newRow("contribution replaced")
            << QByteArray("replaced") << DealFault::ContributionNotUsed;
        QTest::newRow("hand dealt otherwise") << QByteArray("hand") << DealFault::HandDiffers;
        // The order of the cards is unchanged, but the blocks go to other seats, so seat 1's hand
        // is the first thing that no longer fits.
        QTest::newRow("starting seat moved") << QByteArray("start") << DealFault::HandDiffers;
        QTest::newRow("indicator otherwise")
            << QByteArray("indicator") << DealFault::IndicatorDiffers;
        QTest::newRow("discard otherwise") << QByteArray("discard") << DealFault::DiscardDiffers;
        QTest::newRow("a draw from elsewhere") << QByteArray("draw") << DealFault::DrawDiffers;
        QTest::newRow("a draw past the deck") << QByteArray("draw past") << DealFault::DrawDiffers;
    }
    // Starts each row from a fresh PlayedSet and changes what the tamper name asks for. A name
    // without a branch changes nothing, so a new row needs its own branch here.
    void check() {
        QFETCH(QByteArray, tamper);
        QFETCH(DealFault, fault);
        PlayedSet p;
        RevealedSet& r = p.revealed;
        SeenSet& s = p.seen;
        // The seed of set 4 from the same secret: well formed in every way, but not the one set 3
        // was committed to.
        const Digest other = server_seed_for("game secret", 4);
        // With no deal seen and no draws there are no cards to compare, and that alone is not a
        // fault.
        if (tamper == "unseen") {
            s.deal_seen = false;
            s.draws.clear();
        } else if (tamper == "version") {
            r.version = SHUFFLE_VERSION + 1;
        } else if (tamper == "no commitment") {
            s.commitment.clear();
        } else if (tamper == "new commitment") {
            r.server_seed = to_hex(other);
            r.commitment = to_hex(commitment_of(other));
        } else if (tamper == "seed") {
            r.server_seed = to_hex(other);
        } else if (tamper == "seed text") {
            r.server_seed = "geheim";
        } else if (tamper == "not sent") {
            s.contribution.clear();
        } else if (tamper == "dropped") {
            r.contributions[1].clear();
        } else if (tamper == "replaced") {
            r.contributions[1] = contribution('z');
        } else if (tamper == "hand") {
            // The bottom card of the deck was dealt to nobody, so it is certain to differ from the
            // card it replaces.
            s.dealt_hand[4] = card_id_at(p.deal.deck[0]);
        } else if (tamper == "start") {
            r.start_seat = 3;
        } else if (tamper == "indicator") {
            // Swapping in another card of the same deal keeps the id valid, so the fault comes
            // from the comparison and not from an unreadable id.
            s.indicator = s.first_discard;
        } else if (tamper == "discard") {
            s.first_discard = s.indicator;
        } else if (tamper == "draw") {
            s.draws[1].second = card_id_at(p.deal.deck[0]);
        } else if (tamper == "draw past") {
            // Indices end at DECK_AFTER_DEAL - 1, so this is the first one outside. It must be
            // reported as a differing draw and not looked up in the deck.
            s.draws[1].first = DECK_AFTER_DEAL;
        }
        QCOMPARE(check_deal(s, r), fault);
    }

    // What a player notes while a set is played: the deal from its first state, the own draws
    // from the deck and nothing else.
    void noting() {
        // The played set only supplies real cards and the expected notes; seen starts with just
        // the set number and seat and is filled by note_state alone.
        PlayedSet p;
        SeenSet seen;
        seen.set_no = 3;
        seen.seat = 1;
        Glance fresh;
        fresh.set_no = 3;
        fresh.playing = true;
        fresh.deck_count = DECK_AFTER_DEAL;
        fresh.turn_seat = 2;
        fresh.hand = p.seen.dealt_hand;
        fresh.indicator = p.seen.indicator;
        fresh.discard = {p.seen.first_discard};
        // An empty glance stands for having seen nothing before. The deck is full, nobody has
        // drawn or played and the indicator is in place, so this state may be taken as the deal.
        note_state(seen, Glance{}, fresh);
        QVERIFY(seen.deal_seen);
        QCOMPARE(seen.dealt_hand, p.seen.dealt_hand);
        QCOMPARE(seen.first_discard, p.seen.first_discard);

        // Seat 2 draws: nothing of seat 1's.
        Glance other = fresh;
        // The deck does shrink by one, but the turn belongs to seat 2, so the count alone must not
        // lead to a note for seat 1.
        other.deck_count -= 1;
        other.turn_drawn = true;
        other.anyone_played = true;
        note_state(seen, fresh, other);
        QVERIFY(seen.draws.empty());

        // Seat 1 on turn takes the discard: no deck card.
        Glance mine = other;
        // Seat 1 is now on turn and has not drawn. Both branches below start from this state, one
        // taking the discard and one drawing from the deck.
        mine.turn_seat = 1;
        mine.turn_drawn = false;
        mine.discard = {p.seen.first_discard, "H-5#1"};
        Glance took = mine;
        // The hand grows and turn_drawn is set just as in a deck draw; the unchanged deck_count is
        // what tells the two apart.
        took.turn_drawn = true;
        took.discard.pop_back();
        took.hand.push_back("H-5#1");
        note_state(seen, mine, took);
        QVERIFY(seen.draws.empty());

        // Seat 1 draws from the deck: noted with the cards left behind it.
        Glance drew = mine;
        // Built from mine and not from took, so it is the other choice in the same turn and not a
        // second draw.
        drew.deck_count -= 1;
        drew.turn_drawn = true;
        const std::string card = card_id_at(p.deal.deck[DECK_AFTER_DEAL - 2]);
        drew.hand.push_back(card);
        note_state(seen, mine, drew);
        QCOMPARE(seen.draws.size(), size_t{1});
        // Seat 2 took the top card earlier, leaving DECK_AFTER_DEAL - 1. This draw leaves one
        // fewer, and that count is also the index of the card in the deal's deck.
        QCOMPARE(seen.draws[0].first, DECK_AFTER_DEAL - 2);
        QCOMPARE(seen.draws[0].second, card);

        // The indicator exchanged before anybody drew: the hand is no longer the dealt one.
        SeenSet swapped;
        swapped.set_no = 3;
        swapped.seat = 1;
        // Equal to the fresh state but for this one flag, so the flag alone must keep the deal
        // from being noted.
        Glance taken = fresh;
        taken.indicator_taken = true;
        note_state(swapped, Glance{}, taken);
        QVERIFY(!swapped.deal_seen);

        // A later state of the set is not taken for its deal, nor another set's.
        Glance later = fresh;
        later.hand = {"S-2#1"};
        SeenSet late;
        late.set_no = 3;
        late.seat = 1;
        // The first glance these notes get is from the middle of the set: cards have been drawn
        // and played, so the hand in it cannot pass for the dealt one.
        note_state(late, Glance{}, drew);
        QVERIFY(!late.deal_seen);
        // Apart from its hand this state looks like a fresh deal, so the set number is what must
        // keep it from overwriting the notes of set 3.
        later.set_no = 4;
        note_state(seen, drew, later);
        QCOMPARE(seen.dealt_hand, p.seen.dealt_hand);
    }
};

// The generated main creates no application object, so tests added here cannot rely on an event
// loop. The moc output has to be included after the class because Q_OBJECT is used in a source
// file.
QTEST_APPLESS_MAIN(TestFairShuffle)
#include "test_shuffle.moc"
