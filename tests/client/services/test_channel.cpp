// The realtime channel's rules, driven frame by frame through a memory transport.

#include "client/services/engine_io.h"
#include "client/services/realtime_channel.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>

using namespace vorta::services;

namespace {

// Broken JSON gives an empty object and no error, so a mistyped expectation shows up as a payload
// mismatch.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// A RealtimeChannel on a memory transport, with spies on its signals. The token and the rooms are
// read through callbacks, so a test can change _token or rooms at any time and the channel sees it
// at the next use. The order of the members matters: mem and the spies are set up from channel and
// must come after it.
struct Channel {
    explicit Channel(QString token = QStringLiteral("tok"))
        : _token(std::move(token)),
          channel(QUrl("ws://127.0.0.1:6060/socket.io/?EIO=4&transport=websocket"),
                  std::make_unique<MemoryTransport>(), [this] { return _token; }),
          mem(static_cast<MemoryTransport&>(channel.transport())),
          events(&channel, &RealtimeChannel::event_received),
          connected(&channel, &RealtimeChannel::connected),
          disconnected(&channel, &RealtimeChannel::disconnected) {
        channel.set_room_source([this] { return rooms; });
    }
    // Connects and completes the handshake; returns with nothing left to read.
    void open_and_confirm() {
        channel.connect_socket();
        // The open frame names a pingInterval but no pingTimeout, so no heartbeat limit applies
        // and the tests can let seconds pass without the socket being taken for dead.
        feed({"0{\"sid\":\"a\",\"pingInterval\":25000}", "40{\"sid\":\"b\"}"});
        // Throws away the "40" sent in answer to the open frame, so that later checks see just
        // what the test itself caused.
        mem.take_sent();
    }
    // The frames are all waiting before the one update, so they are handled in a single pass.
    void feed(const QStringList& frames, double seconds = 0.016) {
        for (const QString& f : frames)
            mem.push_frame(f);
        channel.update(seconds);
    }
    QString _token;
    RoomIds rooms;
    RealtimeChannel channel;
    MemoryTransport& mem;
    QSignalSpy events, connected, disconnected;
};

} // namespace

class TestChannel : public QObject {
    Q_OBJECT
private slots:
    void frames_are_classified_in_order_data() {
        QTest::addColumn<QString>("frame");
        // The enum travels as an int, which needs no metatype declaration.
        QTest::addColumn<int>("kind");
        using K = engine_io::FrameKind;
        QTest::newRow("empty") << "" << int(K::empty);
        QTest::newRow("ping") << "2" << int(K::ping);
        // A ping has to be the whole frame, whereas the confirmation below is known by its first
        // two characters and may carry data.
        QTest::newRow("ping with probe is not a ping") << "2probe" << int(K::other);
        QTest::newRow("pong") << "3" << int(K::other);
        QTest::newRow("confirm") << "40" << int(K::namespace_connected);
        QTest::newRow("confirm with sid") << "40{\"sid\":\"x\"}" << int(K::namespace_connected);
        QTest::newRow("namespace lost") << "41" << int(K::namespace_lost);
        QTest::newRow("event") << "42[\"a\"]" << int(K::event);
        QTest::newRow("ack") << "43[1]" << int(K::other);
        QTest::newRow("connect error") << "44{\"message\":\"no\"}" << int(K::other);
        QTest::newRow("binary event") << "45-[\"a\"]" << int(K::other);
        QTest::newRow("open") << "0{\"sid\":\"x\"}" << int(K::open);
        QTest::newRow("close") << "1" << int(K::other);
        QTest::newRow("noop") << "6" << int(K::other);
        // The frame belongs to another namespace: the digit 2 does not follow the 4 directly, so
        // it is not taken for an event.
        QTest::newRow("other namespace event") << "4/admin,[\"a\"]" << int(K::other);
    }
    void frames_are_classified_in_order() {
        QFETCH(QString, frame);
        QFETCH(int, kind);
        QCOMPARE(int(engine_io::classify(frame)), kind);
    }

