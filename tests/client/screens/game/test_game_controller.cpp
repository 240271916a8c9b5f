// The controller driven by presses on what it last painted, against a fake server: the
// dispatch order with overlays, the duplicate-press filter, the busy drop, the status
// line on a clock the test moves, dragging, and the flows of the moves.

#include "client/screens/game/game_paint.h"
#include "client/screens/game/popups.h"
#include "fixture.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace game_fixture;

// QTest::addColumn and QFETCH carry values through QVariant, which needs the type declared to the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(vorta::game::ZoneId)

namespace {

// The fixed points the tests press, such as (540, 1000) for empty table space, hold for this size
// and its layout only.
const QSizeF CANVAS(1080, 1920);

// An overlay that counts the presses it is asked about.
struct ProbeOverlay : GameOverlay {
    bool is_shown = false;
    // False makes the overlay decline the press, so the controller goes on to whatever comes after
    // it.
    bool takes = true;
    // Counts the times the controller reached this overlay, whether or not it took the press. An
    // unchanged count shows that something earlier ended the press.
    int asked = 0;
    int* order = nullptr;
    int my_turn_in_order = -1;
    bool shown() const override { return is_shown; }
    bool press(QPointF, const PaintRecord&) override {
        ++asked;
        if (order) my_turn_in_order = (*order)++;
        return takes;
    }
    void paint(QPainter&, QSizeF, const GameController&, PaintRecord&) const override {}
};

// Keep `server` ahead of `c`: the link's functions point into it, so it must be built first and
// destroyed last. For the same reason a Table must not be moved. The controller sits behind a
// pointer so that a test can replace it after changing the game.
struct Table {
    FakeServer server;
    std::unique_ptr<GameController> c;
    Popups popups;

