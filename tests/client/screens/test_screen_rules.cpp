// The screens' decisions as plain functions, by tables of cases: the lobby's
// signatures and row buttons, presence lines, the waiting room's seats and start rule,
// the manager's row texts, and the create panel's fallback test.

#include "admin/manager_rules.h"
#include "lobby/lobby_rules.h"
#include "table/waiting_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace vorta;
using services::TableDoc;

namespace {

// Decodes the source bytes as UTF-8, so that Turkish letters, dashes and middle dots compare as
// the same characters the screens build.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Single quotes stand for double quotes, to keep the fixtures readable.
QJsonObject json(const char* text) {
    // Every single quote is swapped, so a fixture can't hold an apostrophe in its text. Text that
    // doesn't parse gives an empty object without an error: a typo in a fixture then behaves like
    // "{}", not like a failed test.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

TableDoc table(const char* text) {
    return TableDoc{json(text)};
}

// The waiting table that the signature tests compare against: one of four seats taken, by "me".
// Its part of a list signature is "t1:waiting:1:true,".
const char* const BASE =
    "{'_id':'t1','name':'Masa 1','status':'waiting','capacity':4,"
    "'rules':{'setCount':9,'minBaraj':71},'seats':[{'seatIndex':0,'user':{'_id':'me'}}]}";

} // namespace

// Qt Test runs each private slot as a test. Where a slot has a twin ending in _data, the twin
// fills a table and the slot runs once per row, reading its columns with QFETCH by name and type.
// Nothing here needs a server or a window.
class TestScreenRules : public QObject {
    Q_OBJECT
private slots:
    // Each row is compared with the signature of BASE under an empty game id; "same" tells whether
    // the two must be equal. True marks a change that must not alter the signature, false one that
    // must.
    void list_signature_follows_what_the_rows_show_data() {
        QTest::addColumn<QString>("gid");
        QTest::addColumn<QJsonObject>("doc");
        QTest::addColumn<bool>("same");
        QTest::newRow("renamed")
            << ""
            << json("{'_id':'t1','name':'Yeni ad','status':'waiting','capacity':4,"
                    "'seats':[{'seatIndex':0,'user':{'_id':'me'}}]}")
            << true;
        // Neither the missing name nor the other set count shows in the signature, and a user
        // given as a bare id counts as seated just like one given as an object.
        QTest::newRow("other rules")
            << ""
            << json("{'_id':'t1','status':'waiting','rules':{'setCount':13},"
                    "'seats':[{'seatIndex':0,'user':'me'}]}")
            << true;
        QTest::newRow("status")
            << "" << json("{'_id':'t1','status':'playing','seats':[{'seatIndex':0,'user':'me'}]}")
            << false;
        // "me" keeps the seat, so the seat count alone, 2 instead of 1, makes the difference.
        QTest::newRow("one more seat")
            << "" << json("{'_id':'t1','status':'waiting','seats':[{'user':'me'},{'isAI':true}]}")
            << false;
        // The seat count stays 1 here; what changes is the last part, from true to false, because
        // the seat belongs to somebody else.
        QTest::newRow("no longer seated")
            << "" << json("{'_id':'t1','status':'waiting','seats':[{'user':'x'}]}") << false;
        // The document is BASE itself. The game id alone makes the signature differ, by starting
        // it with "g1|" instead of "|".
        QTest::newRow("a game runs") << "g1" << json(BASE) << false;
    }
    void list_signature_follows_what_the_rows_show() {
        QFETCH(QString, gid);
        QFETCH(QJsonObject, doc);
        QFETCH(bool, same);
        // With no game id and no settings record this is "|t1:waiting:1:true,".
        const QString base = lobby::list_signature({}, std::nullopt, QJsonArray{json(BASE)}, "me");
        QCOMPARE(lobby::list_signature(gid, std::nullopt, QJsonArray{doc}, "me") == base, same);
    }

