// The screen's decisions over small documents: which buttons are shown and enabled, the
// refusal texts in their order, the free take, the opening check and what a tap on a
// table meld sends.

#include "fixture.h"
#include "rules/online/hand_sort.h"

#include <QTest>

using namespace game_fixture;

namespace {

// A moment of play: the documents and the hand laid out from row 0, "" leaving a gap.
struct Moment {
    GameSnapshot doc;
    online_rules::HandSlots hand_slots{};
    online_rules::HandAnalysis analysis;
    CardId selected;

    Moment(std::initializer_list<const char*> row, const QJsonObject& extra = {},
           const QJsonObject& me = {}) {
        QJsonArray hand;
        int i = 0;
        for (const char* c : row) {
            if (*c) {
                hand.append(QString::fromLatin1(c));
                hand_slots[size_t(i)] = c;
            }
            ++i;
        }
        doc = read_game(game_json(engine_json(hand, extra, me)), 0);
        analysis = online_rules::_analyze_groups(hand_slots, doc.me().went_double);
    }
    TurnFacts facts() const { return {doc, hand_slots, analysis, selected}; }
};

// The controls' names as the rows below write them.
QString name_of(ZoneId id) {
    switch (id) {
    case ZoneId::DKAL:
        return "DKAL";
    case ZoneId::AT:
        return "AT";
    case ZoneId::AL:
        return "AL";
    case ZoneId::ISLE:
        return "ISLE";
    case ZoneId::ELAC:
        return "ELAC";
    case ZoneId::DEVAM:
        return "DEVAM";
    case ZoneId::CIFT:
        return "CIFT";
    case ZoneId::IPTAL:
        return "IPTAL";
    case ZoneId::GOSTGERIAL:
        return "GOSTGERIAL";
    case ZoneId::GOSTAL:
        return "GOSTAL";
    case ZoneId::GOSTBENDE:
        return "GOSTBENDE";
    default:
        return "?";
    }
}

QString enabled_ids(const std::vector<ActionButton>& buttons) {
    QStringList out;
    for (const ActionButton& b : buttons)
        out << name_of(b.id) + (b.enabled ? "+" : "-");
    return out.join(' ');
}

} // namespace

