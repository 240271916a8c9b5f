// The pop-ups and confirmations: the texts of the open confirmation and the lay-off rows,
// the warning box that grows with its text, rows below the lay-off box still taken, and
// pictures of each box at two canvas sizes.

#include "client/screens/game/popups.h"
#include "fixture.h"
#include "pictures.h"

#include <QTest>

using namespace game_fixture;
using namespace game_pictures;

namespace {

CardList list(std::initializer_list<const char*> ids) {
    CardList out;
    for (const char* id : ids)
        out.emplace_back(id);
    return out;
}

} // namespace

class TestGamePopups : public QObject {
    Q_OBJECT
private slots:
    void open_confirmation_texts() {
        const CardList run = list({"S-2#1", "S-3#1", "S-4#1"});
        const std::vector<CardList> thirteen{list({"S-5#1", "S-6#1", "S-7#1", "S-8#1"}),
                                             list({"H-9#1", "D-9#1", "C-9#1"}),
                                             list({"H-J#1", "H-Q#1", "H-K#1"}), run};
        QCOMPARE(open_count_line(thirteen), QString("13 kagit aciliyor"));
        std::vector<CardList> fourteen = thirteen;
        fourteen.back().push_back("S-5#2");
        QCOMPARE(open_count_line(fourteen), QString::fromUtf8("14 kagit aciliyor  · ELDEN BITMEK"));
        QCOMPARE(open_summary(thirteen, false), QString("Toplam: 92 puan"));

        // Four pairs and a run of three, going double.
        std::vector<CardList> doubles{list({"H-2#1", "H-2#2"}), list({"C-K#1", "C-K#2"}),
                                      list({"D-A#1", "D-A#2"}), list({"S-7#1", "S-7#2"}), run};
        QCOMPARE(open_summary(doubles, true), QString::fromUtf8("ÇİFTE: 4 çift + 1 per"));
        QCOMPARE(open_group_label(doubles[2], true), QString::fromUtf8("çift · 22"));
        QCOMPARE(open_group_label(run, true), QString::fromUtf8("per · 9"));
    }

    void lay_off_rows_number_melds_from_one() {
        // A run open at both ends, a set the card does not fit and a meld whose joker it replaces.
        const std::vector<TableMeld> melds{{0, list({"C-6#1", "C-7#1", "C-8#1"})},
                                           {1, list({"D-9#2", "S-9#2", "H-9#2", "C-9#1"})},
                                           {2, list({"C-4#1", "JOKER#1", "C-6#2"})},
                                           {3, list({"C-10#1", "C-J#1", "C-Q#1"})}};
        QStringList rows;
        for (const auto& o : online_rules::_find_all_melds_for("C-5#1", melds))
            rows << lay_off_row_text(o);
        for (const auto& o : online_rules::_find_all_melds_for("C-9#2", melds))
            rows << lay_off_row_text(o);
        QCOMPARE(rows, (QStringList{QString::fromUtf8("Per 1   << BASA"),
                                    QString::fromUtf8("Per 3   JOKERİ AL (yerine gec)"),
                                    QString::fromUtf8("Per 1   SONA >>"),
                                    QString::fromUtf8("Per 4   << BASA")}));
    }