    // The settings part is there when a record is passed, even an empty one, and is left out for
    // std::nullopt. With no tables, nothing follows the last bar.
    void an_administrators_signature_carries_the_limit() {
        const QJsonArray none;
        const auto sig = [&](const char* settings) {
            return lobby::list_signature({}, services::SettingsRecord{json(settings)}, none, "me");
        };
        // Missing numbers go into the signature as 0, although limit_line shows 20 for the same
        // empty record.
        QCOMPARE(sig("{}"), QStringLiteral("|s0/0|"));
        QCOMPARE(sig("{'maxOpenTables':5,'openCount':2}"), QStringLiteral("|s5/2|"));
        // Pins the whole format: the game id and a bar, then id, status, number of seats taken and
        // whether the reader is seated, with a comma closing the table.
        QCOMPARE(lobby::list_signature("g", std::nullopt, QJsonArray{json(BASE)}, "me"),
                 QStringLiteral("g|t1:waiting:1:true,"));
    }

    void presence_signature_sees_every_field() {
        const auto sig = [](const char* update) {
            return lobby::presence_signature(lobby::presence_list(json(update)));
        };
        // The count comes first, then name, place and table name, with a comma after the record.
        // Missing fields stay as empty places between the colons, as the next case shows.
        QCOMPARE(sig("{'users':[{'username':'a','at':'table','tableName':'M'}],'total':7}"),
                 QStringLiteral("7|a:table:M,"));
        // A server that sends everybody sends no count: the records are everybody.
        QCOMPARE(sig("{'users':[{'username':'a'}]}"), QStringLiteral("1|a::,"));
        QCOMPARE(sig("{'users':[]}"), QStringLiteral("0|"));
        QCOMPARE(sig("{}"), QStringLiteral("0|"));
    }

    // A list held, a "presence:change", and the names in order with the count after it.
    void presence_changes_data() {
        // In "after", a plus marks a record that is near and a colon introduces its place, so
        // "12|Can+,ali,Deniz" is a count of 12 and three names, the first of them near.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("after");
        // Can leads because near records come first. Without that flag the order would be ali,
        // Can, Deniz.
        const char* held = "{'users':[{'username':'Can','near':true},{'username':'ali'},{'username'"
                           ":'Deniz'}],'total':9}";
        QTest::newRow("the count alone") << held << "{'total':12}"
                                         << "12|Can+,ali,Deniz";
        // Berk lands between ali and Deniz. A comparison by character code would put the capital B
        // before the small a and list Berk ahead of ali.
        QTest::newRow("one comes, in name order without case")
            << held << "{'users':[{'username':'Berk'}],'total':10}"
            << "10|Can+,ali,Berk,Deniz";
        QTest::newRow("one goes") << held << "{'gone':['ali'],'total':8}"
                                  << "8|Can+,Deniz";
        // The name finds the held record, so Deniz is not listed twice.
        QTest::newRow("one moves: replaced in place")
            << held << "{'users':[{'username':'Deniz','at':'game'}],'total':9}"
            << "9|Can+,ali,Deniz:game";
        // The near records are sorted by name among themselves, Can before Deniz, and the others
        // follow.
        QTest::newRow("one sits at the reader's table: listed first")
            << held << "{'users':[{'username':'Deniz','at':'table','near':true}],'total':9}"
            << "9|Can+,Deniz+:table,ali";
        // The new record replaces the old one whole: it has no "near", so the flag is lost and Can
        // drops to the alphabetical place between ali and Deniz.
        QTest::newRow("one leaves the reader's table")
            << held << "{'users':[{'username':'Can','at':'lobby'}],'total':9}"
            << "9|ali,Can:lobby,Deniz";
        // Names are matched with case, so these are three people. Since they are equal without
        // case, a second comparison with case settles their order, capitals first.
        QTest::newRow("names that differ in case only")
            << "{'users':[{'username':'ab'}],'total':1}"
            << "{'users':[{'username':'AB'},{'username':'Ab'}],'total':3}"
            << "3|AB,Ab,ab";
        // One message can carry both lists, and both are applied: Can and ali leave, Ece joins
        // Deniz.
        QTest::newRow("comes and goes at once")
            << held << "{'users':[{'username':'Ece'}],'gone':['Can','ali'],'total':9}"
            << "9|Deniz,Ece";
        // The count is raised to the length of the list: 1 is sent, three are held, 3 comes out. A
        // count above the length is kept, as 12 is in the first row.
        QTest::newRow("a count below the list is the list") << held << "{'total':1}"
                                                            << "3|Can+,ali,Deniz";
        QTest::newRow("held nothing") << "{}"
                                      << "{'users':[{'username':'x'}],'total':4}"
                                      << "4|x";
    }
    // Builds the held list, applies the change to it in place, then writes the result in the
    // notation of the "after" column so that order, flags and count are checked in one comparison.
    void presence_changes() {
        QFETCH(QString, held);
        QFETCH(QString, change);
        QFETCH(QString, after);
        lobby::PresenceList list = lobby::presence_list(json(held.toUtf8().constData()));
        lobby::apply_presence_change(list, json(change.toUtf8().constData()));
        QStringList names;
        // std::as_const keeps the loop from detaching the array, which would copy it just to read
        // it.
        for (const QJsonValue& v : std::as_const(list.users)) {
            const QJsonObject r = v.toObject();
            QString n = r.value("username").toString();
            if (r.value("near").toBool()) n += u'+';
            if (r.contains("at")) n += u':' + r.value("at").toString();
            names.append(n);
        }
        QCOMPARE(QString::number(list.total) + u'|' + names.join(u','), after);
    }

