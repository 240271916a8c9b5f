// The game log: its file name and first line, a file that cannot be made, the state dump's
// optional lines, and a short scripted sequence compared line by line with its transcript.
#include "client/offline/game_log.h"
#include "fixture.h"

#include <QFile>
#include <QtTest>

using namespace vorta;
using namespace vorta::test;

namespace {
// Hour, minute and second are single digits, so the file name shows the zero padding: 9:05:03
// becomes 090503.
const QDateTime kOpened(QDate(2026, 3, 4), QTime(9, 5, 3));

// With the seed and the clock fixed, the shuffle and the file name repeat from run to run. The
// directory belongs to the caller and must outlive the game, so the tests declare it first.
std::unique_ptr<OfflineGame> logged_game(const QString& dir) {
    OfflineGame::Options o;
    o.seed = 5;
    o.data_dir = dir;
    o.log_dir = dir;
    o.clock = [] { return kOpened; };
    return std::make_unique<OfflineGame>(o);
}

// Reads the file through a second handle while the game still has it open, so each line must have
// reached the file by then. Text ending in a newline splits into one extra empty entry: "a\n"
// gives "a" and "".
QStringList log_lines(const OfflineGame& g) {
    QFile f(g.log_path);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<no file>")};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// Lines written after the first `from` lines.
QStringList lines_after(const OfflineGame& g, qsizetype from) {
    return log_lines(g).mid(from);
}

// A hand without the twin of the 9♦ indicator.
std::vector<Card> plain_hand() {
    return cds(
        {"Kc", "2s", "9h", "4h", "Ah", "6c", "10s", "3d", "8h", "Qd", "5s", "7s", "Jc", "9c"});
}

// Compares up to the shorter length first, so a failure names the first differing line and its
// number; the sizes come last and catch missing or extra lines. The two texts go into one arg
// call, which keeps a % inside a log line from being taken for a placeholder.
void compare_lines(const QStringList& got, const QStringList& want) {
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        QVERIFY2(
            got[i] == want[i],
            qPrintable(
                QStringLiteral("line %1:\n got  [%2]\n want [%3]").arg(i).arg(got[i], want[i])));
    QCOMPARE(got.size(), want.size());
}

// An empty slot takes five characters. A row has 12 slots, so the expected rows below must always
// add up to 12 cards and empty slots.
const QString kEmptySlot = QStringLiteral(" .   ");
QString empty_slots(int n) {
    return kEmptySlot.repeated(n);
}
} // namespace

class TestLog : public QObject {
    Q_OBJECT
private slots:
    void file_is_named_by_the_opening_time() {
        QTemporaryDir dir;
        // Has to be registered before the game is made, because the constructor prints the
        // message. If it is not printed, the test fails.
        QTest::ignoreMessage(
            QtInfoMsg, qPrintable("LOG DOSYASI: " + dir.filePath("oyunlog_20260304_090503.txt")));
        auto g = logged_game(dir.path());
        QCOMPARE(g->log_path, dir.filePath("oyunlog_20260304_090503.txt"));
        // The second entry is only what split leaves after the final newline. A new game has
        // written a single line.
        QCOMPARE(log_lines(*g), (QStringList{"=== VORTA OYUN LOGU ===", ""}));
        // A three-digit year is padded to four digits, 987 to 0987, which keeps the name at a
        // fixed width.
        QCOMPARE(GameLog::file_name(QDateTime(QDate(987, 12, 31), QTime(23, 59, 58))),
                 QStringLiteral("oyunlog_09871231_235958.txt"));
    }

    void file_that_cannot_be_made_silences_every_write() {
        QTemporaryDir dir;
        // An ordinary file stands where a directory would be needed, so the path blocker/logs
        // cannot be created.
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString where = dir.filePath("blocker/logs");
        // The path is announced even though no file can be opened there.
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable("LOG DOSYASI: " + where + "/oyunlog_20260304_090503.txt"));
        auto g = logged_game(where);
        // With log_file null, the deal, the draw and the direct lg call must all pass without
        // writing. Play itself is unaffected: 14 cards and one drawn make 15.
        QVERIFY(!g->log_file);
        deal_hand(*g, plain_hand());
        g->on_button(ButtonId::DrawDeck);
        g->lg(QStringLiteral("nothing"));
        QVERIFY(!QFile::exists(g->log_path));
        QCOMPARE(g->hand_count(), 15);
    }

    void hand_text_skips_empty_rows() {
        Table t;
        deal_hand(*t, plain_hand());
        // Row 0 is empty and is left out, yet the next row keeps its own index, S1. Its 12 slots
        // are the ace, one gap, the joker and nine empty ones.
        set_grid(*t, {{}, {"As", "", "JK"}});
        QCOMPARE(GameLog::hand_text(*t), QStringLiteral("  S1: A♠ ") + kEmptySlot +
                                             QStringLiteral("JK★ ") + empty_slots(9) +
                                             QLatin1Char('\n'));
        // Without cards the hand text is an empty string with no newline, whereas the meld text
        // puts a placeholder line in the same situation.
        set_grid(*t, {});
        QCOMPARE(GameLog::hand_text(*t), QString());
        QCOMPARE(GameLog::melds_text(*t), QStringLiteral("  (açılan yok)"));
    }

