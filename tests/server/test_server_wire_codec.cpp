// The channel's framing against exact wire strings.

#include "server/wire/wire_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vorta::server::wire;

// Checks the codec in both directions against literal frame strings. Client frames go through
// parse_client_frame, and the ClientFrame it returns is compared field by field; server frames
// come out of the builder functions and are compared as whole strings. Both halves are table
// driven: a _data slot fills rows, and Qt Test runs the slot of the same name once per row. The
// last test feeds a built event back into the parser instead. The metatype declarations let the
// two enums serve as column types.
Q_DECLARE_METATYPE(EioType)
Q_DECLARE_METATYPE(SioType)

class TestWireCodec : public QObject {
    Q_OBJECT
private slots:
    void parses_client_frames_data();
    void parses_client_frames();
    void builds_server_frames_data();
    void builds_server_frames();
    void event_frame_round_trips_unicode();
};

// Rows whose sio is Invalid carry filler in nsp, ack, event and arg, since the test compares those
// four only for a recognised Socket.IO type.
void TestWireCodec::parses_client_frames_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<EioType>("eio");
    QTest::addColumn<SioType>("sio");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<qint64>("ack"); // -1: none
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("arg"); // compact JSON of the first argument, "" when none

    const auto I = SioType::Invalid;
    // Each value must have exactly its column's type, hence -1LL for the qint64 column; Qt Test
    // stores a plain string literal as QString.
    QTest::newRow("pong") << "3" << EioType::Pong << I << "/" << -1LL << ""
                          << "";
    QTest::newRow("ping") << "2" << EioType::Ping << I << "/" << -1LL << ""
                          << "";
    QTest::newRow("close") << "1" << EioType::Close << I << "/" << -1LL << ""
                           << "";
    QTest::newRow("noop") << "6" << EioType::Noop << I << "/" << -1LL << ""
                          << "";
    QTest::newRow("empty") << "" << EioType::Invalid << I << "/" << -1LL << ""
                           << "";
    QTest::newRow("garbage") << "zzz" << EioType::Invalid << I << "/" << -1LL << ""
                             << "";
    QTest::newRow("bare message") << "4" << EioType::Message << I << "/" << -1LL << ""
                                  << "";
    QTest::newRow("connect") << "40" << EioType::Message << SioType::Connect << "/" << -1LL << ""
                             << "";
    // The auth object is accepted but does not show up as an event argument, so event and arg stay
    // empty.
    QTest::newRow("connect with auth")
        << "40{\"token\":\"x\"}" << EioType::Message << SioType::Connect << "/" << -1LL << ""
        << "";
    // The comma ends the namespace and is not part of it: "/admin," gives "/admin".
    QTest::newRow("connect other nsp")
        << "40/admin," << EioType::Message << SioType::Connect << "/admin" << -1LL << ""
        << "";
    QTest::newRow("disconnect") << "41" << EioType::Message << SioType::Disconnect << "/" << -1LL
                                << ""
                                << "";
    QTest::newRow("event") << "42[\"lobby:join\",{}]" << EioType::Message << SioType::Event << "/"
                           << -1LL << "lobby:join"
                           << "{}";
    QTest::newRow("event with payload")
        << "42[\"table:join\",{\"tableId\":\"abc\"}]" << EioType::Message << SioType::Event << "/"
        << -1LL << "table:join"
        << "{\"tableId\":\"abc\"}";
    // A name without an argument is a valid event; event_arg is then undefined, which the test
    // maps to "".
    QTest::newRow("event name only") << "42[\"lobby:update\"]" << EioType::Message << SioType::Event
                                     << "/" << -1LL << "lobby:update"
                                     << "";
    // Digits between the type and the array are the ack id: 4 message, 2 event, 17 the id.
    QTest::newRow("event with ack")
        << "4217[\"game:chat\",{\"text\":\"selam\"}]" << EioType::Message << SioType::Event << "/"
        << 17LL << "game:chat"
        << "{\"text\":\"selam\"}";
    // The order is fixed: namespace up to the comma, then the ack id, then the JSON array.
    QTest::newRow("event in nsp with ack")
        << "42/x,3[\"a\",{}]" << EioType::Message << SioType::Event << "/x" << 3LL << "a"
        << "{}";
    // From here on a bad payload spoils only the inner type: eio stays Message while sio becomes
    // Invalid.
    QTest::newRow("event not array") << "42{\"a\":1}" << EioType::Message << I << "/" << -1LL << ""
                                     << "";
    QTest::newRow("event empty array") << "42[]" << EioType::Message << I << "/" << -1LL << ""
                                       << "";
    QTest::newRow("event name not text") << "42[5,{}]" << EioType::Message << I << "/" << -1LL << ""
                                         << "";
    QTest::newRow("event broken json") << "42[\"a\",{" << EioType::Message << I << "/" << -1LL << ""
                                       << "";
    // 4 message, 5 binary event, then one attachment before the dash. The type is reported but the
    // array is not unpacked, so the name stays empty although the payload holds "a".
    QTest::newRow("binary event") << "451-[\"a\",{\"_placeholder\":true,\"num\":0}]"
                                  << EioType::Message << SioType::Binary << "/" << -1LL << ""
                                  << "";
    QTest::newRow("unknown sio type") << "49" << EioType::Message << I << "/" << -1LL << ""
                                      << "";
}

