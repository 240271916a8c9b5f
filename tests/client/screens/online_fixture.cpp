/*
 * Sets up a test person and the helpers that drive the screens. An account is made at the server
 * first; its token and user record then go through sign_in into a Player, whose own request log
 * and ticker are running once it is constructed. The widget helpers share one notion of
 * visibility, kept, so lookups pass over widgets that are being discarded.
 */
#include "online_fixture.h"

#include "client/services/endpoints.h"

namespace vorta::test {

SignIn sign_up(TestServer& server, const QString& name, bool admin) {
    const QString password = QStringLiteral("parola123");
    auto r = server.request("POST", services::endpoints::auth_signup(),
                            {{QStringLiteral("username"), name},
                             {QStringLiteral("email"), name + QStringLiteral("@example.com")},
                             {QStringLiteral("password"), password}});
    // The login replaces the sign-up's answer, so the token and user returned date from after the
    // promotion.
    if (admin) {
        server.make_admin(name);
        r = server.request(
            "POST", services::endpoints::auth_login(),
            {{QStringLiteral("emailOrUsername"), name}, {QStringLiteral("password"), password}});
    }
    return {r.json.value(QStringLiteral("token")).toString(),
            r.json.value(QStringLiteral("user")).toObject()};
}

Player::Player(quint16 port, const QString& name)
    : Player(services::make_endpoint_config(services::BuildKind::desktop,
                                            {QStringLiteral("127.0.0.1"), port}),
             name) {}

// Members initialise in the order the class declares them: `dir` must precede `auth`, which takes
// a path inside it.
Player::Player(const services::EndpointConfig& config, const QString& name)
    : auth(dir.filePath(name + QStringLiteral(".cfg"))), net(auth, config), state(auth, net) {
    state.set_router(&router);
    register_online_screens(window, ctx);
    window.resize(540, 960);
    window.show();
    QObject::connect(
        &net, &services::NetworkClient::request_sent, &window,
        [this](const QString& method, const QString& path) { requests << method + u' ' + path; });
    ticker.start(5);
}

Player::~Player() {
    // Members are destroyed in reverse order, `router` before `state`, so the pointer is cleared
    // while both still exist.
    state.set_router(nullptr);
    ticker.stop();
}

void Player::sign_in(const SignIn& who) {
    auth.login_as(who.token, who.user);
    net.connect_socket();
}

bool Player::wait_connected() {
    return QTest::qWaitFor([this] { return net.channel().namespace_connected(); }, 10000);
}

bool kept(const QWidget* w) {
    // A new child that was never shown also reports isHidden(); only the attribute tells an
    // explicit hide() apart. A null `w` counts as kept.
    for (; w; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    return true;
}

QList<QAbstractButton*> buttons_named(const QWidget* root, const QString& text) {
    QList<QAbstractButton*> out;
    if (!root) return out;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        // Skips what was hidden on purpose, including widgets on their way out.
        if (b->text() == text && kept(b)) out << b;
    return out;
}

QAbstractButton* button_named(const QWidget* root, const QString& text) {
    const auto all = buttons_named(root, text);
    return all.isEmpty() ? nullptr : all.front();
}

QStringList label_texts(const QWidget* root) {
    QStringList out;
    if (!root) return out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (!l->text().isEmpty() && kept(l)) out << l->text();
    return out;
}

void click(QAbstractButton* button) {
    // A failed check returns from this function only; the calling test runs on, marked as failed.
    QVERIFY(button);
    // Widgets added to a shown screen show once the event loop has run.
    QTRY_VERIFY2(button->isVisibleTo(button->window()), qPrintable(button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace vorta::test
