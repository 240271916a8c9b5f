#include "login.h"

#include "app/font_chain.h"
#include "login_texts.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace vorta {

namespace T = login_texts;

namespace {

QString error_text(const QJsonValue& error) {
    if (error.isString()) return error.toString();
    if (error.isDouble()) return QString::number(error.toDouble());
    if (error.isBool()) return error.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("?");
}

} // namespace

Login::Login(ScreenHost& host, LoginServices services, QWidget* parent)
    : QWidget(parent), _host(host), _services(std::move(services)) {
    setObjectName(QStringLiteral("login"));
    _column = new QWidget(this);
    auto* col = new QVBoxLayout(_column);
    col->setContentsMargins(0, 0, 0, 0);

    _title = new QLabel(QString::fromUtf8(T::TITLE), _column);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    _title->setObjectName(QStringLiteral("title"));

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
    _signup->setObjectName(QStringLiteral("secondary"));
    auto* pair = new QHBoxLayout();
    pair->addWidget(_login);
    pair->addWidget(_signup);

    _status = new QLabel(_column);
    _status->setWordWrap(true);
    _status->setAlignment(Qt::AlignCenter);
    _status->setObjectName(QStringLiteral("status"));

    _offline = new QPushButton(QString::fromUtf8(T::OFFLINE), _column);
    _offline->setObjectName(QStringLiteral("offline"));

    col->addWidget(_title);
    col->addSpacing(24);
    col->addWidget(_username);
    col->addWidget(_email);
    col->addWidget(_password);
    col->addLayout(pair);
    col->addWidget(_status);
    col->addStretch(1);
    col->addWidget(_offline);

    auto* outer = new QHBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(_column, 8);
    outer->addStretch(1);

    connect(_login, &QPushButton::clicked, this, &Login::send_login);
    connect(_signup, &QPushButton::clicked, this, &Login::send_signup);
    connect(_offline, &QPushButton::clicked, this, [this] { _host.go(ScreenId::Offline); });

    apply_sizes();
    open();
}

QString Login::status() const {
    return _status->text();
}

void Login::set_status(const QString& text) {
    _status->setText(text);
}

void Login::open() {
    const QString pending =
        _services.take_pending_message ? _services.take_pending_message() : QString();
    if (!pending.isEmpty()) {
        set_status(QString::fromUtf8(T::PENDING_PREFIX) + pending);
        return;
    }
    auto done = [this](const QJsonObject& result) {
        if (result.contains(QStringLiteral("error"))) set_status(QString::fromUtf8(T::NO_INTERNET));
    };
    if (_services.get) {
        _services.get(QStringLiteral("/health"), this, done);
    } else {
        // Without the online services no server can be reached.
        QTimer::singleShot(0, this, [done] {
            done(QJsonObject{{QStringLiteral("error"), QString::fromUtf8(T::BAD_JSON)}});
        });
    }
}

void Login::send_login() {
    send(QStringLiteral("/api/auth/login"),
         {{QStringLiteral("emailOrUsername"), _email->text().trimmed()},
          {QStringLiteral("password"), _password->text()}});
}

void Login::send_signup() {
    send(QStringLiteral("/api/auth/signup"),
         {{QStringLiteral("username"), _username->text().trimmed()},
          {QStringLiteral("email"), _email->text().trimmed()},
          {QStringLiteral("password"), _password->text()}});
}

void Login::send(const QString& path, const QJsonObject& body) {
    auto done = [this](const QJsonObject& result) { on_reply(result); };
    if (_services.post) {
        _services.post(path, body, this, done);
    } else {
        QTimer::singleShot(0, this, [done] {
            done(QJsonObject{{QStringLiteral("error"), QString::fromUtf8(T::BAD_JSON)}});
        });
    }
}

void Login::on_reply(const QJsonObject& result) {
    if (result.contains(QStringLiteral("error"))) {
        set_status(QString::fromUtf8(T::ERROR_PREFIX) +
                   error_text(result.value(QStringLiteral("error"))));
        return;
    }
    const QJsonValue token = result.value(QStringLiteral("token"));
    const QString token_text = token.isString()   ? token.toString()
                               : token.isDouble() ? QString::number(token.toDouble())
                                                  : QString();
    if (_services.login_as) _services.login_as(token_text, result.value("user").toObject());
    if (_services.connect_socket) _services.connect_socket();
    _host.go(ScreenId::TableList);
}

void Login::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    apply_sizes();
}

void Login::apply_sizes() {
    // Sizes follow the window like the painted screens' canvas units do.
    const double u = std::max(0.25, width() / 1080.0);
    auto px = [u](double units) { return QString::number(std::max(9, int(units * u))); };
    setStyleSheet(
        QStringLiteral("QLabel#title { color: #f2c84b; font-weight: bold; font-size: %1px; }"
                       "QLineEdit { background: rgba(0,0,0,90); color: #f4f1e6;"
                       "  border: 2px solid rgba(242,200,75,120); border-radius: %4px;"
                       "  padding: %5px; font-size: %2px; min-height: %6px; }"
                       "QLineEdit:focus { border-color: #f2c84b; }"
                       "QPushButton { background: #f2c84b; color: #1b1b12; font-weight: bold;"
                       "  border: none; border-radius: %4px; font-size: %3px; min-height: %6px; }"
                       "QPushButton:pressed { background: #c9a235; }"
                       "QPushButton#secondary { background: #3d6b52; color: #f4f1e6; }"
                       "QPushButton#offline { background: #2f9e57; color: #ffffff;"
                       "  min-height: %7px; }"
                       "QLabel#status { color: #ffd27a; font-size: %2px; }")
            .arg(px(64), px(34), px(36), px(16), px(14), px(84), px(110)));
    if (auto* col = _column->layout()) col->setSpacing(std::max(4, int(22 * u)));
    const int margin = std::max(8, int(120 * u));
    layout()->setContentsMargins(0, margin, 0, margin);
}

void Login::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRadialGradient g(QPointF(width() / 2.0, height() * 0.35), std::max(width(), height()));
    g.setColorAt(0.0, QColor(28, 110, 62));
    g.setColorAt(1.0, QColor(8, 44, 24));
    p.fillRect(rect(), g);
}

} // namespace vorta