void TestWireCodec::parses_client_frames() {
    QFETCH(QString, frame);
    QFETCH(EioType, eio);
    QFETCH(SioType, sio);
    QFETCH(QString, nsp);
    QFETCH(qint64, ack);
    QFETCH(QString, event);
    QFETCH(QString, arg);
    const ClientFrame f = parse_client_frame(frame);
    QCOMPARE(f.eio, eio);
    QCOMPARE(f.sio, sio);
    if (sio != SioType::Invalid) {
        QCOMPARE(f.nsp, nsp);
        // Turns a missing id into the -1 that the ack column uses for none.
        QCOMPARE(f.ack_id.value_or(-1), ack);
        QCOMPARE(f.event_name, event);
        // QJsonDocument takes only an object or an array at its top, so the argument is wrapped in
        // an array and the brackets are cut off again: [{"a":1}] becomes {"a":1}. Undefined is
        // handled first because inside an array it would turn into null.
        const QString got =
            f.event_arg.isUndefined()
                ? QString()
                : QString::fromUtf8(
                      QJsonDocument(QJsonArray{f.event_arg}).toJson(QJsonDocument::Compact))
                      .mid(1)
                      .chopped(1);
        QCOMPARE(got, arg);
    }
}

// The builders already run here, while the rows are made; the test slot only compares two strings.
void TestWireCodec::builds_server_frames_data() {
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("wire");
    // QJsonObject keeps its keys sorted, so the expected text lists them alphabetically and not in
    // argument order.
    QTest::newRow("open") << open_frame({QStringLiteral("abc"), 25000, 20000, 65536})
                          << "0{\"maxPayload\":65536,\"pingInterval\":25000,\"pingTimeout\":20000,"
                             "\"sid\":\"abc\",\"upgrades\":[]}";
    QTest::newRow("ping") << ping_frame() << "2";
    QTest::newRow("connect ok") << connect_ok_frame(QStringLiteral("s1")) << "40{\"sid\":\"s1\"}";
    // The default namespace "/" is left out of the frame; any other is written with a closing
    // comma, as in the next row.
    QTest::newRow("connect error") << connect_error_frame(QStringLiteral("/"), QStringLiteral("no"))
                                   << "44{\"message\":\"no\"}";
    QTest::newRow("connect error nsp")
        << connect_error_frame(QStringLiteral("/admin"), QStringLiteral("no"))
        << "44/admin,{\"message\":\"no\"}";
    // An empty payload is still sent as {}, so the array keeps two elements.
    QTest::newRow("event") << event_frame(QStringLiteral("lobby:update"), {})
                           << "42[\"lobby:update\",{}]";
    QTest::newRow("event payload") << event_frame(QStringLiteral("table:killed"),
                                                  {{QStringLiteral("reason"), QStringLiteral("x")}})
                                   << "42[\"table:killed\",{\"reason\":\"x\"}]";
    // 4 message, 3 ack, 12 the id; the payload is wrapped in an array.
    QTest::newRow("ack") << ack_frame(12, {{QStringLiteral("ok"), true}}) << "4312[{\"ok\":true}]";
}

void TestWireCodec::builds_server_frames() {
    QFETCH(QString, built);
    QFETCH(QString, wire);
    QCOMPARE(built, wire);
}

// Letters outside ASCII, a symbol and quotes that JSON must escape have to come back unchanged
// through builder and parser.
void TestWireCodec::event_frame_round_trips_unicode() {
    const QString text = QStringLiteral("Çok güzel el ♠ \"tırnak\"");
    const QString frame =
        event_frame(QStringLiteral("game:chat"), {{QStringLiteral("text"), text}});
    const ClientFrame f = parse_client_frame(frame);
    QCOMPARE(f.event_name, QStringLiteral("game:chat"));
    QCOMPARE(f.event_arg.toObject().value(QStringLiteral("text")).toString(), text);
}

QTEST_GUILESS_MAIN(TestWireCodec)
#include "test_server_wire_codec.moc"