    explicit Table(const QJsonObject& engine) {
        server.game = game_json(engine);
        c = std::make_unique<GameController>(server.link());
        popups = install_popups(*c);
        paint();
    }
    // The image is thrown away; what counts is the record filled on the way. Zones, card places
    // and melds in it are those of the last paint, so a test that changes the state must paint
    // again before looking them up.
    void paint() {
        QImage img(CANVAS.toSize(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        paint_game(p, CANVAS, *c, c->record());
    }
    // A zone that was not painted gives a point off the canvas, so the tap hits nothing and the
    // test fails on its own check instead of on a null pointer.
    QPointF centre_of(ZoneId id) const {
        const TapZone* z = c->record().zone(id);
        return z ? z->rect.center() : QPointF(-100, -100);
    }
    // A press some time after the last one, then a paint, as the screen does.
    void tap(QPointF at) {
        // A second between taps keeps them clear of the duplicate filter, which drops a press that
        // is both soon after and near the last one.
        server.now += 1000;
        c->press(at);
        c->release(at);
        paint();
    }
    void tap(ZoneId zone) { tap(centre_of(zone)); }
    QPointF card_at(const CardId& card) const {
        for (const HandHit& h : c->record().hand_hits)
            if (h.card == card) return h.rect.center();
        return {-100, -100};
    }
    // The card's place is read before the press, while the record still matches the hand. Two
    // motions follow, to the midpoint and to the target, so that the controller sees a real
    // movement past its threshold before the release.
    void drag(const CardId& card, QPointF to) {
        server.now += 1000;
        const QPointF from = card_at(card);
        c->press(from);
        c->motion((from + to) / 2);
        c->motion(to);
        c->release(to);
        paint();
    }
    // Moves in the order they were sent, answered or not; an empty list means the controller
    // stopped the action before it reached the server.
    QStringList sent() const {
        QStringList out;
        for (const MoveRequest& m : server.moves)
            out << move_text(m);
        return out;
    }
};

// S-7 fits twice here, at the end of the run 4-5-6 and at the start of 8-9-10. H-2 and D-9 fit
// neither run, so they can be thrown freely.
QJsonObject drawn_opened_table() {
    return engine_json(
        cards({"S-7#1", "H-2#1", "D-9#1"}),
        obj("{'turnDrawn':true,'melds':[{'owner':1,'cards':['S-4#1','S-5#1','S-6#1']},"
            "{'owner':2,'cards':['S-8#1','S-9#1','S-10#1']}]}"),
        obj("{'opened':true}"));
}

} // namespace

class TestGameController : public QObject {
    Q_OBJECT
private slots:
    void overlays_take_presses_first_in_their_order() {
        Table t(engine_json(cards({"S-7#1"})));
        int order = 0;
        auto first = std::make_unique<ProbeOverlay>();
        auto chat = std::make_unique<ProbeOverlay>();
        ProbeOverlay* f = first.get();
        ProbeOverlay* ch = chat.get();
        f->order = ch->order = &order;
        // The chat is added before the set-end probe although it is asked after it, so the order
        // tested comes from the ranks and not from the order of adding.
        t.c->add_overlay(press_rank::CHAT, paint_layer::CHAT, std::move(chat));
        t.c->add_overlay(press_rank::SET_END, paint_layer::SET_END, std::move(first));
        // A panel that lets presses outside it through: the deck still takes the press.
        ch->is_shown = true;
        ch->takes = false;
        t.tap(ZoneId::DECK_TAP);
        QCOMPARE(ch->asked, 1);
        QCOMPARE(t.sent(), QStringList{"DKAL {}"});
        // A shown set-end result is asked before the chat and ends the press.
        f->is_shown = true;
        t.tap(ZoneId::SORT_DUZ);
        QCOMPARE(f->asked, 1);
        QCOMPARE(ch->asked, 1);
        QCOMPARE(t.sent().size(), 1);
        // The plain overlays stand in the same list: the lay-off choice before the
        // set-end result, the surrender confirmation after it.
        f->is_shown = false;
        t.popups.surrender->open();
        // The chat probe is still shown but its count stays at 1: the confirmation ends the press
        // before it, and stays open because neither of its buttons was hit.
        t.tap(ZoneId::DECK_TAP);
        QCOMPARE(ch->asked, 1);
        QVERIFY(t.popups.surrender->is_open());
        // An empty option list is enough here, since only its place in the order matters. The
        // set-end probe is shown again and its count does not rise, so the lay-off choice comes
        // before it.
        t.popups.lay_off->ask("S-7#1", {});
        f->is_shown = true;
        t.tap(ZoneId::DECK_TAP);
        QCOMPARE(f->asked, 1);
    }

    void surrender_confirmation() {
        Table t(engine_json(cards({"S-7#1"})));
        t.tap(ZoneId::SURRENDER);
        QVERIFY(t.popups.surrender->is_open());
        t.tap(ZoneId::SUR_NO);
        QVERIFY(!t.popups.surrender->is_open());
        QCOMPARE(t.server.surrenders, 0);
        t.tap(ZoneId::SURRENDER);
        t.tap(ZoneId::SUR_YES);
        QCOMPARE(t.c->status(), QStringLiteral("Çekiliyor..."));
        QCOMPARE(t.server.surrenders, 1);
        QCOMPARE(t.server.leaves, 0);
        // The player leaves once the reply has come, even when it is a refusal. The error goes to
        // the log, since the screen that could show it is being left.
        t.server.refuse("kapalı");
        QCOMPARE(t.server.leaves, 1);
        QCOMPARE(t.server.log, QStringList{"[surrender] kapalı"});
    }

    void surrender_without_a_game_id_leaves_at_once() {
        Table t(engine_json(cards({"S-7#1"})));
        t.server.has_game = false;
        // There is nothing to surrender on the server without an id, so no request is made and no
        // reply is waited for.
        t.c->do_surrender();
        QCOMPARE(t.server.surrenders, 0);
        QCOMPARE(t.server.leaves, 1);
    }

