/*
 * Builds the sign-in form and turns its buttons into service calls or a change of screen. The
 * constructor lays the column out and ends in open(), which shows a message left by the last
 * session or else asks the server for its health. Log-in and sign-up both pass through send() to
 * on_reply(), which shows the failure, or stores the sign-in, opens the channel and goes to the
 * table list. Replies arrive later, so each handler first asks the host whether this screen is
 * still the one shown.
 */
#include "login.h"

#include "client/app/font_chain.h"
#include "client/services/endpoints.h"
#include "client/services/result_record.h"
#include "client/services/texts.h"
#include "login_texts.h"
#include "online_context.h"
#include "protocol/names.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace vorta {
namespace body = protocol::body;

namespace T = login_texts;

Login::Login(ScreenHost& host, LoginServices services, QWidget* parent)
    : OnlinePage(parent), _host(host), _services(std::move(services)) {
    _column = new QWidget(this);
    auto* col = new QVBoxLayout(_column);
    col->setContentsMargins(0, 0, 0, 0);

    _title = new QLabel(QString::fromUtf8(T::TITLE), _column);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    // The object names set in this constructor are selectors in online_style::sheet(): "title",
    // "plainWarning", "status" and "bigOffline" each have a rule there, so a name changed in one
    // place only loses its look without an error.
    _title->setObjectName(QStringLiteral("title"));

    _unencrypted = new QLabel(QString::fromUtf8(T::NOT_ENCRYPTED), _column);
    _unencrypted->setAlignment(Qt::AlignCenter);
    _unencrypted->setWordWrap(true);
    _unencrypted->setObjectName(QStringLiteral("plainWarning"));
    // Decided once, when the screen is built; a later change of the connection's settings does not
    // reach this label.
    _unencrypted->setVisible(_services.unencrypted);

    auto field = [this](const char* hint) {
        auto* f = new QLineEdit(_column);
        f->setPlaceholderText(QString::fromUtf8(hint));
        return f;
    };
    _username = field(T::USERNAME_HINT);
    _email = field(T::EMAIL_HINT);
    _password = field(T::PASSWORD_HINT);
    _password->setEchoMode(QLineEdit::Password);

    _login = new QPushButton(QString::fromUtf8(T::LOGIN), _column);
    _signup = new QPushButton(QString::fromUtf8(T::SIGNUP), _column);
    _signup->setProperty(online_style::ROLE, QStringLiteral("secondary"));
    auto* pair = new QHBoxLayout();
    pair->addWidget(_login);
    pair->addWidget(_signup);

    _status = new QLabel(_column);
    _status->setWordWrap(true);
    _status->setAlignment(Qt::AlignCenter);
    _status->setObjectName(QStringLiteral("status"));

    _offline = new QPushButton(QString::fromUtf8(T::OFFLINE), _column);
    _offline->setObjectName(QStringLiteral("bigOffline"));

    col->addWidget(_title);
    col->addSpacing(24);
    col->addWidget(_unencrypted);
    col->addWidget(_username);
    col->addWidget(_email);
    col->addWidget(_password);
    col->addLayout(pair);
    col->addWidget(_status);
    col->addStretch(1);
    col->addWidget(_offline);

    auto* outer = new QHBoxLayout(this);
    outer->addStretch(1);
    // Stretches of 1, 8 and 1 give the column about eight tenths of the width, so apply_unit()
    // leaves the side margins at zero.
    outer->addWidget(_column, 8);
    outer->addStretch(1);

    connect(_login, &QPushButton::clicked, this, &Login::send_login);
    connect(_signup, &QPushButton::clicked, this, &Login::send_signup);
    connect(_offline, &QPushButton::clicked, this, [this] { _host.go(ScreenId::Offline); });
    // Enter in the password field is the login press; Tab walks down the column.
    connect(_password, &QLineEdit::returnPressed, this, &Login::send_login);
    QWidget::setTabOrder(_username, _email);
    QWidget::setTabOrder(_email, _password);
    QWidget::setTabOrder(_password, _login);
    QWidget::setTabOrder(_login, _signup);
    QWidget::setTabOrder(_signup, _offline);

    // The base constructor's restyle() ran before this class's part existed, so its virtual call
    // could not reach this override. Without the call here the spacing and margins would keep Qt's
    // defaults until a resize.
    apply_unit();
    // Comes last because a waiting message is written to _status at once.
    open();
}

QString Login::status() const {
    return _status->text();
}