    // The columns are the table, whether the reader is an administrator, the main button expected,
    // and whether the watch and remove buttons show. The reader is "me" throughout.
    void row_buttons_data() {
        QTest::addColumn<QJsonObject>("doc");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("main");
        QTest::addColumn<bool>("watch");
        QTest::addColumn<bool>("remove");
        // The enum values are held as ints, so they fit an int column and a mismatch prints as
        // numbers.
        const int none = int(lobby::MainButton::none), enter = int(lobby::MainButton::enter),
                  join = int(lobby::MainButton::join);
        QTest::newRow("seated, playing")
            << json("{'status':'playing','seats':[{'user':{'_id':'me'}}]}") << false << enter
            << false << false;
        // A seat keeps its "enter" button even at a finished table, and the user may be a plain id
        // string.
        QTest::newRow("seated by bare id") << json("{'status':'finished','seats':[{'user':'me'}]}")
                                           << false << enter << false << false;
        QTest::newRow("waiting") << json("{'status':'waiting','seats':[{'user':'x'}]}") << false
                                 << join << false << false;
        QTest::newRow("ready") << json("{'status':'ready'}") << false << join << false << false;
        // Anybody outside a running game may watch it, without the hands.
        QTest::newRow("playing, not seated")
            << json("{'status':'playing','currentGame':'g'}") << false << none << true << false;
        // Watching needs a game to watch: with currentGame null the row offers neither a main
        // button nor watching.
        QTest::newRow("playing, no game yet")
            << json("{'status':'playing','currentGame':null}") << false << none << false << false;
        // Being an administrator adds the remove button and leaves the other two as they are for
        // anybody else.
        QTest::newRow("admin, playing")
            << json("{'status':'playing','currentGame':'g'}") << true << none << true << true;
        QTest::newRow("admin, playing, no game")
            << json("{'status':'playing','currentGame':null}") << true << none << false << true;
        QTest::newRow("admin, waiting")
            << json("{'status':'waiting'}") << true << join << false << true;
        // A bot's seat has no user. The check with an empty own id also runs on this row, where a
        // plain comparison could take the missing user for the reader.
        QTest::newRow("seat without a user") << json("{'status':'playing','seats':[{'isAI':true}]}")
                                             << false << none << false << false;
    }
    void row_buttons() {
        QFETCH(QJsonObject, doc);
        QFETCH(bool, admin);
        QFETCH(int, main);
        QFETCH(bool, watch);
        QFETCH(bool, remove);
        const lobby::RowButtons b = lobby::row_buttons(TableDoc{doc}, "me", admin);
        QCOMPARE(int(b.main), main);
        QCOMPARE(b.watch, watch);
        QCOMPARE(b.remove, remove);
        // Without an own id nobody is seated anywhere.
        QVERIFY(lobby::row_buttons(TableDoc{doc}, QString(), admin).main !=
                lobby::MainButton::enter);
    }

