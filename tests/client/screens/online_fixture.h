#pragma once
// One person's program against a real server in the test: the three services, a
// clock the test moves, and the window with every online screen registered. The
// realtime channel runs on its own ticker, as in the program.

#include "client/app/app_window.h"
#include "client/services/channel_ticker.h"
#include "manual_clock.h"
#include "online_context.h"
#include "screen_registry.h"
#include "server_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vorta::test {

using server::testing::TestServer;

// The user record and token that sign-up or login returned.
struct SignIn {
    QString token;
    QJsonObject user;
    QString id() const { return user.value(QStringLiteral("id")).toString(); }
};

// Signs a new user up (and makes an administrator of it when asked) straight at the server.
SignIn sign_up(TestServer& server, const QString& name, bool admin = false);

class Player {
public:
    Player(TestServer& server, const QString& name) : Player(server.port(), name) {}
    // Against whatever listens on this loopback port.
    Player(quint16 port, const QString& name);
    // With a configuration of its own, such as one that stands for another machine.
    Player(const services::EndpointConfig& config, const QString& name);
    ~Player();

    // Stores the sign-in and opens the channel, as a login does.
    void sign_in(const SignIn& who);
    // Opens a screen as the routing would.
    void open(ScreenId id) { window.go(id); }

    template <class Screen> Screen* screen() const {
        return qobject_cast<Screen*>(window.current_screen());
    }
    ScreenId shown() const { return window.current_id(); }
    // Waits until the channel has its namespace.
    bool wait_connected();
    // Every request this program sent, as "METHOD path", in order.
    QStringList requests;
    int count(const QString& request) const { return int(requests.count(request)); }

    QTemporaryDir dir;
    services::Auth auth;
    services::NetworkClient net;
    services::GameState state;
    ManualClock clock;
    OnlineContext ctx{auth, net, state, clock};
    AppWindow window;
    HostRouter router{window};
    services::ChannelTicker ticker{net};
};

// Not hidden on purpose, itself or by a parent: a widget on its way out is hidden
// before it is deleted, and a new one shows once the event loop has run.
bool kept(const QWidget* w);
// Every button under `root` with this text that is kept.
QList<QAbstractButton*> buttons_named(const QWidget* root, const QString& text);
QAbstractButton* button_named(const QWidget* root, const QString& text);
// Every kept label text under `root`, in widget order.
QStringList label_texts(const QWidget* root);
void click(QAbstractButton* button);

inline QString u8(const char* s) {
    return QString::fromUtf8(s);
}
// A request of `who` straight to the server, past every screen.
inline QJsonObject post(TestServer& server, const QString& path, const SignIn& who,
                        const QJsonObject& body = {}) {
    return server.request("POST", path, body, who.token).json;
}

} // namespace vorta::test