class TestGameRules : public QObject {
    Q_OBJECT
private slots:
    void buttons_shown_and_enabled_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("buttons");
        const QJsonObject none;
        QTest::newRow("my turn, not drawn")
            << none << none << false << "DKAL+ AL+ ISLE- ELAC- CIFT+ IPTAL-";
        QTest::newRow("not my turn") << obj("{'currentTurnSeat':1}") << none << false
                                     << "DKAL- AL- ISLE- ELAC- CIFT- IPTAL-";
        QTest::newRow("deck empty: no draw, no take")
            << obj("{'deckCount':0}") << none << false << "DKAL- AL- ISLE- ELAC- CIFT+ IPTAL-";
        QTest::newRow("discard locked") << obj("{'discardLocked':true}") << none << false
                                        << "DKAL+ AL- ISLE- ELAC- CIFT+ IPTAL-";
        QTest::newRow("thrown by a double, I am not")
            << obj("{'lastDiscardByDouble':true}") << none << false
            << "DKAL+ AL- ISLE- ELAC- CIFT+ IPTAL-";
        QTest::newRow("thrown by a double, I am too")
            << obj("{'lastDiscardByDouble':true}") << obj("{'wentDouble':true}") << false
            << "DKAL+ AL+ ISLE- ELAC- CIFT- IPTAL-";
        QTest::newRow("drawn, nothing selected")
            << obj("{'turnDrawn':true}") << none << false << "AT- AL- ISLE- ELAC+ CIFT+ IPTAL-";
        QTest::newRow("drawn, one selected")
            << obj("{'turnDrawn':true}") << none << true << "AT+ AL- ISLE- ELAC+ CIFT+ IPTAL-";
        QTest::newRow("AK card held: no throw")
            << obj("{'turnDrawn':true,'akCard':'C-9#1'}") << none << true
            << "AT- AL- ISLE- ELAC+ CIFT+ IPTAL+";
        QTest::newRow("opened: DEVAM, lay-off found")
            << obj("{'turnDrawn':true,'melds':[{'owner':1,'cards':['S-4#1','S-5#1','S-6#1']}]}")
            << obj("{'opened':true}") << true << "AT+ AL- ISLE+ DEVAM- CIFT- IPTAL-";
        QTest::newRow("double, laid off once this turn")
            << obj("{'turnDrawn':true,'islemeThisTurn':1,'melds':[{'owner':1,'cards':['S-4#1','S-5#"
                   "1','S-6#1']}]}")
            << obj("{'opened':true,'wentDouble':true}") << true
            << "AT+ AL- ISLE- DEVAM- CIFT- IPTAL-";
        QTest::newRow("indicator taken: GÖST GERİAL")
            << obj("{'gostergeTaken':true,'gostergeSeat':0}") << none << false
            << "DKAL+ AL+ ISLE- ELAC- CIFT+ IPTAL- GOSTGERIAL+";
        QTest::newRow("indicator taken and drawn: no throw before opening")
            << obj("{'turnDrawn':true,'gostergeTaken':true,'gostergeSeat':0}")
            << obj("{'wentDouble':true}") << true << "AT- AL- ISLE- ELAC+ CIFT- IPTAL- GOSTGERIAL+";
        QTest::newRow("indicator taken, opened: none")
            << obj("{'gostergeTaken':true,'gostergeSeat':0}") << obj("{'opened':true}") << false
            << "DKAL+ AL+ ISLE- DEVAM- CIFT- IPTAL-";
    }
    void buttons_shown_and_enabled() {
        QFETCH(QJsonObject, extra);
        QFETCH(QJsonObject, me);
        QFETCH(bool, select);
        QFETCH(QString, buttons);
        Moment m({"S-7#1", "H-2#1", "D-9#1"}, extra, me);
        if (select) m.selected = "S-7#1";
        QCOMPARE(enabled_ids(action_buttons(m.facts())), buttons);
    }

    void devam_needs_a_valid_group_a_card_left_and_the_ak_card() {
        const QJsonObject opened = obj("{'opened':true}");
        const auto devam = [](const Moment& m) { return action_buttons(m.facts())[3]; };
        QVERIFY(devam(Moment({"S-2#1", "S-3#1", "S-4#1", "", "H-9#1"}, obj("{'turnDrawn':true}"),
                             opened))
                    .enabled);
        QVERIFY(
            !devam(Moment({"S-2#1", "S-3#1", "S-4#1"}, obj("{'turnDrawn':true}"), opened)).enabled);
        QVERIFY(!devam(Moment({"S-2#1", "S-3#1", "S-4#1", "", "H-9#1"},
                              obj("{'turnDrawn':true,'akCard':'H-9#1'}"), opened))
                     .enabled);
        // Going double, one per on the table already and one more in the hand: too many.
        QVERIFY(!devam(Moment({"S-2#1", "S-3#1", "S-4#1", "", "H-9#1"}, obj("{'turnDrawn':true}"),
                              obj("{'opened':true,'wentDouble':true,'doublePers':1}")))
                     .enabled);
    }

    void indicator_control_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<QString>("shown");
        // The hand holds S-7#1, the twin of the indicator S-7#2.
        const QJsonObject first_turn = obj("{'playedTurn':false}");
        QTest::newRow("nobody declared, first turn, twin held")
            << QJsonObject{} << first_turn << "GOSTBENDE+";
        QTest::newRow("nobody declared, not my turn")
            << obj("{'currentTurnSeat':2}") << first_turn << "GOSTBENDE-";
        QTest::newRow("nobody declared, after the first turn")
            << QJsonObject{} << QJsonObject{} << "GOSTBENDE-";
        QTest::newRow("nobody declared, drawn")
            << obj("{'turnDrawn':true}") << first_turn << "GOSTBENDE-";
        QTest::newRow("nobody declared, no twin")
            << obj("{'gosterge':'D-9#2'}") << first_turn << "GOSTBENDE-";
        QTest::newRow("declared by me, not double")
            << obj("{'gostergeSeat':0,'turnDrawn':true}") << QJsonObject{} << "GOSTAL-";
        QTest::newRow("declared by me, double, drawn, selected")
            << obj("{'gostergeSeat':0,'turnDrawn':true}") << obj("{'wentDouble':true}")
            << "GOSTAL+";
        QTest::newRow("declared by another") << obj("{'gostergeSeat':2}") << QJsonObject{} << "";
        QTest::newRow("indicator closed") << obj("{'gostergeDone':true}") << QJsonObject{} << "";
        QTest::newRow("taken already")
            << obj("{'gostergeSeat':0,'gostergeTaken':true}") << QJsonObject{} << "";
    }
    void indicator_control() {
        QFETCH(QJsonObject, extra);
        QFETCH(QJsonObject, me);
        QFETCH(QString, shown);
        QJsonObject engine{{"gosterge", "S-7#2"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            engine.insert(it.key(), it.value());
        Moment m({"S-7#1", "H-2#1"}, engine, me);
        m.selected = "S-7#1";
        const auto b = indicator_button(m.facts());
        QCOMPARE(b ? name_of(b->id) + (b->enabled ? "+" : "-") : QString(), shown);
    }

    void refusals_in_their_order_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("text");
        const QJsonObject none;
        QTest::newRow("deck, not my turn")
            << "deck" << obj("{'currentTurnSeat':1,'turnDrawn':true}") << none << false
            << "Sıran değil";
        QTest::newRow("deck, drawn") << "deck" << obj("{'turnDrawn':true,'deckCount':0}") << none
                                     << false << "Bu turda zaten kart çektin";
        QTest::newRow("deck, empty")
            << "deck" << obj("{'deckCount':0}") << none << false << "Deste bitti";
        QTest::newRow("deck, allowed") << "deck" << none << none << false << "";
        QTest::newRow("yer, not my turn")
            << "yer" << obj("{'currentTurnSeat':3}") << none << false << "Sıran değil";
        QTest::newRow("yer, drawn")
            << "yer" << obj("{'turnDrawn':true}") << none << false << "Bu turda zaten kart çektin";
        QTest::newRow("yer, empty before locked")
            << "yer" << obj("{'discard':[],'discardLocked':true}") << none << false
            << "Yerde kart yok";
        QTest::newRow("yer, locked")
            << "yer" << obj("{'discardLocked':true,'lastDiscardByDouble':true}") << none << false
            << "Bu kart işler olarak atıldı — yerden alınamaz";
        QTest::newRow("yer, by a double")
            << "yer" << obj("{'lastDiscardByDouble':true}") << none << false
            << "Çifte gidenin attığını sadece çifte giden alabilir";
        QTest::newRow("isle, not my turn")
            << "isle" << obj("{'currentTurnSeat':1}") << none << false << "Sıran değil";
        QTest::newRow("isle, not drawn")
            << "isle" << none << none << false << "Önce kart çek (ÇEK / YERDEN AL), sonra işle";
        QTest::newRow("isle, not opened")
            << "isle" << obj("{'turnDrawn':true}") << none << false << "Önce açmalısın";
        QTest::newRow("isle, double laid off once")
            << "isle" << obj("{'turnDrawn':true,'islemeThisTurn':1}")
            << obj("{'opened':true,'wentDouble':true}") << false
            << "Çifte gidensin: bu turda 1 kez işledin (tur başına 1). Joker alma serbest.";
        QTest::newRow("isle, nothing selected")
            << "isle" << obj("{'turnDrawn':true}") << obj("{'opened':true}") << false
            << "İşlemek için elindeki 1 taşı seç";
        QTest::newRow("isle, fits nowhere")
            << "isle" << obj("{'turnDrawn':true}") << obj("{'opened':true}") << true
            << "Bu taş masadaki hiçbir pere işlenmiyor";
        QTest::newRow("gostal, not double") << "gostal" << obj("{'currentTurnSeat':1}") << none
                                            << false << "Göstergeyi almak için önce ÇİFTE GİT";
        QTest::newRow("gostal, not my turn")
            << "gostal" << obj("{'currentTurnSeat':1}") << obj("{'wentDouble':true}") << false
            << "Sıran gelince göstergeyi alabilirsin";
        QTest::newRow("gostal, not drawn") << "gostal" << none << obj("{'wentDouble':true}")
                                           << false << "Önce kart çek, sonra göstergeyi al";
        const QJsonObject twin = obj("{'gosterge':'S-7#2'}");
        const QJsonObject first_turn = obj("{'playedTurn':false}");
        QTest::newRow("gostbende, not my turn")
            << "gostbende" << obj("{'gosterge':'S-7#2','currentTurnSeat':1}") << first_turn << false
            << "Sıran değil";
        QTest::newRow("gostbende, no indicator")
            << "gostbende" << none << first_turn << false << "Bu sette gösterge yok";
        QTest::newRow("gostbende, after the first turn")
            << "gostbende" << twin << none << false
            << "Gösterge sadece ilk turunda, kart çekmeden beyan edilir";
        QTest::newRow("gostbende, drawn")
            << "gostbende" << obj("{'gosterge':'S-7#2','turnDrawn':true}") << first_turn << false
            << "Gösterge sadece ilk turunda, kart çekmeden beyan edilir";
        QTest::newRow("gostbende, allowed") << "gostbende" << twin << first_turn << false << "";
        QTest::newRow("gostbende, the twin elsewhere")
            << "gostbende" << obj("{'gosterge':'D-9#2'}") << first_turn << false
            << "Göstergenin eşi elinde değil";
        QTest::newRow("gostal, nothing selected")
            << "gostal" << obj("{'turnDrawn':true}") << obj("{'wentDouble':true}") << false
            << "Gösterge yerine vereceğin 1 kartı seç";
    }
    void refusals_in_their_order() {
        QFETCH(QString, zone);
        QFETCH(QJsonObject, extra);
        QFETCH(QJsonObject, me);
        QFETCH(bool, select);
        QFETCH(QString, text);
        Moment m({"S-7#1", "H-2#1"}, extra, me);
        if (select) m.selected = "S-7#1";
        const TurnFacts f = m.facts();
        const QString got = zone == "deck"        ? deck_tap_refusal(f)
                            : zone == "yer"       ? yer_tap_refusal(f)
                            : zone == "isle"      ? isle_refusal(f)
                            : zone == "gostbende" ? gostbende_refusal(f)
                                                  : gostal_refusal(f);
        QCOMPARE(got, text);
    }

    void isle_keeps_a_card_to_throw() {
        Moment m({"S-7#1"}, obj("{'turnDrawn':true}"), obj("{'opened':true}"));
        m.selected = "S-7#1";
        QCOMPARE(isle_refusal(m.facts()),
                 QStringLiteral("İşlemek için elde en az 2 kart olmalı (atacak kart kalmalı)"));
    }

    void free_take_or_obligation_data() {
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<QString>("action");
        QTest::newRow("first turn of the set") << obj("{'playedTurn':false}") << "YAKAL";
        QTest::newRow("later turns") << obj("{'playedTurn':true}") << "AKAL";
        QTest::newRow("gone double") << obj("{'playedTurn':true,'wentDouble':true}") << "YAKAL";
    }
    void free_take_or_obligation() {
        QFETCH(QJsonObject, me);
        QFETCH(QString, action);
        QCOMPARE(take_discard_move(Moment({"S-7#1"}, {}, me).facts()).action, action);
    }

    void drop_throw_refusals() {
        const QJsonObject table =
            obj("{'turnDrawn':true,'melds':[{'owner':1,'cards':['S-4#1','S-5#1','S-6#1']}]}");
        QCOMPARE(drop_throw_refusal(
                     Moment({"S-7#1", "H-2#1"}, obj("{'currentTurnSeat':1}")).facts(), "S-7#1"),
                 QStringLiteral("Sıran değil"));
        QCOMPARE(drop_throw_refusal(Moment({"S-7#1", "H-2#1"}).facts(), "S-7#1"),
                 QStringLiteral("Önce kart çek, sonra at"));
        QCOMPARE(drop_throw_refusal(Moment({"S-7#1", "H-2#1"}, table).facts(), "S-7#1"),
                 QStringLiteral("İşler kartı atamazsın — önce işlenemeyen bir kart at"));
        QCOMPARE(drop_throw_refusal(Moment({"S-7#1", "H-2#1"}, table).facts(), "H-2#1"), QString());
        // The drop does not look at the AK card.
        QJsonObject ak = table;
        ak.insert("akCard", "H-2#1");
        QCOMPARE(drop_throw_refusal(Moment({"S-7#1", "H-2#1"}, ak).facts(), "H-2#1"), QString());
        // It does look at the indicator taken for a hand card: nothing is thrown before opening.
        QJsonObject held = table;
        held.insert("gostergeTaken", true);
        held.insert("gostergeSeat", 0);
        QCOMPARE(drop_throw_refusal(Moment({"S-7#1", "H-2#1"}, held).facts(), "H-2#1"),
                 QStringLiteral("Göstergeyi aldın — önce çifte aç ya da GÖST GERİAL"));
        QCOMPARE(drop_throw_refusal(
                     Moment({"S-7#1", "H-2#1"}, held, obj("{'opened':true}")).facts(), "H-2#1"),
                 QString());
    }

    void both_copies_lock_the_pile() {
        const QJsonObject table =
            obj("{'turnDrawn':true,'melds':[{'owner':1,'cards':['S-4#1','S-5#1','S-6#1']}]}");
        Moment both({"S-7#1", "S-7#2", "H-2#1"}, table);
        both.selected = "S-7#1";
        QVERIFY(locks_pile(both.facts(), "S-7#1"));
        QVERIFY(lock_hint_shown(both.facts()));
        QCOMPARE(drop_throw_refusal(both.facts(), "S-7#1"), QString());
        Moment one({"S-7#1", "H-2#1"}, table);
        one.selected = "S-7#1";
        QVERIFY(!lock_hint_shown(one.facts()));
    }

    // A tap on a meld carries out what the lay-off search offers for the card there: on
    // [H-5, H-6, joker] the H-4 lays off at the front, the H-7 takes the joker.
    void meld_tap_follows_the_lay_off_search_data() {
        QTest::addColumn<QJsonArray>("melds");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("move");
        const QJsonArray run_with_joker = melds({{1, cards({"H-5#1", "H-6#1", "JOKER#1"})}});
        QTest::newRow("front of a run with a joker")
            << run_with_joker << "H-4#1"
            << "ISLE {'cardId':'H-4#1','meldIdx':0,'position':'bas'}";
        QTest::newRow("the card the joker stands for")
            << run_with_joker << "H-7#1"
            << "JOKERAL {'giveCard':'H-7#1','meldIdx':0}";
        QTest::newRow("nothing fits: joker take for the refusal")
            << run_with_joker << "S-2#1"
            << "JOKERAL {'giveCard':'S-2#1','meldIdx':0}";
        const QJsonArray run = melds({{1, cards({"S-9#1", "S-10#1", "S-J#1"})}});
        QTest::newRow("front of a plain run")
            << run << "S-8#1"
            << "ISLE {'cardId':'S-8#1','meldIdx':0,'position':'bas'}";
        QTest::newRow("end of a plain run")
            << run << "S-Q#1"
            << "ISLE {'cardId':'S-Q#1','meldIdx':0,'position':'son'}";
        QTest::newRow("nothing fits: end for the refusal")
            << run << "H-2#1"
            << "ISLE {'cardId':'H-2#1','meldIdx':0,'position':'son'}";
    }
    void meld_tap_follows_the_lay_off_search() {
        QFETCH(QJsonArray, melds);
        QFETCH(QString, card);
        QFETCH(QString, move);
        Moment m({"H-4#1", "H-7#1", "S-8#1", "S-Q#1", "S-2#1", "H-2#1"},
                 QJsonObject{{"turnDrawn", true}, {"melds", melds}}, obj("{'opened':true}"));
        m.selected = card.toStdString();
        QCOMPARE(move_text(meld_tap_move(m.facts(), 0)), move);
    }

    void opening_check_reasons_data() {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<QString>("reason");
        const QJsonObject none;
        QTest::newRow("no valid group") << QStringList{"S-2#1", "H-9#1"} << none << none
                                        << "geçerli per yok — perleri aralık bırakarak diz";
        QTest::newRow("nothing left to throw") << QStringList{"S-Q#1", "S-K#1", "S-A#1"} << none
                                               << none << "atacak en az 1 kart kalmalı";
        QTest::newRow("AK card outside")
            << QStringList{"S-Q#1", "S-K#1", "S-A#1", "", "H-9#1"} << obj("{'akCard':'H-9#1'}")
            << none << "yerden aldığın kart bir pere girmeli";
        QTest::newRow("below the barrier") << QStringList{"S-2#1", "S-3#1", "S-4#1", "", "H-9#1"}
                                           << none << none << "toplam 9, baraj 51 altında";
        QTest::newRow("barrier in force")
            << QStringList{"S-Q#1", "S-K#1", "S-A#1", "", "H-9#1"} << obj("{'openBarrier':71}")
            << none << "toplam 31, baraj 71 altında";
        QTest::newRow("double, few pairs")
            << QStringList{"S-2#1", "S-2#2", "", "H-9#1", "H-9#2", "", "D-5#1"} << none
            << obj("{'wentDouble':true}") << "çifte açış: en az 4 çift gerekli — sende 2 çift var";
        QTest::newRow("double, level 1")
            << QStringList{"S-2#1", "S-2#2", "", "H-9#1", "H-9#2", "", "D-5#1"}
            << obj("{'doubleLevel':1}") << obj("{'wentDouble':true}")
            << "çifte açış: en az 5 çift gerekli — sende 2 çift var";
        QTest::newRow("ok") << QStringList{"S-Q#1", "S-K#1", "S-A#1", "",     "H-Q#1",
                                           "D-Q#1", "C-Q#1", "",      "H-9#1"}
                            << none << none << "";
    }
    void opening_check_reasons() {
        QFETCH(QStringList, row);
        QFETCH(QJsonObject, extra);
        QFETCH(QJsonObject, me);
        QFETCH(QString, reason);
        std::vector<QByteArray> keep;
        for (const QString& s : row)
            keep.push_back(s.toLatin1());
        Moment m({}, extra, me);
        QJsonArray hand;
        for (size_t i = 0; i < keep.size(); ++i) {
            m.hand_slots[i] = keep[i].toStdString();
            if (!keep[i].isEmpty()) hand.append(QString::fromLatin1(keep[i]));
        }
        m.doc = read_game(game_json(engine_json(hand, extra, me)), 0);
        m.analysis = online_rules::_analyze_groups(m.hand_slots, m.doc.me().went_double);
        const OpenCheck c = open_check(m.facts());
        QCOMPARE(c.reason, reason);
        QCOMPARE(c.ok, reason.isEmpty());
        if (c.ok) QCOMPARE(c.groups.size(), size_t(2));
    }

    void opening_moves() {
        const std::vector<CardList> groups{{"S-Q#1", "S-K#1", "S-A#1"}};
        QCOMPARE(move_text(open_move(false, groups, false)),
                 QStringLiteral("ELAC {'groups':[['S-Q#1','S-K#1','S-A#1']]}"));
        QCOMPARE(move_text(open_move(false, groups, true)),
                 QStringLiteral("ELAC {'groups':[['S-Q#1','S-K#1','S-A#1']],'mode':'cift'}"));
        QCOMPARE(move_text(open_move(true, groups, true)),
                 QStringLiteral("DEVAMAC {'groups':[['S-Q#1','S-K#1','S-A#1']]}"));
    }
};

QTEST_GUILESS_MAIN(TestGameRules)
#include "test_game_rules.moc"