void Login::set_status(const QString& text) {
    _status->setText(text);
}

// A waiting message ends the method before the health request is made, so a failed request cannot
// overwrite the reason the user was sent here. When the server answers well, the status stays as
// it is.
void Login::open() {
    const QString pending =
        _services.take_pending_message ? _services.take_pending_message() : QString();
    if (!pending.isEmpty()) {
        set_status(QString::fromUtf8(T::PENDING_PREFIX) + pending);
        return;
    }
    auto done = [this](const QJsonObject& result) {
        if (!_host.shows(this) || !services::is_failure(result)) return;
        // A server that is there but whose certificate was refused is not a missing
        // connection: the user is told why.
        if (services::failure_text(result) ==
            QString::fromUtf8(services::texts::certificate_refused))
            set_status(QString::fromUtf8(T::ERROR_PREFIX) + services::failure_text(result));
        else
            set_status(QString::fromUtf8(T::NO_INTERNET));
    };
    if (_services.get) {
        _services.get(services::endpoints::health(), this, done);
    } else {
        // Without the online services no server can be reached.
        QTimer::singleShot(0, this, [done] { done(services::result_from_reply(0, {})); });
    }
}

// The name or address is read from _email, whose hint offers both; _username serves sign-up alone.
// The password goes out untrimmed, because spaces at its ends may belong to it.
void Login::send_login() {
    send(services::endpoints::auth_login(),
         {{QLatin1String(body::email_or_username), _email->text().trimmed()},
          {QLatin1String(body::password), _password->text()}});
}

void Login::send_signup() {
    send(services::endpoints::auth_signup(),
         {{QLatin1String(body::username), _username->text().trimmed()},
          {QLatin1String(body::email), _email->text().trimmed()},
          {QLatin1String(body::password), _password->text()}});
}

// Shared by both buttons, so a log-in and a sign-up reply are handled alike. The screen is passed
// as the context, which ties the callback to its lifetime.
void Login::send(const QString& path, const QJsonObject& body) {
    auto done = [this](const QJsonObject& result) { on_reply(result); };
    if (_services.post) {
        _services.post(path, body, this, done);
    } else {
        // The made-up failure waits for the next turn of the event loop, so callers see a reply
        // that comes after send() returns, as from a network. With this as context, the timer's
        // call is dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, [done] { done(services::result_from_reply(0, {})); });
    }
}

void Login::on_reply(const QJsonObject& result) {
    // A second press's reply may come after the first one has moved on.
    if (!_host.shows(this)) return;
    if (services::is_failure(result)) {
        set_status(QString::fromUtf8(T::ERROR_PREFIX) + services::failure_text(result));
        return;
    }
    const QJsonValue token = result.value(QLatin1String(body::token));
    const QString token_text = token.isString()   ? token.toString()
                               : token.isDouble() ? QString::number(token.toDouble())
                                                  : QString();
    // The order matters: the token and user are stored before the channel opens, and both steps
    // come before the table list is shown.
    if (_services.login_as) _services.login_as(token_text, result.value("user").toObject());
    if (_services.connect_socket) _services.connect_socket();
    _host.go(ScreenId::TableList);
}

// Spacing and margins follow the page's unit: at 0.5 the column gets 11 px between its items and
// the page 60 px above and below.
void Login::apply_unit() {
    if (!_column) return;
    if (auto* col = _column->layout()) col->setSpacing(px(22));
    const int margin = px(120);
    if (layout()) layout()->setContentsMargins(0, margin, 0, margin);
}

// The hooks hold ctx by reference, so the context must outlive the returned struct and every
// screen that keeps a copy of it.
LoginServices login_services_for(OnlineContext& ctx) {
    LoginServices s;
    s.take_pending_message = [&ctx] { return ctx.auth.take_pending_message(); };
    s.get = [&ctx](const QString& path, QObject* context, LoginServices::Done done) {
        ctx.net.get_(path, context, std::move(done));
    };
    s.post = [&ctx](const QString& path, const QJsonObject& body, QObject* context,
                    LoginServices::Done done) {
        ctx.net.post(path, body, context, std::move(done));
    };
    s.login_as = [&ctx](const QString& token, const QJsonObject& user) {
        ctx.auth.login_as(token, user);
    };
    s.connect_socket = [&ctx] { ctx.net.connect_socket(); };
    s.unencrypted = ctx.net.config().plain_over_network();
    return s;
}

} // namespace vorta
