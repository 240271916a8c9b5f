// A program's part in the shuffle, fed the documents a server sends: the contribution given once
// per committed set, the deal and the own draws noted, and the check at the set's end, which
// finds a revealed seed, a deal or a contribution that was tampered with.

#include "client/services/shuffle_watch.h"

#include <QJsonArray>
#include <QTest>

using namespace vorta::services;
namespace fair = vorta::fair;

// Lets the enum travel in a QVariant, which the test table needs: check_data() stores a fault in a
// column and QFETCH takes it out again by type.
Q_DECLARE_METATYPE(vorta::fair::DealFault)

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Card numbers become the text ids that the documents carry, in the same order, so a hand or
// discard pile keeps its sequence.
QJsonArray ids(const std::vector<int>& cards) {
    QJsonArray out;
    for (int c : cards)
        out.append(q(fair::card_id_at(c)));
    return out;
}

// Set 1 as the server deals it, seat 1 being this program, and the documents it is sent.
struct OneSet {
    // The bytes equal those that fixed('\x11') hands the watch, so the contribution it produces is
    // the one this deal was shuffled with. Members initialise in declaration order, and the deal
    // needs the seed and the contributions, which in turn need this value; keep them in this
    // sequence.
    const std::string mine = fair::to_hex(std::string(fair::CONTRIBUTION_BYTES, '\x11'));
    const fair::Digest seed = fair::server_seed_for("key", 1);
    std::array<std::string, fair::SEATS> given = {
        fair::to_hex(std::string(fair::CONTRIBUTION_BYTES, '\x22')), mine, "", ""};
    // Dealt from seat 0, in agreement with the startSeat that ended() reports.
    fair::Deal deal = fair::deal_from(fair::shuffled_order(fair::deal_seed(seed, given, 1)), 0);

    // The commitment for set 1 is announced while set 0 is still the current one, before any card
    // of set 1 is dealt. Only the commitment is sent; the seed stays out until ended().
    QJsonObject pending() const {
        return {
            {"phase", "setEnd"},
            {"currentSet", 0},
            {"shuffle", QJsonObject{{"setNo", 1},
                                    {"commitment", q(fair::to_hex(fair::commitment_of(seed)))}}}};
    }
    // Only seat 1 gets a hand here, since a player is not shown the others' cards. Seat 0 counts
    // as having played once the deck is below its opening 48 cards.
    QJsonObject playing(int turn, int deck, bool drawn, const std::vector<int>& hand,
                        const std::vector<int>& discard) const {
        return {{"phase", "playing"},
                {"currentSet", 1},
                {"currentTurnSeat", turn},
                {"turnDrawn", drawn},
                {"deckCount", deck},
                {"gosterge", q(fair::card_id_at(deal.indicator))},
                {"discard", ids(discard)},
                {"players", QJsonArray{QJsonObject{{"seat", 0}, {"playedTurn", deck < 48}},
                                       QJsonObject{{"seat", 1}, {"hand", ids(hand)}}}}};
    }
    // The commitment is always taken from the true seed, whatever seed is passed in, so another
    // seed no longer matches it. The contributions are passed in as well, so that a case can alter
    // them.
    QJsonObject ended(const std::string& server_seed,
                      const std::array<std::string, fair::SEATS>& contributions) const {
        QJsonArray c;
        for (const std::string& g : contributions)
            c.append(q(g));
        return {{"phase", "setEnd"},
                {"currentSet", 1},
                {"revealedShuffle",
                 QJsonObject{{"setNo", 1},
                             {"shuffleVersion", fair::SHUFFLE_VERSION},
                             {"startSeat", 0},
                             {"serverSeed", q(server_seed)},
                             {"commitment", q(fair::to_hex(fair::commitment_of(seed)))},
                             {"contributions", c}}}};
    }
};

// Stands in for the random source: n copies of one byte, which makes the contribution predictable.
ShuffleWatch::RandomBytes fixed(char fill) {
    return [fill](std::size_t n) { return std::string(n, fill); };
}

} // namespace