    void event_frames_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("payload");
        QTest::newRow("name and payload") << R"(42["table:state",{"table":{"_id":"t"}}])" << true
                                          << "table:state" << obj(R"({"table":{"_id":"t"}})");
        // A missing payload counts as an empty object, but one that is present and not an object,
        // as in the rows further down, makes the whole frame invalid.
        QTest::newRow("name only")
            << R"(42["lobby:update"])" << true << "lobby:update" << QJsonObject{};
        QTest::newRow("extra elements ignored")
            << R"(42["a",{"x":1},7])" << true << "a" << obj(R"({"x":1})");
        QTest::newRow("payload not an object") << R"(42["a",5])" << false << "" << QJsonObject{};
        QTest::newRow("payload an array") << R"(42["a",[1]])" << false << "" << QJsonObject{};
        QTest::newRow("payload null") << R"(42["a",null])" << false << "" << QJsonObject{};
        QTest::newRow("empty array") << "42[]" << false << "" << QJsonObject{};
        QTest::newRow("name not text") << R"(42[7,{}])" << false << "" << QJsonObject{};
        QTest::newRow("not an array") << R"(42{"a":1})" << false << "" << QJsonObject{};
        QTest::newRow("broken json") << R"(42["a",{)" << false << "" << QJsonObject{};
        QTest::newRow("nothing after 42") << "42" << false << "" << QJsonObject{};
    }
    void event_frames() {
        QFETCH(QString, frame);
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        QFETCH(QJsonObject, payload);
        Channel c;
        c.open_and_confirm();
        c.feed({frame});
        QCOMPARE(c.events.count(), accepted ? 1 : 0);
        // A refused frame leaves the spy empty, so indexing it below would be out of range.
        if (!accepted) return;
        QCOMPARE(c.events[0][0].toString(), name);
        QCOMPARE(c.events[0][1].toJsonObject(), payload);
    }

    void events_are_encoded_as_two_element_arrays() {
        const QJsonObject chat{{"gameId", "g"}, {"text", QStringLiteral("merhaba \"dünya\"")}};
        QCOMPARE(engine_io::encode_event("game:chat", chat),
                 QStringLiteral(
                     "42[\"game:chat\",{\"gameId\":\"g\",\"text\":\"merhaba \\\"dünya\\\"\"}]"));
        // An empty payload is still written as {}, which keeps the frame at two elements.
        QCOMPARE(engine_io::encode_event("lobby:join", {}),
                 QStringLiteral(R"(42["lobby:join",{}])"));
    }

    void the_token_is_a_percent_encoded_query_value() {
        Channel c(QStringLiteral("a+b/c=d&e f"));
        c.channel.connect_socket();
        QCOMPARE(c.mem.opened.size(), size_t(1));
        // Compared fully encoded, since the default text form of a QUrl may decode some
        // characters. A bare & would start a new parameter and a bare + is often read as a space,
        // so a+b/c=d&e f has to become a%2Bb%2Fc%3Dd%26e%20f.
        QCOMPARE(c.mem.opened[0].toString(QUrl::FullyEncoded),
                 QStringLiteral("ws://127.0.0.1:6060/socket.io/"
                                "?EIO=4&transport=websocket&token=a%2Bb%2Fc%3Dd%26e%20f"));
        // With an empty token the parameter is left out altogether.
        Channel none(QString{});
        QVERIFY(!none.channel.socket_url().toString().contains("token"));
    }

    void handshake_and_queue_before_confirmation() {
        Channel c;
        c.channel.connect_socket();
        // No confirmation has come yet, so the event waits in the queue.
        c.channel.emit_event("lobby:join");
        QCOMPARE(c.channel.pending().size(), 1);
        c.feed({"0{\"sid\":\"a\"}"});
        // The open frame is answered with the namespace connect alone. The queue is held back
        // until the server's own "40" arrives.
        QCOMPARE(c.mem.take_sent(), (QStringList{"40"}));
        c.channel.emit_event("chat", {{"text", "x"}});
        c.feed({"40{\"sid\":\"b\"}"});
        // Queued events go out in the order they were emitted. No room is joined in addition,
        // because this is a first connection and not a reconnect.
        QCOMPARE(c.mem.take_sent(),
                 (QStringList{R"(42["lobby:join",{}])", R"(42["chat",{"text":"x"}])"}));
        QVERIFY(c.channel.pending().isEmpty());
        QCOMPARE(c.connected.count(), 1);
        // After the confirmation an event is sent directly, without waiting for an update.
        c.channel.emit_event("now");
        QCOMPARE(c.mem.take_sent(), (QStringList{R"(42["now",{}])"}));
    }

    void ping_is_answered_in_the_same_update() {
        Channel c;
        c.open_and_confirm();
        c.mem.push_frame("2");
        c.mem.push_frame(R"(42["x"])");
        c.mem.push_frame("2");
        c.channel.update(0.016);
        // Both pings are answered although an event lies between them, and the event is delivered
        // as well.
        QCOMPARE(c.mem.take_sent(), (QStringList{"3", "3"}));
        QCOMPARE(c.events.count(), 1);
    }

    void namespace_loss_queues_events_until_a_new_socket() {
        Channel c;
        c.open_and_confirm();
        c.feed({"41"});
        QVERIFY(!c.channel.namespace_connected());
        // Losing the namespace does not close the socket: the channel is still connected and
        // answers pings, but events are queued.
        QVERIFY(c.channel.is_connected());
        c.channel.emit_event("lost");
        QVERIFY(c.mem.take_sent().isEmpty());
        QCOMPARE(c.channel.pending().size(), 1);
        // No new namespace connect is sent on the same socket.
        c.feed({"2"});
        QCOMPARE(c.mem.take_sent(), (QStringList{"3"}));
        QCOMPARE(c.disconnected.count(), 0);
    }

    void a_lost_connection_is_reported_once_and_retried_after_two_seconds() {
        Channel c;
        c.open_and_confirm();
        c.mem.server_close();
        // The update that notices the loss already counts toward the wait. The sum is 0.5 + 0.5 +
        // 0.5 + 0.49 = 1.99 s before the last step, which is still too short for a retry.
        c.channel.update(0.5);
        QCOMPARE(c.disconnected.count(), 1);
        for (int i = 0; i < 2; ++i)
            c.channel.update(0.5);
        QCOMPARE(c.disconnected.count(), 1);
        QCOMPARE(c.mem.opened.size(), size_t(1));
        c.channel.update(0.49);
        QCOMPARE(c.mem.opened.size(), size_t(1));
        c.channel.update(0.01); // 2.0 s of closed time in all
        QCOMPARE(c.mem.opened.size(), size_t(2));
        QVERIFY(c.channel.was_reconnect());
        QCOMPARE(c.channel.retry_accum(), 0.0);
        QCOMPARE(c.disconnected.count(), 1);
    }

    // The server pings every pingInterval and drops a socket that stays silent for
    // pingTimeout more; a socket that heard nothing for both is dead though it looks open
    // (a phone that slept lost the close) and is replaced at once. Steps: a number is an
    // update of that many seconds, "2" a ping that arrives first.
    void a_socket_silent_past_the_heartbeat_is_replaced_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("opened");
        // The intervals are in milliseconds, so the limit is 1000 + 1500 = 2500 ms, or 2.5 s of
        // silence.
        const QString beat = R"(0{"sid":"a","pingInterval":1000,"pingTimeout":1500})";
        QTest::newRow("silent past 2.5 s") << beat << QStringList{"1", "1", "0.6"} << 2;
        // The sum is exactly 2.5 s. The limit has to be passed, not just reached, for the socket
        // to be replaced.
        QTest::newRow("silent just to the limit") << beat << QStringList{"1", "1", "0.5"} << 1;
        // Five seconds pass in all, but never more than one since the last ping.
        QTest::newRow("each ping starts the wait again")
            << beat << QStringList{"1", "2", "1", "2", "1", "2", "1", "2", "1"} << 1;
        QTest::newRow("one long update after a sleep") << beat << QStringList{"600"} << 2;
        // The ping was waiting when the update began, so it counts as heard and outweighs the 600
        // seconds.
        QTest::newRow("a ping read in the long update") << beat << QStringList{"2", "600"} << 1;
        // Without a pingTimeout there is no limit to measure against, so even 600 s of silence
        // changes nothing.
        QTest::newRow("no heartbeat named")
            << R"(0{"sid":"a","pingInterval":1000})" << QStringList{"600"} << 1;
    }
    void a_socket_silent_past_the_heartbeat_is_replaced() {
        QFETCH(QString, open);
        QFETCH(QStringList, steps);
        QFETCH(int, opened);
        Channel c;
        // Set before connecting, so that a rejoin after the replacement can be recognised by the
        // id t1.
        c.rooms.table_id = QStringLiteral("t1");
        c.channel.connect_socket();
        c.feed({open, "40"});
        c.mem.take_sent();
        QVERIFY(c.channel.is_connected());
        for (const QString& step : steps) {
            // The ping is just placed in the transport and read by the next update. The text "2"
            // is taken by this meaning, so an update of two seconds would have to be written
            // differently, for example "2.0".
            if (step == QLatin1String("2"))
                c.mem.push_frame(step);
            else
                c.channel.update(step.toDouble());
        }
        // A dead socket is replaced within the update that finds it silent, without the two
        // seconds of waiting that follow a normal loss.
        QCOMPARE(int(c.mem.opened.size()), opened);
        if (opened == 1) {
            QVERIFY(c.channel.is_connected());
            QVERIFY(c.mem.closes.empty());
            return;
        }
        // The dead socket was closed as silent and the loss reported once.
        QCOMPARE(int(c.mem.closes.size()), 1);
        QCOMPARE(c.mem.closes[0].code, RealtimeChannel::silent_close_code);
        QCOMPARE(c.disconnected.count(), 1);
        // The new socket is already opening, but the channel stays down until the server confirms
        // it.
        QVERIFY(c.channel.is_down());
        // The new socket joins the table's room again once confirmed.
        c.feed({open, "40"});
        QVERIFY(c.channel.is_connected());
        QVERIFY(!c.channel.is_down());
        QVERIFY(c.mem.take_sent().join(' ').contains(QStringLiteral("t1")));
    }

    void a_socket_that_never_opens_is_retried_silently() {
        Channel c;
        c.channel.connect_socket();
        for (int i = 0; i < 10; ++i) {
            c.mem.server_close();
            c.channel.update(1.0);
        }
        // Each pass adds 1.0 s of closed time, so every second pass opens a socket: five retries
        // and the first attempt make six.
        QCOMPARE(c.mem.opened.size(), size_t(6));
        // None of these sockets ever received a frame, so there was no connection whose loss could
        // be reported.
        QCOMPARE(c.disconnected.count(), 0);
    }

    // What the screens show as a lost connection: from a loss (of the socket, of the
    // namespace, or of a first try that found no server) until the next confirmation.
    void down_from_a_loss_until_the_next_confirmation_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("down"); // after each step
        // A first attempt in progress is not a loss, so the screens show nothing while it opens.
        QTest::newRow("a sign-in still opening") << QStringList{"open", "tick", "tick"} << "000";
        QTest::newRow("lost and back")
            << QStringList{"open", "confirm", "close", "tick", "retry", "confirm"} << "001110";
        // The retry opens another socket, but that alone does not end the down state; it would
        // take a confirmation.
        QTest::newRow("no server at the first try")
            << QStringList{"open", "close", "retry", "close"} << "0111";
        // The channel is down from the lost namespace on, while the socket is still open. The
        // later close changes nothing more.
        QTest::newRow("namespace lost")
            << QStringList{"open", "confirm", "nslost", "close", "retry", "confirm"} << "001110";
        // A connection ended on purpose is not a lost one, so the logout clears the state and the
        // following update does not bring it back.
        QTest::newRow("logout ends it")
            << QStringList{"open", "confirm", "close", "logout", "tick"} << "00100";
    }
    void down_from_a_loss_until_the_next_confirmation() {
        QFETCH(QStringList, steps);
        QFETCH(QString, down);
        Channel c;
        QSignalSpy changes(&c.channel, &RealtimeChannel::down_changed);
        const QStringList handshake{"0{}", "40"};
        // Maps the step names of the table to actions. "open" is the client's side, and "confirm"
        // is what the server sends. A misspelled step makes at() throw instead of being skipped.
        const std::map<QString, std::function<void()>> act{
            {"open", [&] { c.channel.connect_socket(); }},
            {"confirm", [&] { c.feed(handshake); }},
            {"close",
             [&] {
                 c.mem.server_close();
                 c.channel.update(0.1);
             }},
            {"nslost", [&] { c.feed({"41"}); }},
            {"retry", [&] { c.channel.update(RealtimeChannel::retry_interval_s); }},
            {"logout", [&] { c.channel.disconnect_socket(); }},
            {"tick", [&] { c.channel.update(0.016); }},
        };
        QString seen;
        for (const QString& step : steps) {
            act.at(step)();
            // One digit per step, taken after it ran, so the text lines up with the expected
            // column.
            seen += c.channel.is_down() ? u'1' : u'0';
        }
        QCOMPARE(seen, down);
        // One notice per change, counted from "not down".
        const QString states = u'0' + down;
        // The leading 0 makes a first step that is already down count as a change. "001110"
        // becomes "0001110" with two changes, "0111" becomes "00111" with one.
        int flips = 0;
        for (qsizetype i = 1; i < states.size(); ++i)
            flips += states[i] != states[i - 1];
        QCOMPARE(changes.count(), flips);
    }

    void rooms_are_joined_again_after_a_reconnect_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("frames");
        // The order is part of the rule: first what was queued, then the game, then the table. The
        // lobby is joined when there is neither a game nor a table.
        QTest::newRow("game and table")
            << "g1"
            << "t1"
            << QStringList{R"(42["queued",{}])", R"(42["game:join",{"gameId":"g1"}])",
                           R"(42["table:join",{"tableId":"t1"}])"};
        QTest::newRow("table only")
            << ""
            << "t1" << QStringList{R"(42["queued",{}])", R"(42["table:join",{"tableId":"t1"}])"};
        QTest::newRow("lobby") << ""
                               << "" << QStringList{R"(42["queued",{}])", R"(42["lobby:join",{}])"};
    }
    void rooms_are_joined_again_after_a_reconnect() {
        QFETCH(QString, game);
        QFETCH(QString, table);
        QFETCH(QStringList, frames);
        Channel c;
        c.open_and_confirm();
        c.rooms = {game, table};
        c.mem.server_close();
        c.channel.update(0.1);
        c.channel.emit_event("typed while down"); // dropped with the next socket
        // Together with the 0.1 s above this passes the two seconds, so the second socket opens
        // here.
        c.channel.update(2.0);
        QCOMPARE(c.mem.opened.size(), size_t(2));
        c.channel.emit_event("queued"); // while the new socket opens: kept
        c.feed({"0{}", "40"});
        // The first "40" answers the open frame; the queue and the joins follow the server's
        // confirmation.
        QCOMPARE(c.mem.take_sent(), QStringList{"40"} + frames);
        // The confirmation clears the mark, which is why the extra "40" below does not join the
        // rooms a second time.
        QVERIFY(!c.channel.was_reconnect());
        QCOMPARE(c.connected.count(), 2);
        // A later confirmation on the same socket is no reconnect.
        c.feed({"40"});
        QVERIFY(c.mem.take_sent().isEmpty());
    }

    void leftover_retry_time_shortens_the_next_wait() {
        Channel c;
        c.open_and_confirm();
        c.mem.server_close();
        c.channel.update(1.5);
        // The user signs in again before the retry fires; the 1.5 s stay counted.
        c.channel.connect_socket();
        c.feed({"40"});
        c.mem.server_close();
        // The wait stands at 1.5 + 0.4 = 1.9 s, so there is no retry yet. The next 0.1 s completes
        // the two seconds; had signing in reset the count, the third socket would have to wait
        // much longer.
        c.channel.update(0.4);
        QCOMPARE(c.mem.opened.size(), size_t(2));
        c.channel.update(0.1);
        QCOMPARE(c.mem.opened.size(), size_t(3));
    }

    void without_a_token_nothing_is_retried() {
        Channel c;
        c.open_and_confirm();
        // The token is asked for again when a retry is due, so clearing it after the connection
        // was made is enough to stop the retries. The loss itself is still reported once.
        c._token.clear();
        c.mem.server_close();
        c.channel.update(0.1);
        QCOMPARE(c.disconnected.count(), 1);
        for (int i = 0; i < 5; ++i)
            c.channel.update(1.0);
        QCOMPARE(c.mem.opened.size(), size_t(1));
    }

    void logout_closes_with_1000_and_never_reconnects() {
        Channel c;
        c.open_and_confirm();
        c.channel.emit_event("x");
        // With the namespace gone the next event stays in the queue, which gives the logout
        // something to discard.
        c.feed({"41"});
        c.channel.emit_event("queued");
        c.channel.disconnect_socket();
        QCOMPARE(c.mem.closes.size(), size_t(1));
        QCOMPARE(c.mem.closes[0].code, 1000);
        QCOMPARE(c.mem.closes[0].reason, QStringLiteral("logout"));
        QVERIFY(c.channel.pending().isEmpty());
        QVERIFY(!c.channel.is_connected());
        for (int i = 0; i < 5; ++i)
            c.channel.update(1.0);
        QCOMPARE(c.mem.opened.size(), size_t(1));
        // Closing on purpose is not reported as a lost connection.
        QCOMPARE(c.disconnected.count(), 0);
    }

    void a_retry_cut_short_still_rejoins_on_the_next_connect() {
        Channel c;
        c.open_and_confirm();
        c.rooms = {"", "t5"};
        c.mem.server_close();
        // One update of 2.0 s is enough both to notice the loss and to open the next socket.
        c.channel.update(2.0);
        QVERIFY(c.channel.was_reconnect());
        // The new socket is given up before it was confirmed. The reconnect mark outlives this, so
        // the next confirmation still joins table t5.
        c.channel.disconnect_socket();
        c.channel.connect_socket();
        c.feed({"40"});
        QCOMPARE(c.mem.take_sent(), (QStringList{R"(42["table:join",{"tableId":"t5"}])"}));
    }

    void frames_read_before_a_close_are_still_handled() {
        Channel c;
        c.open_and_confirm();
        // Both the frame and the close are waiting when the update starts. The frame has to be
        // handled first, or the reason for the logout would be lost with the socket.
        c.mem.push_frame(R"(42["force:logout",{"reason":"x"}])");
        c.mem.server_close();
        c.channel.update(0.1);
        QCOMPARE(c.events.count(), 1);
        QCOMPARE(c.disconnected.count(), 1);
    }

    void a_handler_that_ends_the_connection_drops_the_rest() {
        Channel c;
        c.open_and_confirm();
        // The handler closes the channel while it is still working through the frames of one
        // update. The channel must notice this after each event: the event "after" is not
        // delivered and the ping gets no answer.
        connect(&c.channel, &RealtimeChannel::event_received, this, [&](const QString& name) {
            if (name == "force:logout") c.channel.disconnect_socket();
        });
        c.feed({R"(42["force:logout"])", R"(42["after"])", "2"});
        QCOMPARE(c.events.count(), 1);
        QVERIFY(c.mem.take_sent().isEmpty());
        QVERIFY(!c.mem.has_socket());
    }

    void opening_a_new_socket_closes_the_old_one_normally() {
        Channel c;
        c.open_and_confirm();
        c.channel.connect_socket();
        QCOMPARE(c.mem.closes.size(), size_t(1));
        // The replaced socket is closed with 1000, the normal closure code of WebSocket, and not
        // with the code used for a silent one.
        QCOMPARE(c.mem.closes[0].code, 1000);
        // The new socket has not been opened by the server yet, so the state of the old one must
        // not carry over.
        QVERIFY(!c.channel.is_connected());
    }
};

QTEST_GUILESS_MAIN(TestChannel)
#include "test_channel.moc"