    void two_quick_presses_send_one_draw() {
        Table t(engine_json(cards({"S-7#1"})));
        const QPointF deck = t.centre_of(ZoneId::DKAL);
        t.c->press(deck);
        t.server.now += 100;
        // 100 ms later and about 7 px away. The count of moves alone cannot tell this case from
        // the busy one, which is why the next press is placed 60 px off.
        t.c->press(deck + QPointF(5, 5)); // filtered: soon and near
        QCOMPARE(t.server.moves.size(), size_t(1));
        t.server.now += 100;
        t.c->press(deck + QPointF(60, 0)); // not a duplicate, but the first awaits its reply
        QCOMPARE(t.server.moves.size(), size_t(1));
        QVERIFY(t.c->move_busy());
        QCOMPARE(t.c->status(), QStringLiteral("Gönderiliyor..."));
        // The reply ends the busy state and clears the progress text, and the game it carries
        // replaces the document, so the hand grows from one card to two.
        t.server.answer_game(
            game_json(engine_json(cards({"S-7#1", "C-3#1"}), obj("{'turnDrawn':true}"))));
        QVERIFY(!t.c->move_busy());
        QCOMPARE(t.c->status(), QString());
        QCOMPARE(t.c->doc().my_hand.size(), size_t(2));
        // The drawn card takes the first free slot of the bottom row.
        QCOMPARE(t.c->hand_slots()[31], CardId("C-3#1"));
    }

    void refusals_change_only_the_status() {
        Table t(engine_json(cards({"S-7#1"}), obj("{'currentTurnSeat':1}")));
        t.tap(ZoneId::DECK_TAP);
        QCOMPARE(t.c->status(), QStringLiteral("Sıran değil"));
        t.tap(ZoneId::YER_TAP);
        QCOMPARE(t.c->status(), QStringLiteral("Sıran değil"));
        t.tap(ZoneId::ISLE);
        QCOMPARE(t.c->status(), QStringLiteral("Sıran değil"));
        t.tap(ZoneId::GOSTBENDE);
        QCOMPARE(t.c->status(), QStringLiteral("Sıran değil"));
        QVERIFY(t.sent().isEmpty());
        // On turn, after the first turn of the set: the indicator is declared no more.
        Table late(engine_json(cards({"S-7#1"}), obj("{'gosterge':'S-7#2'}")));
        // The hand does hold a match for the indicator, S-7#1 for S-7#2. The refusal comes from
        // `playedTurn`, which engine_json sets to true unless told otherwise.
        late.tap(ZoneId::GOSTBENDE);
        QCOMPARE(late.c->status(),
                 QStringLiteral("Gösterge sadece ilk turunda, kart çekmeden beyan edilir"));
        QVERIFY(late.sent().isEmpty());
        // Back from being away while a bot ends the own turn: the turn is the bot's, as the
        // server holds it.
        Table back(engine_json(cards({"S-7#1"})));
        QJsonArray players = back.server.game.value("players").toArray();
        QJsonObject me = players[0].toObject();
        // The flag belongs to the player entry of the game, not to the one in the engine state.
        // The engine still names seat 0 as on turn, and the press is refused all the same.
        me.insert("standIn", true);
        players[0] = me;
        back.server.game.insert("players", players);
        back.c = std::make_unique<GameController>(back.server.link());
        // The popups have to be installed anew, since the earlier ones were installed in the
        // controller just replaced. The paint after it fills the new controller's record.
        back.popups = install_popups(*back.c);
        back.paint();
        back.tap(ZoneId::DECK_TAP);
        QCOMPARE(back.c->status(), QStringLiteral("Sıran değil"));
        QVERIFY(back.sent().isEmpty());
    }