// Each test feeds a watch hand-built documents through observe() and reads the outcome from
// take_due() or checks(); no server or event loop is involved.
class TestShuffleWatch : public QObject {
    Q_OBJECT
private slots:
    void gives_once_per_set() {
        OneSet s;
        ShuffleWatch w(fixed('\x11'));
        w.observe("g1", s.pending(), 1);
        const auto due = w.take_due();
        QVERIFY(due);
        QCOMPARE(due->set_no, 1);
        QCOMPARE(due->hex, q(s.mine));
        // The same document again, as after a repeated state update: the contribution for set 1
        // was already taken, so nothing is due.
        w.observe("g1", s.pending(), 1);
        QVERIFY(!w.take_due());
        // Without a seat nothing is given or checked.
        ShuffleWatch watcher(fixed('\x11'));
        watcher.observe("g1", s.pending(), -1);
        QVERIFY(!watcher.take_due());
        watcher.observe("g1", s.ended(fair::to_hex(s.seed), s.given), -1);
        QVERIFY(watcher.checks().empty());
        // Another game starts afresh.
        w.observe("g2", s.pending(), 1);
        QVERIFY(w.take_due());
    }

    void check_data() {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<fair::DealFault>("fault");
        QTest::newRow("as dealt") << "" << fair::DealFault::None;
        QTest::newRow("another seed revealed") << "seed" << fair::DealFault::SeedNotCommitted;
        QTest::newRow("a hand dealt otherwise") << "hand" << fair::DealFault::HandDiffers;
        QTest::newRow("a card drawn from elsewhere") << "draw" << fair::DealFault::DrawDiffers;
        QTest::newRow("the contribution left out")
            << "left out" << fair::DealFault::ContributionNotUsed;
        QTest::newRow("the contribution refused")
            << "refused" << fair::DealFault::NoContributionSent;
        QTest::newRow("opened after the commitment was gone")
            << "late" << fair::DealFault::NoCommitmentSeen;
    }
    void check() {
        QFETCH(QString, tamper);
        QFETCH(fair::DealFault, fault);
        OneSet s;
        ShuffleWatch w(fixed('\x11'));
        // Without this document the watch first meets set 1 when its cards are already dealt, and
        // so has no earlier commitment to hold the seed against.
        if (tamper != "late") w.observe("g1", s.pending(), 1);
        // The revealed list still contains this seat's contribution in this case; the refusal
        // alone decides the expected fault.
        if (tamper == "refused") w.refused(1);
        std::vector<int> hand = s.deal.hands[1];
        // A card of the undealt deck replaces one in the hand, so the hand cannot equal the one
        // the seed gives.
        if (tamper == "hand") hand[3] = s.deal.deck[0];
        const int first = s.deal.first_discard;
        w.observe("g1", s.playing(0, 48, false, hand, {first}), 1);
        // Seat 0 draws and throws; then this seat draws the card under it.
        const int thrown = s.deal.hands[0][0];
        w.observe("g1", s.playing(0, 47, true, hand, {first}), 1);
        w.observe("g1", s.playing(1, 47, false, hand, {first, thrown}), 1);
        std::vector<int> after = hand;
        // Cards leave from the end of the deck. Of 48 cards, seat 0 takes index 47 and the count
        // falls to 47; this seat then takes index 46, leaving 46. Index 1 is still deep in the
        // deck, so it is a wrong draw.
        after.push_back(tamper == "draw" ? s.deal.deck[1] : s.deal.deck[46]);
        w.observe("g1", s.playing(1, 46, true, after, {first, thrown}), 1);
        std::array<std::string, fair::SEATS> revealed = s.given;
        // Only the revealed list changes; the cards were still dealt with the contribution in use.
        if (tamper == "left out") revealed[1].clear();
        const std::string seed =
            tamper == "seed" ? fair::to_hex(fair::server_seed_for("key", 2)) : fair::to_hex(s.seed);
        w.observe("g1", s.ended(seed, revealed), 1);
        QCOMPARE(w.checks().size(), size_t{1});
        // Results are keyed by set number, here set 1.
        QCOMPARE(w.checks().at(1), fault);
    }
};

QTEST_APPLESS_MAIN(TestShuffleWatch)
#include "test_shuffle_watch.moc"