    void a_long_warning_wraps_and_the_box_grows() {
        const QString text =
            QString::fromUtf8("çifte açışta tek per olmalı — sende 3 per var, fazla peri ayır "
                              "(araya boşluk bırak), sadece 1 per kalsın");
        const QStringList lines = draw::wrap(text, 34, 700 - 60, true);
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines.join(' '), text);
        for (const QString& l : lines)
            QVERIFY(vorta::Painter::text_width(l, 38, true) <= 640);
        QCOMPARE(draw::wrap("Gönderiliyor...", 34, 640).size(), 1);
    }

    void rows_below_the_box_are_still_taken() {
        FakeServer server;
        QJsonArray many;
        for (int i = 0; i < 14; ++i)
            many.append(QJsonObject{{"owner", 1}, {"cards", cards({"H-4#1", "H-5#1", "H-6#1"})}});
        server.game = game_json(engine_json(cards({"H-7#1", "S-2#1"}),
                                            QJsonObject{{"turnDrawn", true}, {"melds", many}},
                                            obj("{'opened':true}")));
        GameController c(server.link());
        install_popups(c);
        c.isle_popup = true;
        c.isle_card = "H-7#1";
        c.isle_opts = online_rules::_find_all_melds_for("H-7#1", c.doc().engine.melds);
        QCOMPARE(c.isle_opts.size(), size_t(14));
        render(c, SHORT);
        // The box ends 20 px above the bottom edge; row 11 reaches below it.
        const QPointF below_box(540, SHORT.height() - 10);
        QVERIFY(c.record().hits("ISLEOPT_11", below_box));
        QVERIFY(c.record().zone("ISLEOPT_13"));
        server.now += 1000;
        c.press(below_box);
        QCOMPARE(server.moves.size(), size_t(1));
        QCOMPARE(move_text(server.moves[0]),
                 QString("ISLE {'cardId':'H-7#1','meldIdx':11,'position':'son'}"));
        QVERIFY(!c.isle_popup);
    }

    // The open confirmation keeps the sizes it is given and every text of it clear of its
    // buttons, however many groups it shows: "Geri alınamaz." stood on the buttons' top edge.
    void open_confirmation_texts_stand_clear_of_the_buttons_data() {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<int>("groups");
        QTest::newRow("one group") << TALL << 1;
        QTest::newRow("four groups") << TALL << 4;
        QTest::newRow("seven pairs, desktop") << SHORT << 7;
        QTest::newRow("four groups, phone") << PHONE << 4;
    }
    void open_confirmation_texts_stand_clear_of_the_buttons() {
        QFETCH(QSizeF, canvas);
        QFETCH(int, groups);
        FakeServer server;
        server.game = game_json(engine_json(cards({"S-2#1", "S-3#1"}), obj("{'turnDrawn':true}")));
        GameController c(server.link());
        install_popups(c);
        c.confirm_open = true;
        c.open_title = QString::fromUtf8("ELİNİ AÇIYORSUN — emin misin?");
        c.open_sub = QString::fromUtf8("Geri alınamaz.");
        for (int i = 0; i < groups; ++i)
            c.open_groups.push_back(list({"H-2#1", "H-2#2"}));
        Texts t;
        render(c, canvas, &t);
        const double bw = std::min(canvas.width() - 60, 640.0);
        const double bh = std::min(262 + groups * 83.0, canvas.height() - 60);
        const QRectF box(canvas.width() / 2 - bw / 2, canvas.height() / 2 - bh / 2, bw, bh);
        const QRectF yes = c.record().zone("OPEN_YES")->rect, no = c.record().zone("OPEN_NO")->rect;
        QVERIFY(box.contains(yes) && box.contains(no));
        const QStringList own{c.open_title, open_count_line(c.open_groups),
                              open_summary(c.open_groups, false), c.open_sub,
                              open_group_label(c.open_groups.back(), false)};
        for (const QString& text : own) {
            const QRectF r = t.box_of(text);
            QVERIFY2(!r.isNull(), qPrintable(text));
            QVERIFY2(box.contains(r), qPrintable(text));
            // At least a little felt between the text and the buttons below it.
            QVERIFY2(r.bottom() + 10 <= yes.top(), qPrintable(text));
        }
    }

    void pictures_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("open confirmation") << "open";
        QTest::newRow("double open confirmation") << "double";
        QTest::newRow("surrender") << "surrender";
        QTest::newRow("progress") << "progress";
        QTest::newRow("lay-off, three rows") << "isle";
    }
    void pictures() {
        QFETCH(QString, box);
        for (const QSizeF canvas : {TALL, SHORT, PHONE}) {
            FakeServer server;
            server.game = game_json(engine_json(
                cards({"S-5#1", "S-6#1", "S-7#1", "S-8#1", "H-9#1", "D-9#1", "C-9#1", "H-J#1",
                       "H-Q#1", "H-K#1", "S-2#1", "S-3#1", "S-4#1", "C-9#2"}),
                obj("{'turnDrawn':true,'melds':[{'owner':1,'cards':['C-6#1','C-7#1','C-8#1']},"
                    "{'owner':2,'cards':['C-8#2','JOKER#1','C-10#1']},{'owner':3,'cards':['D-9#2','"
                    "S-9#2','H-9#2']}]}"),
                obj("{'opened':true}")));
            GameController c(server.link());
            install_popups(c);
            if (box == "open" || box == "double") {
                c.confirm_open = true;
                c.open_double = box == "double";
                c.open_title = QString::fromUtf8(c.open_double ? "ÇİFTE AÇIYORSUN — emin misin?"
                                                               : "ELİNİ AÇIYORSUN — emin misin?");
                c.open_sub = QString::fromUtf8("Geri alınamaz.");
                c.open_groups =
                    c.open_double
                        ? std::vector<CardList>{list({"H-2#1", "H-2#2"}), list({"C-K#1", "C-K#2"}),
                                                list({"D-A#1", "D-A#2"}), list({"S-7#1", "S-7#2"}),
                                                list({"S-2#1", "S-3#1", "S-4#1"})}
                        : std::vector<CardList>{list({"S-5#1", "S-6#1", "S-7#1", "S-8#1"}),
                                                list({"H-9#1", "D-9#1", "C-9#1"}),
                                                list({"H-J#1", "H-Q#1", "H-K#1"}),
                                                list({"S-2#1", "S-3#1", "S-4#1", "S-5#2"})};
            }
            if (box == "surrender") c.confirm_surrender = true;
            if (box == "progress") c.set_status(QString::fromUtf8("Gönderiliyor..."));
            if (box == "isle") {
                c.isle_popup = true;
                c.isle_card = "C-9#2";
                c.isle_opts = online_rules::_find_all_melds_for("C-9#2", c.doc().engine.melds);
                QCOMPARE(c.isle_opts.size(), size_t(3));
            }
            Texts t;
            save(render(c, canvas, &t),
                 QStringLiteral("%1-%2").arg(QTest::currentDataTag()).arg(canvas.height()));
            QVERIFY2(t.squeezed.isEmpty(), qPrintable(t.squeezed.join("; ")));
            if (box == "progress") QVERIFY(!t.all.contains("UYARI"));
            if (box == "double")
                QVERIFY(t.all.contains(QString::fromUtf8("ÇİFTE: 4 çift + 1 per")));
            if (box == "open")
                QVERIFY(t.all.contains(QString::fromUtf8("14 kagit aciliyor  · ELDEN BITMEK")));
        }
    }
};

QTEST_MAIN(TestGamePopups)
#include "test_game_popups.moc"
