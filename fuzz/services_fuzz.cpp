// One fuzz entry for everything the online services take from the server: the
// channel's frames (with the store listening, as in the program), reply bodies, and
// game and table documents. The first byte chooses which; the rest is the input.
//
// Besides "does not crash", each mode checks the rules that other code relies on, so
// the fuzzer also finds inputs that leave the services in a state nobody expects.

#include "client/services/auth.h"
#include "client/services/channel_transport.h"
#include "client/services/documents.h"
#include "client/services/game_state.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "client/services/screen_router.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace vorta::services;

namespace {

[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "fuzz: rule broken: %s\n", rule);
    std::abort();
}
#define FUZZ_REQUIRE(cond)                                                                         \
    do {                                                                                           \
        if (!(cond)) broken(#cond);                                                                \
    } while (false)

struct NullRouter : ScreenRouter {
    void switch_to(OnlineScreen, SwitchTiming) override {}
};

// The process-long pieces: an application object (Qt wants one before any network
// object) and a scratch folder for auth.cfg, which a forced logout rewrites.
struct Process {
    Process() : app(argc, argv) {}
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app;
    QTemporaryDir dir;
};
Process* process = nullptr;

EndpointConfig loopback_config() {
    EndpointConfig c;
    c.base_url = QStringLiteral("http://127.0.0.1:1");
    c.ws_url = QUrl(QStringLiteral("ws://127.0.0.1:1/socket.io/?EIO=4&transport=websocket"));
    return c;
}

// Reads every view a screen reads, so that each reader meets the hostile values.
void read_documents(const QJsonObject& table, const QJsonObject& game, const QJsonObject& engine) {
    const TableDoc t{table};
    (void)t.name();
    (void)t.status();
    (void)t.is_closed();
    (void)t.rules();
    (void)t.capacity();
    for (const SeatRecord& s : t.seats())
        (void)(s.user_id() + s.username() + s.ai_name() + QString::number(s.seat_index()));
    (void)(t.creator_id() + t.creator_name() + t.current_game() + t.created_at());
    const GameDoc g{game};
    (void)(g.id() + g.status() + g.table());
    for (const PlayerRecord& p : g.players())
        (void)(p.user_id() + p.name() + p.ai_name() + QString::number(p.seat()));
    const EngineView e{engine};
    const int turn = e.current_turn_seat();
    (void)e.hand_of(turn);
    const PresenceRecord presence{table};
    (void)(presence.username() + presence.at() + presence.table_name());
    const SettingsRecord settings{table};
    (void)(settings.max_open_tables() + settings.open_count());
}

void check_store(const GameState& state) {
    // The store's own rule: `engine` is always the game's engineState.
    FUZZ_REQUIRE(state.engine() == json_object(state.game().value(QLatin1String("engineState"))));
    // No seat (also a hostile negative one): no cards and never the turn.
    if (state.my_seat() < 0) {
        FUZZ_REQUIRE(state.hand().isEmpty());
        FUZZ_REQUIRE(!state.is_my_turn());
    }
    read_documents(state.table, state.game(), state.engine());
}

void check_channel(RealtimeChannel& channel) {
    // Frames may only wait while they cannot be sent.
    if (channel.namespace_connected()) {
        FUZZ_REQUIRE(channel.pending().isEmpty());
        FUZZ_REQUIRE(channel.is_connected());
    }
    if (!channel.wants_socket()) FUZZ_REQUIRE(!channel.is_connected());
}

// Lines are frames as the server would send them; a few lines steer the other side:
// "!close" closes the socket from the server, "!tick" lets 1.0 s pass, "!emit" sends
// an event, "!join" puts the store in a table and a game, "!connect" signs in again.
void fuzz_channel(const QByteArray& input) {
    Auth auth(process->dir.filePath(QStringLiteral("auth.cfg")));
    auth.login_as(QStringLiteral("tok"), {{QStringLiteral("id"), QStringLiteral("me")}});
    NetworkClient net(auth, loopback_config(), std::make_unique<MemoryTransport>());
    GameState state(auth, net);
    NullRouter router;
    state.set_router(&router);
    auto& mem = static_cast<MemoryTransport&>(net.channel().transport());
    net.connect_socket();
    for (const QByteArray& line : input.split('\n')) {
        if (line == "!close") {
            mem.server_close();
        } else if (line == "!tick") {
            net.update(1.0);
        } else if (line == "!emit") {
            net.emit_event(QStringLiteral("game:chat"),
                           {{QStringLiteral("text"), QStringLiteral("x")}});
        } else if (line == "!join") {
            state.current_game_id = QStringLiteral("g");
            state.current_table_id = QStringLiteral("t");
        } else if (line == "!connect") {
            auth.login_as(QStringLiteral("tok"), {{QStringLiteral("id"), QStringLiteral("me")}});
            net.connect_socket();
        } else {
            mem.push_frame(QString::fromUtf8(line));
            net.update(0.016);
        }
        check_channel(net.channel());
        check_store(state);
    }
    // Every ping that was read got its answer, and only frames we mean were sent.
    for (const QString& sent : mem.sent)
        FUZZ_REQUIRE(sent == QLatin1String("3") || sent == QLatin1String("40") ||
                     sent.startsWith(QLatin1String("42[")));
}

// Two bytes of status, then the body.
void fuzz_reply(const QByteArray& input) {
    if (input.size() < 2) return;
    const int status =
        (static_cast<unsigned char>(input[0]) << 8 | static_cast<unsigned char>(input[1])) % 700;
    const QByteArray body = input.mid(2);
    const QJsonObject r = result_from_reply(status, body);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    const bool is_object = err.error == QJsonParseError::NoError && doc.isObject();
    if (!is_object || status >= 400) {
        FUZZ_REQUIRE(is_failure(r));
        FUZZ_REQUIRE(!failure_text(r).isEmpty());
        FUZZ_REQUIRE(json_int(r.value(QLatin1String("code")), -1) == status);
    } else {
        // A success is the parsed object, untouched.
        FUZZ_REQUIRE(r == doc.object());
    }
}

// A JSON document given to the store as a table push, a game push and a chat line.
void fuzz_documents(const QByteArray& input) {
    const QJsonDocument doc = QJsonDocument::fromJson(input);
    const QJsonValue value = doc.isObject()  ? QJsonValue(doc.object())
                             : doc.isArray() ? QJsonValue(doc.array())
                                             : QJsonValue();
    Auth auth(process->dir.filePath(QStringLiteral("docs.cfg")));
    if (!auth.is_logged_in())
        auth.login_as(QStringLiteral("tok"), {{QStringLiteral("id"), QStringLiteral("me")}});
    NetworkClient net(auth, loopback_config(), std::make_unique<MemoryTransport>());
    GameState state(auth, net);
    state.handle_event(QStringLiteral("table:state"), {{QStringLiteral("table"), value}});
    state.handle_event(QStringLiteral("game:state"), {{QStringLiteral("game"), value}});
    check_store(state);
    FUZZ_REQUIRE(state.current_game_id == document_id(state.game()));
    FUZZ_REQUIRE(state.current_table_id == document_id(state.table));
    (void)GameState::_uid_of(value);
    if (doc.isObject()) read_documents(doc.object(), doc.object(), doc.object());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!process) process = new Process;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!process) LLVMFuzzerInitialize(nullptr, nullptr);
    if (size == 0) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1,
                           static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        fuzz_channel(input);
        break;
    case 1:
        fuzz_reply(input);
        break;
    default:
        fuzz_documents(input);
        break;
    }
    // No event loop runs here: what the objects of this input posted (deferred
    // deletions above all) is handled now, or it would pile up across inputs.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