    void warnings_expire_progress_stays() {
        Table t(engine_json(cards({"S-7#1"}), obj("{'currentTurnSeat':1}")));
        t.tap(ZoneId::DECK_TAP);
        // tap() moves the clock before it presses, so this is the exact moment of the warning. It
        // holds at 3999 ms and is gone at 4000.
        const qint64 shown = t.server.now; // set by the press
        t.server.now = shown + 3999;
        t.c->update(0.016, false);
        QCOMPARE(t.c->status(), QStringLiteral("Sıran değil"));
        t.server.now = shown + 4000;
        t.c->update(0.016, false);
        QCOMPARE(t.c->status(), QString());
        // A warning also goes at the next press, wherever it lands.
        t.tap(ZoneId::DECK_TAP);
        t.tap(QPointF(540, 1000));
        QCOMPARE(t.c->status(), QString());
        // "Gönderiliyor..." stays until the reply.
        Table mine(engine_json(cards({"S-7#1"})));
        mine.tap(ZoneId::DKAL);
        // A minute is far beyond the life of a warning. Neither the time nor a press on empty
        // space may remove the text while a reply is awaited.
        mine.server.now += 60000;
        mine.c->update(0.016, false);
        mine.tap(QPointF(540, 1000));
        QCOMPARE(mine.c->status(), QStringLiteral("Gönderiliyor..."));
    }

    // A warning's time runs from the press that gave it, not from a paint: one given while
    // nothing paints still goes, and the same warning given again counts from then.
    void a_warning_counts_from_when_it_is_given() {
        Table t(engine_json(cards({"S-7#1"}), obj("{'currentTurnSeat':1}")));
        const QPointF deck = t.centre_of(ZoneId::DECK_TAP);
        t.server.now += 1000;
        t.c->press(deck); // no paint after it
        QCOMPARE(t.c->status(), QStringLiteral("Sıran değil"));
        t.server.now += GameController::WARNING_MS;
        t.c->update(0.016, false);
        QCOMPARE(t.c->status(), QString());

        t.tap(ZoneId::DECK_TAP);
        const qint64 first = t.server.now;
        t.server.now = first + 3000;
        // The same text is given again 3000 ms after the first. With a life of 4000 ms the first
        // would end at 4000; the repeated one must last until 7000, so it stands at 6999 and goes
        // one millisecond later.
        t.c->press(deck);
        t.paint();
        QCOMPARE(t.c->status(), QStringLiteral("Sıran değil"));
        t.server.now = first + 3000 + GameController::WARNING_MS - 1;
        t.c->update(0.016, false);
        QCOMPARE(t.c->status(), QStringLiteral("Sıran değil"));
        t.server.now += 1;
        t.c->update(0.016, false);
        QCOMPARE(t.c->status(), QString());
    }

    void a_refused_move_keeps_the_state_and_the_selection() {
        Table t(drawn_opened_table());
        t.tap(t.card_at("H-2#1"));
        QCOMPARE(t.c->selected(), CardId("H-2#1"));
        t.tap(ZoneId::AT);
        QCOMPARE(t.sent(), QStringList{"KAGITAT {'cardId':'H-2#1'}"});
        // After a refusal nothing is rolled back, because the card was never taken out of the hand
        // before the reply. The kept selection lets the player try again at once.
        t.server.refuse("Sıran değil");
        QCOMPARE(t.c->status(), QStringLiteral("Hata: Sıran değil"));
        QCOMPARE(t.c->selected(), CardId("H-2#1"));
        QCOMPARE(t.c->doc().my_hand.size(), size_t(3));
    }

    void the_throw_button_refuses_a_card_that_lays_off() {
        Table t(drawn_opened_table());
        // This hand has only one S-7, which fits a run on the table, so the controller refuses by
        // itself. With the second copy in hand as well the throw is allowed.
        t.tap(t.card_at("S-7#1"));
        t.tap(ZoneId::AT);
        QCOMPARE(t.c->status(),
                 QStringLiteral("İşler kartı atamazsın — önce işlenemeyen bir kart at"));
        QVERIFY(t.sent().isEmpty());
    }

