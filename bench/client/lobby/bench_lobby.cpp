// The lobby's work for one refresh of a list of 500 tables, as the server sends it:
// when the list's signature has changed, editing its rows and laying them out; when it
// has not, only the signature. Net's reading of the reply is measured on its own. The lobby
// refreshes every 7 s and on every "lobby:update", so the unchanged case is the common one.

#include "client/app/app_window.h"
#include "client/app/font_chain.h"
#include "client/services/endpoints.h"
#include "client/services/result_record.h"
#include "lobby/table_list.h"
#include "online_context.h"
#include "screen_clock.h"
#include "screen_registry.h"
#include "server/server_app.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorta;
namespace E = vorta::services::endpoints;

namespace {

constexpr int TABLES = 500;

QByteArray call(QNetworkAccessManager& nam, quint16 port, const QByteArray& method,
                const QString& path, const QJsonObject& body = {}, const QString& token = {}) {
    QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty()) req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = nam.sendCustomRequest(
        req, method,
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray out = reply->readAll();
    reply->deleteLater();
    return out;
}

// A server holding 500 open tables, one per user, and the body of its table list.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<server::ServerApp> app;
    QByteArray list_body;
    QJsonObject viewer;
    QString viewer_token;

    Fixture() {
        server::ServerConfig config;
        config.port = 0;
        config.data_dir = dir.path();
        config.passwords.ops = 1;
        config.passwords.mem_bytes = 8 * 1024;
        // 501 sign-ups from one address in a moment: the limits meant for people would refuse them.
        config.limits = server::RateLimits::none();
        app = std::make_unique<server::ServerApp>(config);
        if (!app->start()) qFatal("server did not start");
        (void)app->lobby().set_max_open_tables(TABLES);
        QNetworkAccessManager nam;
        for (int i = 0; i <= TABLES; ++i) {
            const QString name = QStringLiteral("oyuncu%1").arg(i);
            const QJsonObject up =
                QJsonDocument::fromJson(call(nam, app->port(), "POST", E::auth_signup(),
                                             {{"username", name},
                                              {"email", name + "@example.com"},
                                              {"password", "parola123"}}))
                    .object();
            const QString token = up.value("token").toString();
            if (i == TABLES) { // the one who looks at the lobby sits nowhere
                viewer = up.value("user").toObject();
                viewer_token = token;
                break;
            }
            call(nam, app->port(), "POST", E::tables(), {{"capacity", 4}}, token);
        }
        list_body = call(nam, app->port(), "GET", E::tables(), {}, viewer_token);
        // A refused sign-up or table would leave a short list, and every figure would be about it.
        if (QJsonDocument::fromJson(list_body).object().value("tables").toArray().size() != TABLES)
            qFatal("the server holds no list of %d tables: %s", TABLES,
                   list_body.left(200).constData());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The same list with one more player at the first table: another signature.
QByteArray with_one_more_seat(const QByteArray& body) {
    QJsonObject reply = QJsonDocument::fromJson(body).object();
    QJsonArray tables = reply.value("tables").toArray();
    QJsonObject first = tables.at(0).toObject();
    QJsonArray seats = first.value("seats").toArray();
    seats.append(
        QJsonObject{{"seatIndex", 3}, {"isAI", true}, {"aiName", "Bot 4"}, {"ready", true}});
    first["seats"] = seats;
    tables[0] = first;
    reply["tables"] = tables;
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

struct Lobby {
    services::Auth auth;
    services::NetworkClient net;
    services::GameState state{auth, net};
    QtScreenClock clock;
    OnlineContext ctx{auth, net, state, clock};
    AppWindow window;

    explicit Lobby(Fixture& f, const QString& cfg)
        : auth(cfg), net(auth, services::make_endpoint_config(services::BuildKind::desktop,
                                                              {"127.0.0.1", 1})) {
        auth.login_as(f.viewer_token, f.viewer);
        register_online_screens(window, ctx);
        window.resize(540, 960);
        window.show();
        window.go(ScreenId::TableList);
        QCoreApplication::processEvents();
    }
    TableList& screen() { return *qobject_cast<TableList*>(window.current_screen()); }
};

void refresh(benchmark::State& state, bool changes) {
    Fixture& f = fixture();
    Lobby lobby(f, f.dir.filePath(QStringLiteral("bench.cfg")));
    // Net hands the screen the result record; reading the body is Net's part (BM_read_reply).
    const QJsonObject replies[2] = {
        services::result_from_reply(200, f.list_body),
        services::result_from_reply(200, with_one_more_seat(f.list_body))};
    int turn = 0;
    // The first look builds every row; what is measured is a refresh after it.
    lobby.screen().show_list(replies[1], std::nullopt);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        lobby.screen().show_list(replies[changes ? (turn++ & 1) : 0], std::nullopt);
        // Layout, the deferred deletes of the old rows and the polish of the new ones.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = double(lobby.screen().table_list()->children().size());
}

void BM_lobby_refresh_list_changed(benchmark::State& state) {
    refresh(state, true);
}
void BM_lobby_refresh_list_unchanged(benchmark::State& state) {
    refresh(state, false);
}
// Net's part of every refresh: the reply body read into the result record.
void BM_read_reply(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(services::result_from_reply(200, f.list_body));
    state.counters["bytes"] = double(f.list_body.size());
}

// The first look at a lobby of 500 tables: every row is made, styled and laid out.
void BM_lobby_first_list(benchmark::State& state) {
    Fixture& f = fixture();
    const QJsonObject reply = services::result_from_reply(200, f.list_body);
    for (auto _ : state) {
        state.PauseTiming();
        auto lobby = std::make_unique<Lobby>(f, f.dir.filePath(QStringLiteral("first.cfg")));
        state.ResumeTiming();
        lobby->screen().show_list(reply, std::nullopt);
        QCoreApplication::processEvents();
        state.PauseTiming();
        lobby.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_read_reply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lobby_first_list)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_lobby_refresh_list_changed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lobby_refresh_list_unchanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fonts::apply_to_application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