    // The number of each situation is also the index of its prefix in the list at the end of the
    // test, so rows and prefixes must keep the same order.
    void optional_dump_lines_data() {
        QTest::addColumn<int>("situation");
        QTest::addColumn<QString>("line");
        QTest::newRow("going double") << 0 << "ÇİFTE: 1 çift + 0 per — 4 çift gerek";
        QTest::newRow("opened by points") << 1 << "İşlenebilir kart sayısı: 1";
        QTest::newRow("discard card owed") << 2 << "BORÇLU KART: 8♠";
        QTest::newRow("card selected") << 3 << "Seçili: 6♦";
    }
    void optional_dump_lines() {
        QFETCH(int, situation);
        QFETCH(QString, line);
        QTemporaryDir dir;
        auto g = logged_game(dir.path());
        deal_hand(*g, plain_hand());
        // The table and the grid are built to serve all four cases: 9♥ 9♥ is the one pair, and the
        // 8♠ is the one card that extends 5♠ 6♠ 7♠, hence the count of 1.
        g->melds = {TableMeld{1, cds({"5s", "6s", "7s"}), false}};
        set_grid(*g, {{"9h", "9h", "", "8s", "", "6d", "Kc"}});
        g->has_drawn = true;
        // Just one condition is set per row, and before recalc, so that the derived values in the
        // dump belong to it.
        if (situation == 0) g->going_double = true;
        if (situation == 1) g->has_opened = true;
        if (situation == 2) g->ak_card = at(*g, 0, 3)->data;
        if (situation == 3) g->selected = at(*g, 0, 5);
        g->recalc();
        // The last entry is the empty remainder after the final newline, and the next write begins
        // in its place. Hence size minus one; the dump then starts with a blank line and has its
        // title at index 1.
        const qsizetype before = log_lines(*g).size() - 1;
        g->log_state(QStringLiteral("DENEME"));
        const QStringList dump = lines_after(*g, before);
        QCOMPARE(dump.value(1), QStringLiteral("--- DENEME ---"));
        QVERIFY2(dump.contains(line), qPrintable(dump.join('\n')));
        // Each of these lines shows only in its own situation.
        const QStringList prefixes{
            "ÇİFTE: ", "İşlenebilir kart sayısı: ", "BORÇLU KART: ", "Seçili: "};
        // Checks both directions: the line must appear in its own situation and be absent in the
        // other three.
        for (int i = 0; i < prefixes.size(); ++i) {
            const bool shown = std::any_of(dump.begin(), dump.end(), [&](const QString& l) {
                return l.startsWith(prefixes[i]);
            });
            QCOMPARE(shown, i == situation);
        }
    }