    void lock_notice_after_a_successful_throw_only() {
        const QJsonObject e = engine_json(
            cards({"S-7#1", "S-7#2", "H-2#1"}),
            obj("{'turnDrawn':true,'melds':[{'owner':1,'cards':['S-4#1','S-5#1','S-6#1']}]}"),
            obj("{'opened':true}"));
        // Both copies of S-7 are in this hand, so throwing one of them passes the lay-off check.
        // The notice appears only after the server has accepted the throw.
        Table ok(e);
        ok.tap(ok.card_at("S-7#1"));
        ok.tap(ZoneId::AT);
        ok.server.answer_game(game_json(engine_json(cards({"S-7#2", "H-2#1"}))));
        QCOMPARE(
            ok.c->status(),
            QStringLiteral("KILIT - Isler kart ama 2'si de sende — atıldı, kimse yerden alamaz"));
        Table refused(e);
        // Dragging onto the discard zone sends the same move as the throw button, here with the
        // notice waiting for the reply. The refusal must show the error and drop the notice.
        refused.drag("S-7#1", refused.c->record().yer_rect.center());
        QCOMPARE(refused.sent(), QStringList{"KAGITAT {'cardId':'S-7#1'}"});
        refused.server.refuse("Bu kart elinde değil: 7♠");
        QCOMPARE(refused.c->status(), QStringLiteral("Hata: Bu kart elinde değil: 7♠"));
        // The notice is not kept for a later success.
        refused.tap(refused.card_at("H-2#1"));
        refused.tap(ZoneId::AT);
        refused.server.answer_game(game_json(engine_json(cards({"S-7#1", "S-7#2"}))));
        QCOMPARE(refused.c->status(), QString());
    }

    void dragging_in_the_hand() {
        Table t(drawn_opened_table());
        // A reference to the controller's own slots, so the checks below read the current
        // arrangement after each drag without fetching it again.
        const auto& s = t.c->hand_slots();
        // The bottom row begins at slot 30, and a fresh hand is laid out from there in the order
        // of the document.
        QCOMPARE(s[30], CardId("S-7#1"));
        QCOMPARE(s[31], CardId("H-2#1"));
        // A drop on an occupied slot swaps, on an empty one moves.
        t.drag("S-7#1", t.c->record().hand.slot_rect(31).center());
        QCOMPARE(s[30], CardId("H-2#1"));
        QCOMPARE(s[31], CardId("S-7#1"));
        t.drag("S-7#1", t.c->record().hand.slot_rect(0).center());
        QCOMPARE(s[0], CardId("S-7#1"));
        QCOMPARE(s[31], CardId());
        // Less than 24 px selects and moves nothing, even ending on the discard zone.
        const QPointF at = t.card_at("D-9#1");
        t.server.now += 1000;
        t.c->press(at);
        // 20 px stays under the 24 px that make a drag, so this counts as a tap: the card is
        // selected and remains in slot 32.
        t.c->motion(at + QPointF(20, 0));
        t.c->update(0.016, false); // the button is no longer held: the drag ends
        QCOMPARE(t.c->selected(), CardId("D-9#1"));
        QVERIFY(!t.c->dragging());
        QCOMPARE(s[32], CardId("D-9#1"));
        // A press on empty table space clears the selection.
        t.paint();
        t.tap(QPointF(540, 640));
        QCOMPARE(t.c->selected(), CardId());
        // A drop outside the grid and the discard zone leaves the hand as it was.
        const online_rules::HandSlots before = s;
        // `before` is a copy while `s` follows the controller, so comparing them shows whether the
        // drop moved anything.
        t.drag("H-2#1", QPointF(540, 200));
        QVERIFY(before == s);
        QVERIFY(t.sent().isEmpty());
    }