    void row_texts() {
        // The flag picks the ending: false closes with the word for players, true with the table's
        // raw status.
        QCOMPARE(lobby::row_info(table(BASE), false), u8("9 set · baraj 71 · 1/4 oyuncu"));
        QCOMPARE(lobby::row_info(table(BASE), true), u8("9 set · baraj 71 · 1/4 · waiting"));
        // An empty document still reads as a table of four, while the numbers of its rules fall
        // back to 0.
        QCOMPARE(lobby::row_info(table("{}"), false), u8("0 set · baraj 0 · 0/4 oyuncu"));
    }

    // "at" is the place the line reports back, which may differ from the record's own: an unknown
    // place is turned into "lobby".
    void presence_lines_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("at");
        QTest::newRow("table") << json("{'username':'ali','at':'table','tableName':'Masa 3'}")
                               << u8("o  ali — Masa 3 · bekliyor") << "table";
        // Without a table name the line says "Masa", so the text has no gap.
        QTest::newRow("game, no table name")
            << json("{'username':'ali','at':'game'}") << u8("x  ali — Masa · oyunda") << "game";
        QTest::newRow("lobby") << json("{'username':'ali','at':'lobby'}")
                               << u8("*  ali — lobide (boşta)") << "lobby";
        QTest::newRow("anything else, no name")
            << json("{'at':'?'}") << u8("*  ? — lobide (boşta)") << "lobby";
    }
    void presence_lines() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, text);
        QFETCH(QString, at);
        const lobby::PresenceLine line = lobby::presence_line(services::PresenceRecord{record});
        QCOMPARE(line.text, text);
        QCOMPARE(line.at, at);
    }

    void settings_card() {
        // A record without a limit shows 20, and a missing count of open tables shows 0.
        QCOMPARE(lobby::limit_line(services::SettingsRecord{json("{}")}),
                 u8("Açık oda limiti: 20   (şu an 0 açık)"));
        QCOMPARE(lobby::card_limit(services::SettingsRecord{json("{'maxOpenTables':15}")}), 15);
        // The limit is held within 1 to 500: 0 is raised to 1, 900 is lowered to 500, and 10
        // passes unchanged.
        QCOMPARE(lobby::clamp_limit(0), 1);
        QCOMPARE(lobby::clamp_limit(900), 500);
        QCOMPARE(lobby::clamp_limit(10), 10);
    }

    void the_create_body_is_exact() {
        lobby::CreateChoices c;
        // Comparing whole objects also catches a key too many, so this shows that "private" is
        // absent from the default body.
        QCOMPARE(c.body(),
                 json("{'setCount':9,'arttirmali':true,'minBaraj':71,'minMoveTime':60,"
                      "'minWinsRequired':0,'minGamesRequired':0,'entryChips':0,'capacity':4}"));
        // The choices are ints, and body() turns them into JSON booleans: 0 gives false, 1 gives
        // true.
        c.escalating = 0;
        QCOMPARE(c.body().value("arttirmali").toBool(), false);
        c.private_table = 1;
        QCOMPARE(c.body().value("private").toBool(), true);
    }

    void already_seated_in_any_letter_case_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("seated");
        QTest::newRow("server text") << u8("Sen zaten bir masadasın") << true;
        QTest::newRow("capital first") << u8("Zaten bir masadasın") << true;
        QTest::newRow("Turkish capitals") << u8("ZATEN BİR MASADASIN") << true;
        QTest::newRow("other refusal") << u8("Açık masa sınırına ulaşıldı (20)") << false;
    }
    void already_seated_in_any_letter_case() {
        QFETCH(QString, error);
        QFETCH(bool, seated);
        QCOMPARE(lobby::says_already_seated(error), seated);
    }

    // Capacity decides the number of rows and seatIndex which row a record fills. Here four
    // records meet three rows: two claim seat 1, and the one for seat 5 has no row and is dropped.
    void seat_rows_by_seat_number() {
        const TableDoc t =
            table("{'capacity':3,'creator':{'_id':'me'},'seats':["
                  "{'seatIndex':0,'user':{'_id':'me','username':'ali'},'ready':true},"
                  "{'seatIndex':1,'user':'u2'},"
                  "{'seatIndex':1,'user':{'_id':'u3'}},"
                  "{'seatIndex':5,'isAI':true}]}");
        const auto rows = waiting::seat_rows(t, "me");
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[0].text, u8("Koltuk 0 — Sen"));
        QVERIFY(rows[0].mine && rows[0].ready);
        // The winning record is an object without a username, which reads "?".
        QCOMPARE(rows[1].text, u8("Koltuk 1 — ?")); // the last record of the seat number
        QCOMPARE(rows[2].text, u8("Koltuk 2 — Boş"));
        // The reader created this table, so its empty seat offers to add a bot.
        QCOMPARE(int(rows[2].control), int(waiting::SeatControl::add_bot));
        // Someone else sees no controls on empty seats, and a bare id reads "Oyuncu".
        const auto theirs = waiting::seat_rows(
            table("{'capacity':2,'creator':'x','seats':[{'seatIndex':0,'user':'u2'},"
                  "{'seatIndex':1,'isAI':true}]}"),
            "me");
        QCOMPARE(theirs[0].text, u8("Koltuk 0 — Oyuncu"));
        QCOMPARE(theirs[1].text, u8("Koltuk 1 — Bot 🤖"));
        // The reader isn't the creator here, so the bot's seat shows a badge.
        QCOMPARE(int(theirs[1].control), int(waiting::SeatControl::seated_badge));
        // Without a capacity the room has four rows, the same default as in row_info.
        QCOMPARE(waiting::seat_rows(table("{}"), "me").size(), size_t(4));
    }

    // Start needs the creator as reader, at least two seats taken and a table that isn't full.
    // Full tables get the status text instead, since they start by themselves.
    void start_rule_and_full_table_data() {
        QTest::addColumn<QString>("creator");
        QTest::addColumn<int>("seats");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("start");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("bots"); // the note that bots take the empty seats
        QTest::newRow("alone") << "me" << 1 << 4 << false << QString() << true;
        QTest::newRow("two of four") << "me" << 2 << 4 << true << QString() << true;
        QTest::newRow("two of four, not mine") << "x" << 2 << 4 << false << QString() << true;
        QTest::newRow("full") << "me" << 4 << 4 << false
                              << u8("Masa dolu (4/4) — birazdan otomatik başlıyor...") << false;
        // A table for three still plays four seats.
        QTest::newRow("three of three")
            << "me" << 3 << 3 << false << u8("Masa dolu (3/3) — birazdan otomatik başlıyor...")
            << true;
        // The text caps the number taken at the capacity: three records at a table for two read
        // 2/2. The bots' note goes by four seats, so it still shows.
        QTest::newRow("more than full")
            << "x" << 3 << 2 << false << u8("Masa dolu (2/2) — birazdan otomatik başlıyor...")
            << true;
    }
    void start_rule_and_full_table() {
        QFETCH(QString, creator);
        QFETCH(int, seats);
        QFETCH(int, capacity);
        QFETCH(bool, start);
        QFETCH(QString, status);
        QJsonArray list;
        for (int i = 0; i < seats; ++i)
            list.append(QJsonObject{{"seatIndex", i + 10}, {"isAI", true}});
        const TableDoc t{
            QJsonObject{{"creator", creator}, {"capacity", capacity}, {"seats", list}}};
        QCOMPARE(waiting::shows_start(t, "me"), start);
        QCOMPARE(waiting::full_table_text(t), status);
        QFETCH(bool, bots);
        QCOMPARE(waiting::bots_fill_text(t),
                 bots ? u8("Oyun dört koltukla oynanır: başlarken boş koltuklara bot oturur.")
                      : QString());
    }

    void waiting_room_rules_line() {
        // The last part appears when "arttirmali" is true; the empty document below ends after the
        // seconds.
        QCOMPARE(waiting::rules_line(table(
                     "{'rules':{'setCount':5,'minBaraj':101,'minMoveTime':30,'arttirmali':true}}")),
                 u8("5 set · baraj 101 · 30 sn · KDV"));
        QCOMPARE(waiting::rules_line(table("{}")), u8("0 set · baraj 0 · 0 sn"));
    }

    void manager_row_texts() {
        // A table without a name or "arttirmali", with three kinds of seat: a named person, a bot
        // without a name, and a bare id.
        const TableDoc t =
            table("{'_id':'0123456789abcdef01234567','status':'ready','capacity':3,"
                  "'creator':{'_id':'c','username':'ali'},'createdAt':'2026-12-30T10:05:33.120Z',"
                  "'rules':{'setCount':7,'minBaraj':51,'minMoveTime':90,'entryChips':5},"
                  "'seats':[{'user':{'_id':'c','username':'ali'},'ready':true},"
                  "{'isAI':true,'ready':true},{'user':'bare'}]}");
        QCOMPARE(manager::row_title(t), u8("o AÇIK (hazır)  Masa   (kuran: ali)"));
        QCOMPARE(manager::row_rules(t),
                 u8("3 kişilik · 7 set · baraj 51 · 90 sn · düz · giriş 5 cip"));
        // A ready person is marked "(hazir)", a ready bot is not. The nameless bot reads "bot" and
        // the bare id "?".
        QCOMPARE(manager::row_seats(t), u8("Koltuklar (3/3): ali (hazir), BOT bot, ?"));
        // The id loses its first 18 characters, leaving six of 24. The time is cut from the text,
        // without its year and seconds and with no change of time zone.
        QCOMPARE(manager::row_meta(t), u8("id 234567 · kuruldu 12-30 10:05"));
        QCOMPARE(manager::creator_name_or_unknown(table("{'creator':'c'}")), u8("?"));
        // For the same bare creator id, the title leaves the name blank where
        // creator_name_or_unknown gives "?". An unknown status is shown as it came.
        QCOMPARE(manager::row_title(table("{'creator':'c','status':'odd'}")),
                 u8("• odd  Masa   (kuran: )"));
    }

    // Dates are reshaped from 16 characters on; shorter text comes back unchanged. The tail skips
    // 18 characters, so 10 or 16 leave nothing and 19 leave the last one.
    void manager_short_values_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("tail");
        QTest::newRow("short") << "2026-12-30"
                               << "2026-12-30"
                               << "";
        QTest::newRow("exactly 16") << "2026-12-30T10:05"
                                    << "12-30 10:05"
                                    << "";
        QTest::newRow("19 characters") << "2026-12-30T10:05:33"
                                       << "12-30 10:05"
                                       << "3";
    }
    void manager_short_values() {
        QFETCH(QString, value);
        QFETCH(QString, date);
        QFETCH(QString, tail);
        QCOMPARE(manager::short_date(value), date);
        QCOMPARE(manager::id_tail(value), tail);
    }

    // The text is what the row shows; the style is a separate key, under which a finished table
    // counts as "closed".
    void manager_status_looks() {
        QCOMPARE(manager::status_look("waiting").style, QStringLiteral("waiting"));
        QCOMPARE(manager::status_look("playing").text, u8("* OYUNDA"));
        QCOMPARE(manager::status_look("finished").style, QStringLiteral("closed"));
        QCOMPARE(manager::status_look("cancelled").text, u8("KAPALI (iptal)"));
    }

    // ask() returns true when the caller must start a refresh. Asks made while one runs return
    // false but are remembered, and finish() returns true if there were any, however many.
    void coalesced_refresh() {
        lobby::CoalescedRefresh r;
        QVERIFY(r.ask());
        for (int i = 0; i < 10; ++i)
            QVERIFY(!r.ask());
        QVERIFY(r.finish()); // exactly one more
        QVERIFY(r.ask());
        // Nobody asked during the second run, so no third one follows.
        QVERIFY(!r.finish());
        QVERIFY(!r.running());
    }
};

// The class is declared in a .cpp file, so the generated moc code has to be included below it;
// without that the test would not link.
QTEST_MAIN(TestScreenRules)
#include "test_screen_rules.moc"