    void scripted_sequence_matches_its_transcript() {
        QTemporaryDir dir;
        auto g = logged_game(dir.path());
        deal_hand(*g, plain_hand(), cd("9d"));

        // The deal: the lines that do not depend on the shuffle.
        const QStringList head = log_lines(*g);
        QCOMPARE(head.mid(0, 7),
                 (QStringList{"=== VORTA OYUN LOGU ===", "",
                              "### OYUN BAŞLADI: 9 set, baraj 71, KDV true, süre 60 sn",
                              "GÖSTERGE AÇILDI: 9♦", ">>> TEST ELİ DAĞITILDI (14 kart)", "",
                              "--- OTOMATİK DİZİLDİ ---"}));
        // The arranged hand and its dump lie between the fixed opening lines and this one, so it
        // is searched for. A missing line gives -1, which the check below stops before it is used
        // as an index.
        const qsizetype set_line = head.indexOf("========== SET 1 DAĞITILDI ==========");
        QVERIFY(set_line > 7);
        QCOMPARE(head[set_line - 1], QString());
        QCOMPARE(head.mid(set_line + 1, 2), (QStringList{"", "--- DAĞITIM ---"}));

        // A table made by hand, then the person's turn through presses.
        set_grid(*g, {{"7s", "7h", "7d", "", "2c"}});
        g->melds = {TableMeld{2, cds({"5s", "6s", "7s"}), false}};
        g->discard = cds({"5c"});
        on_deck(*g, "Ks");
        g->hits.sound_btn = QRectF(900, 40, 60, 60);
        // Taken after the table is laid and before the first press, so the comparison holds only
        // what the presses and the later steps write.
        const qsizetype start = log_lines(*g).size() - 1;
        press_at(*g, QPointF(930, 70));
        // Nothing has been drawn or selected yet, so the button is off; the press leaves only the
        // PASİF line in the log.
        press(*g, ButtonId::Throw);
        press(*g, ButtonId::DrawDeck);
        // The drawn K♠ went to row 2, column 0, as the expected S2 line shows. This tap selects it
        // for the throw.
        tap(*g, 2, 0);
        press(*g, ButtonId::Throw);
        // Seat 1 finds the deck empty and ends the set; the game has one set.
        g->opponents[0].hand = cds({"2h", "4d", "6h", "8c", "10h", "Qh"});
        g->opponents[1].hand = cds({"JK", "3c"});
        g->opponents[2].hand = cds({"9c", "9d"});
        g->opponents[2].opened = g->opponents[2].is_double = true;
        g->deck.clear();
        g->update(OfflineGame::AI_DELAY);
        // Changed only now, since the dumps above still have to read "Set 1/9". Set 1 then counts
        // as the last, and new_set ends the game instead of dealing.
        g->set_count = 1;
        g->new_set();

        const QString row0 =
            QStringLiteral("  S0: 7♠ 7♥ 7♦ ") + kEmptySlot + "2♣ " + empty_slots(7);
        // Both dumps of the turn: only the counts, the top card and the hand differ.
        auto dump = [&](const QString& action, int discard, const QString& top, int cards,
                        const QStringList& hand, const QString& groups) {
            QStringList d{"",
                          "--- " + action + " ---",
                          QStringLiteral("Set 1/9 | Sıra: SEN | Deste:48 Açılan:%1").arg(discard),
                          "BARAJ: düz=71 | çifte=4 çift | KDV=true | son açan: yok",
                          "Gösterge: 9♦ | Elimde: false | Beyan: false | Alındı: false | "
                          "Bitti: false | Alabilir: false",
                          "Yerdeki üst: " + top,
                          "Durum: çekti=true açtı=false çifte=false ilkEl=true",
                          QStringLiteral("El (%1 kart):").arg(cards)};
            d << hand << ""
              << "Gruplar: " + groups << "Toplam: 21 / baraj 71"
              << "Açılan perler:"
              << "  P0 [Oyuncu 3]: 5♠ 6♠ 7♠"
              << ""
              << "  AKTİF: ÇİFT | DİZ | "
              << "  PASİF: DESTEDEN AL | AÇILANDAN AL | GERİ VER | GÖST | AÇ | DEVAM | İŞLE | AT "
                 "| ";
            return d;
        };
        QStringList want{">>> SES: KAPALI", ">>> PASİF BUTONA BASILDI: AT", "",
                         ">>> BUTONA BASILDI: DESTEDEN AL"};
        // Five cards after the draw. K♠ and 2♣ stand apart, so each counts as its own invalid
        // group, and the 5♣ is still on top of the discard pile.
        want << dump("DESTEDEN ÇEKİLDİ: K♠", 1, "5♣", 5, {row0, "  S2: K♠ " + empty_slots(11)},
                     "[3lü Küt 21p] [GEÇERSİZ 1] [GEÇERSİZ 1] ");
        want << ""
             << ">>> BUTONA BASILDI: AT";
        // This dump still names SEN and çekti=true, so it is written before the turn passes on.
        // The deck stays at 48, since only the draw took from it.
        want << dump("KAĞIT ATILDI: K♠", 2, "K♠", 4, {row0}, "[3lü Küt 21p] [GEÇERSİZ 1] ");
        // An unopened hand costs 100 here, and 150 for the one holding a joker. Oyuncu 4 has
        // opened double, so 9 + 9 = 18 is doubled to 36. The lowest total ranks first and the tie
        // at 100 keeps seat order. The last empty entry is the remainder after the final newline.
        want << QStringList{
            ">>> İLK EL BEYANSIZ GEÇTİ — gösterge bu set için kapandı",
            "",
            "===== SET SONU: Deste bitti =====",
            "  SEN: +100 (toplam 100) — açmadı",
            "     elde: 7♠ 7♥ 7♦ 2♣ ",
            "  Oyuncu 2: +100 (toplam 100) — açmadı",
            "     elde: 2♥ 4♦ 6♥ 8♣ 10♥ Q♥ ",
            "  Oyuncu 3: +150 (toplam 150) — açmadı",
            "     elde: JK★ 3♣ ",
            "  Oyuncu 4: +36 (toplam 36) — elde 2 kart  (çifte x2)",
            "     elde: 9♣ 9♦ ",
            "",
            "### OYUN BİTTİ ###",
            "  1. Oyuncu 4 — 36 puan",
            "  2. SEN — 100 puan",
            "  3. Oyuncu 2 — 100 puan",
            "  4. Oyuncu 3 — 150 puan",
            "",
        };
        compare_lines(lines_after(*g, start), want);
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