    void drop_on_the_discard_zone_throws_or_refuses() {
        // `turnDrawn` is false in this state, so the drop is refused before anything is sent.
        Table early(engine_json(cards({"S-7#1", "H-2#1"})));
        early.drag("H-2#1", early.c->record().yer_rect.center());
        QCOMPARE(early.c->status(), QStringLiteral("Önce kart çek, sonra at"));
        Table t(drawn_opened_table());
        t.drag("H-2#1", t.c->record().yer_rect.center());
        // The dragged card goes into the move directly; it need not be selected first.
        QCOMPARE(t.sent(), QStringList{"KAGITAT {'cardId':'H-2#1'}"});
    }

    void sorting_at_any_time() {
        // Seat 2 is on turn, which does not matter: sorting only rearranges the player's own slots
        // and sends nothing.
        Table t(
            engine_json(cards({"S-6#1", "H-2#1", "S-4#1", "S-5#1"}), obj("{'currentTurnSeat':2}")));
        t.tap(ZoneId::SORT_DUZ);
        const auto& s = t.c->hand_slots();
        QCOMPARE((CardList{s[0], s[1], s[2], s[3], s[4]}),
                 (CardList{"S-4#1", "S-5#1", "S-6#1", "", ""}));
        // 4 + 5 + 6 = 15. The H-2 belongs to no group and adds nothing.
        QCOMPARE(t.c->analysis().total, 15);
        QVERIFY(t.sent().isEmpty());
    }

    void a_tap_on_a_meld_with_a_card_selected() {
        Table t(engine_json(
            cards({"H-4#1", "H-7#1", "C-2#1"}),
            obj("{'turnDrawn':true,'melds':[{'owner':1,'cards':['H-5#1','H-6#1','JOKER#1']}]}"),
            obj("{'opened':true}")));
        const QPointF meld = t.c->record().meld_frames.at(0).rect.center();
        t.tap(meld); // nothing selected: the press only clears
        QVERIFY(t.sent().isEmpty());
        t.tap(t.card_at("H-4#1"));
        t.tap(meld);
        // H-4 goes before H-5, so the position is 'bas', the front of the run. The meld that was
        // tapped gives the index, counted from 0.
        QCOMPARE(t.sent(), QStringList{"ISLE {'cardId':'H-4#1','meldIdx':0,'position':'bas'}"});
    }

    void isle_with_one_option_or_a_choice() {
        const QJsonObject two_runs{{"turnDrawn", true},
                                   {"melds", drawn_opened_table().value("melds")}};
        // S-J continues 8-9-10 at its end and fits nowhere else. With that single option the move
        // goes out at once, without asking.
        Table t(engine_json(cards({"H-2#1", "S-J#1", "S-7#1"}), two_runs, obj("{'opened':true}")));
        t.tap(t.card_at("S-J#1"));
        QVERIFY(t.c->record().zone(ZoneId::ISLE)->enabled);
        t.tap(ZoneId::ISLE);
        QCOMPARE(t.sent(), QStringList{"ISLE {'cardId':'S-J#1','meldIdx':1,'position':'son'}"});
        // The answer frees the move sender; while a move awaits its reply the next would be
        // dropped. The error text itself is of no interest here.
        t.server.refuse("x");
        // S-7 ends the first run and starts the second: the choice opens, a row sends its option.
        t.tap(t.card_at("S-7#1"));
        t.tap(ZoneId::ISLE);
        QVERIFY(t.popups.lay_off->is_open());
        QCOMPARE(t.popups.lay_off->options().size(), size_t(2));
        // Row 1 is the second option, the front of the run 8-9-10. Row 0 is left for the end of
        // 4-5-6.
        t.tap(t.c->record().zone(ZoneId::ISLEOPT, 1)->rect.center());
        QVERIFY(!t.popups.lay_off->is_open());
        QCOMPARE(t.sent().last(),
                 QStringLiteral("ISLE {'cardId':'S-7#1','meldIdx':1,'position':'bas'}"));
        t.server.refuse("x");
        t.tap(t.card_at("S-7#1"));
        t.tap(ZoneId::ISLE);
        t.tap(ZoneId::ISLE_CANCEL);
        QVERIFY(!t.popups.lay_off->is_open());
        QVERIFY(t.popups.lay_off->options().empty());
        // Cancelling sends nothing: the two moves are those of S-J and of the chosen row.
        QCOMPARE(t.sent().size(), 2);
    }

