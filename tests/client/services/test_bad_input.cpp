// Hostile or broken input from the network: nothing may crash, hang or leave the
// store in a state the screens cannot read.

#include "client/services/auth.h"
#include "client/services/channel_transport.h"
#include "client/services/game_state.h"
#include "client/services/result_record.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vorta::services;

namespace {

// Builds the very large frames below from a short piece.
QString repeated(const char* piece, int times) {
    return QString::fromUtf8(QByteArray(piece).repeated(times));
}

// Reads everything a screen would read from the store.
void read_everything(const GameState& s) {
    (void)s.my_seat();
    (void)s.hand();
    (void)s.is_my_turn();
    // The values are thrown away: what counts is that each accessor returns whatever the frames
    // left in the store.
    const TableDoc t = s.table_doc();
    (void)t.name();
    (void)t.rules();
    (void)t.capacity();
    for (const SeatRecord& seat : t.seats())
        (void)(seat.user_id() + seat.username() + seat.ai_name());
    (void)t.creator_id();
    (void)t.current_game();
    for (const PlayerRecord& p : s.game_doc().players())
        (void)(p.user_id() + p.name());
}

} // namespace

// One test sends bad frames through the channel into a GameState, the other gives bad HTTP bodies
// to result_from_reply. Both also check that a usable answer comes out, since surviving the input
// is not enough.
class TestBadInput : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void hostile_frames_data() {
        QTest::addColumn<QString>("frame");
        QTest::newRow("bare 42") << "42";
        QTest::newRow("unterminated array") << "42[";
        QTest::newRow("null name") << "42[null]";
        QTest::newRow("object instead of array") << R"(42{"0":"table:state"})";
        QTest::newRow("string payload") << R"(42["table:state","x"])";
        QTest::newRow("table is a list") << R"(42["table:state",{"table":[1,2]}])";
        // The seats include a null, a number written as text and 1e300. Converting a double that
        // large straight to int is undefined in C++, so the range has to be checked first.
        QTest::newRow("game of wrong types")
            << R"(42["game:state",{"game":{"_id":{"x":1},"players":"x",)"
               R"("engineState":{"players":[null,{"seat":"2","hand":{}},{"seat":1e300,"hand":[1,null]}],"currentTurnSeat":"0"}}}])";
        // A seat of -5 would point before the start of a list if it were used as an index
        // unchecked.
        QTest::newRow("players with odd users")
            << R"(42["game:state",{"game":{"players":[{"seat":0,"user":[1]},)"
               R"({"seat":-5,"user":null},{"seat":1,"user":{"_id":7}}],"engineState":{"players":[{"seat":-5}]}}}])";
        QTest::newRow("reason an object") << R"(42["table:killed",{"reason":{"a":1}}])";
        QTest::newRow("chat a list") << R"(42["game:chat",[1,2,3]])";
        QTest::newRow("confirm with junk") << "40\x01\x02garbage";
        QTest::newRow("namespace lost junk") << "41{{{{";
        QTest::newRow("open with junk") << "0not json";
        QTest::newRow("only digits") << "4444444444";
        // fromUtf8 puts replacement characters where the bytes are invalid, so the channel sees a
        // well-formed QString with odd content.
        QTest::newRow("invalid utf-8")
            << QString::fromUtf8("42[\"table:state\",{\"table\":{\"_id\":\"\xff\xfe\xc3\"}}]");
        // The raw string keeps the backslash, so it is the JSON parser that meets the half
        // surrogate pair.
        QTest::newRow("lone surrogate escape") << R"(42["table:state",{"table":{"_id":"\ud800"}}])";
        QTest::newRow("nul in name") << QString::fromUtf8("42[\"a\\u0000b\",{}]");
        // A parser that recursed without a limit would run out of stack at 100000 levels.
        QTest::newRow("deep nesting")
            << QStringLiteral("42[\"a\",") + repeated("[", 100000) + repeated("]", 100000) + "]";
        // Valid JSON of about 3 million characters: the piece of two is repeated 1500000 times and
        // the last "1" closes the list without a trailing comma.
        QTest::newRow("several megabytes of array")
            << QStringLiteral("42[\"lobby:update\",{\"x\":[") + repeated("1,", 1500000) + "1]}]";
        QTest::newRow("several megabytes of junk")
            << QStringLiteral("42") + repeated("\"{[", 2000000);
    }
    void hostile_frames() {
        QFETCH(QString, frame);
        Auth auth(_dir.filePath(QStringLiteral("auth.cfg")));
        auth.login_as(QStringLiteral("t"), {{"id", "me"}});
        EndpointConfig config;
        config.base_url = QStringLiteral("http://127.0.0.1:1");
        config.ws_url =
            QUrl(QStringLiteral("ws://127.0.0.1:1/socket.io/?EIO=4&transport=websocket"));
        // Frames travel through memory, so nothing has to listen at the addresses above.
        NetworkClient net(auth, config, std::make_unique<MemoryTransport>());
        GameState state(auth, net);
        auto& mem = static_cast<MemoryTransport&>(net.channel().transport());
        QSignalSpy events(&net, &NetworkClient::event_received);
        net.connect_socket();
        mem.push_frame(QStringLiteral("40"));
        // The hostile frame both before and after a well-formed one: the channel keeps working.
        mem.push_frame(frame);
        mem.push_frame(QStringLiteral(R"(42["table:state",{"table":{"_id":"ok"}}])"));
        mem.push_frame(frame);
        // A ping as the last frame: its answer "3", checked below, shows that the channel read
        // through to the end and can still send.
        mem.push_frame(QStringLiteral("2"));
        net.update(0.016);
        read_everything(state);
        QVERIFY(mem.take_sent().contains(QStringLiteral("3")));
        bool saw_ok = false;
        // Some hostile frames are valid events and reach the spy too, so the good one is searched
        // for instead of expected at a fixed place. Missing or mistyped values turn into empty
        // ones along the chain.
        for (const QList<QVariant>& ev : events)
            saw_ok |=
                ev.at(1).toJsonObject().value("table").toObject().value("_id").toString() == "ok";
        QVERIFY(saw_ok);
    }

    void hostile_reply_bodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("invalid utf-8") << QByteArray("{\"a\":\"\xff\xfe\"}");
        QTest::newRow("invalid utf-8, not json") << QByteArray("\xc3\x28\xa0\xa1");
        // The length is given because the array would otherwise end at the first NUL. The object
        // takes 7 bytes and the NULs 2; without them the body would be valid JSON and no failure.
        QTest::newRow("nul bytes") << QByteArray("{\"a\":1}\0\0", 9);
        QTest::newRow("megabytes of html") << QByteArray("<p>").repeated(2000000);
        QTest::newRow("deep nesting") << QByteArray("{\"a\":") + QByteArray("[").repeated(200000);
    }
    void hostile_reply_bodies() {
        QFETCH(QByteArray, body);
        // None of these bodies is a JSON object: each is a failure whatever the status said,
        // a 200 and a reply that never came included.
        for (int status : {0, 200, 404, 502}) {
            const QJsonObject r = result_from_reply(status, body);
            // The message names the status, as the loop would otherwise not show which of the four
            // failed.
            QVERIFY2(is_failure(r), qPrintable(QString::number(status)));
            QVERIFY(!failure_text(r).isEmpty());
            // The default of -1 keeps a missing code from passing as status 0.
            QCOMPARE(r.value("code").toInt(-1), status);
        }
    }
};

QTEST_GUILESS_MAIN(TestBadInput)
#include "test_bad_input.moc"