    void opening_flow() {
        // Only the run 2 + 3 + 4 counts, giving 9 against the 51 needed. H-9 stands alone and does
        // not help.
        const QJsonObject short_hand =
            engine_json(cards({"S-2#1", "S-3#1", "S-4#1", "H-9#1"}), obj("{'turnDrawn':true}"));
        Table no(short_hand);
        no.tap(ZoneId::SORT_DUZ);
        no.tap(ZoneId::ELAC);
        QVERIFY(!no.popups.open->is_open());
        QCOMPARE(no.c->status(), QStringLiteral("Açamazsın: toplam 9, baraj 51 altında"));

        // The spades Q-K-A and the other three queens form two groups that together pass the 51;
        // H-2 is left over and does not prevent the opening.
        Table t(engine_json(cards({"S-Q#1", "S-K#1", "S-A#1", "H-Q#1", "D-Q#1", "C-Q#1", "H-2#1"}),
                            obj("{'turnDrawn':true}")));
        t.tap(ZoneId::SORT_DUZ);
        t.tap(ZoneId::ELAC);
        QVERIFY(t.popups.open->is_open());
        QCOMPARE(t.popups.open->request().title, QStringLiteral("ELİNİ AÇIYORSUN — emin misin?"));
        QCOMPARE(t.popups.open->request().sub, QStringLiteral("Geri alınamaz."));
        t.tap(ZoneId::DKAL); // the confirmation takes every press
        QVERIFY(t.sent().isEmpty());
        t.tap(ZoneId::OPEN_YES);
        QCOMPARE(t.sent().size(), 1);
        // Only the start is compared, so the test does not depend on the order in which the groups
        // are listed.
        QVERIFY(t.sent()[0].startsWith("ELAC {'groups':[["));
        QVERIFY(!t.c->move_busy()); // the opening is sent beside the move sender
        t.server.refuse("geçersiz per: Q♠");
        QCOMPARE(t.c->status(), QStringLiteral("Açamazsın: geçersiz per: Q♠"));
        t.tap(ZoneId::ELAC);
        // Declining also empties the stored request, so no groups of an earlier attempt are left
        // behind.
        t.tap(ZoneId::OPEN_NO);
        QVERIFY(!t.popups.open->is_open());
        QVERIFY(t.popups.open->request().groups.empty());
        QCOMPARE(t.sent().size(), 1);
    }

    void what_each_enabled_control_sends_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<ZoneId>("zone");
        QTest::addColumn<QString>("move");
        const QJsonObject none;
        // An empty `extra` and `me` leave engine_json's defaults: seat 0 is on turn, has not drawn
        // and has already played a turn in this set.
        QTest::newRow("ÇEK") << none << none << ZoneId::DKAL << "DKAL {}";
        QTest::newRow("a tap on the deck") << none << none << ZoneId::DECK_TAP << "DKAL {}";
        // `playedTurn` decides what taking from the pile sends: YAKAL in the first turn, AKAL
        // later, as in the next row.
        QTest::newRow("YERDEN AL, first turn")
            << none << obj("{'playedTurn':false}") << ZoneId::AL << "YAKAL {}";
        QTest::newRow("a tap on the pile, later") << none << none << ZoneId::YER_TAP << "AKAL {}";
        QTest::newRow("ÇİFTE GİT") << none << none << ZoneId::CIFT << "CIFTGIT {}";
        QTest::newRow("GÖST BENDE") << obj("{'gosterge':'S-7#2'}") << obj("{'playedTurn':false}")
                                    << ZoneId::GOSTBENDE << "GOSTBENDE {}";
        QTest::newRow("GÖSTERGEYİ AL")
            << obj("{'turnDrawn':true,'gostergeSeat':0}") << obj("{'wentDouble':true}")
            << ZoneId::GOSTAL << "GOSTAL {'cardId':'S-7#1'}";
        QTest::newRow("GÖST GERİAL") << obj("{'gostergeSeat':0,'gostergeTaken':true}") << none
                                     << ZoneId::GOSTGERIAL << "GOSTGERIAL {}";
    }
    void what_each_enabled_control_sends() {
        // QFETCH finds the columns by name, so these variables must be called exactly as the
        // columns added above.
        QFETCH(QJsonObject, extra);
        QFETCH(QJsonObject, me);
        QFETCH(ZoneId, zone);
        QFETCH(QString, move);
        Table t(engine_json(cards({"S-7#1", "H-2#1"}), extra, me));
        // S-7#1 is selected in every row, though only GOSTAL names a card. The others show that a
        // selection does not leak into their payload. A zone missing from the paint is tapped off
        // the canvas, and its row fails on the empty list.
        t.tap(t.card_at("S-7#1"));
        t.tap(zone);
        QCOMPARE(t.sent(), QStringList{move});
    }

    void cancel_gives_the_ak_card_back() {
        Table t(engine_json(cards({"S-7#1", "C-9#1"}), obj("{'turnDrawn':true,'akCard':'C-9#1'}")));
        t.tap(t.card_at("S-7#1"));
        t.tap(ZoneId::IPTAL);
        // The selection is gone before the server has answered, and the move carries no card
        // although S-7 had been selected.
        QCOMPARE(t.c->selected(), CardId());
        QCOMPARE(t.sent(), QStringList{"GERIAL {}"});
    }

    void refresh_applies_or_explains() {
        Table t(engine_json(cards({"S-7#1"})));
        t.tap(ZoneId::REFRESH);
        QCOMPARE(t.c->status(), QStringLiteral("Yenileniyor..."));
        t.server.answer_game(game_json(engine_json(cards({"S-7#1", "H-3#1"}))));
        QCOMPARE(t.c->status(), QString());
        QCOMPARE(t.c->doc().my_hand.size(), size_t(2));
        t.tap(ZoneId::REFRESH);
        // A failed refresh has its own prefix, "Yenile:", where a refused move has "Hata:".
        t.server.refuse("bağlantı yok");
        QCOMPARE(t.c->status(), QStringLiteral("Yenile: bağlantı yok"));
    }

    void a_new_set_deals_a_new_hand_into_the_bottom_rows() {
        Table t(engine_json(cards({"S-7#1", "H-2#1"})));
        t.tap(ZoneId::SORT_DUZ);
        QJsonArray hand;
        // Nine clubs here and five diamonds below make 14 cards, none of which was in the old
        // hand.
        for (int i = 2; i <= 10; ++i)
            hand.append(QStringLiteral("C-%1#2").arg(i));
        for (const char* r : {"J", "Q", "K", "A", "2"})
            hand.append(QStringLiteral("D-%1#2").arg(r));
        // The game changes without a request, as when the server pushes it, so the controller has
        // to be told through state_changed(). `currentSet` is still 1, so the new layout does not
        // rest on that number.
        t.server.game = game_json(engine_json(hand));
        t.c->state_changed();
        const auto& s = t.c->hand_slots();
        // The first ten cards fill slots 30 to 39, C-2 to C-10 and then D-J. The remaining four go
        // to the row above from slot 20 on, beginning with D-Q, and the top stays free.
        QCOMPARE(s[30], CardId("C-2#2"));
        QCOMPARE(s[39], CardId("D-J#2"));
        QCOMPARE(s[20], CardId("D-Q#2"));
        QCOMPARE(s[0], CardId());
    }
};

QTEST_MAIN(TestGameController)
#include "test_game_controller.moc"
