#pragma once
// The screen of a signed-out user: log in, sign up, or play offline against the bots.

#include "client/app/screen_host.h"
#include "login_services.h"
#include "online_style.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vorta {

class Login : public OnlinePage {
    Q_OBJECT
public:
    Login(ScreenHost& host, LoginServices services, QWidget* parent = nullptr);

    QLineEdit* username_field() const { return _username; }
    QLineEdit* email_field() const { return _email; }
    QLineEdit* password_field() const { return _password; }
    QPushButton* login_button() const { return _login; }
    QPushButton* signup_button() const { return _signup; }
    QPushButton* offline_button() const { return _offline; }
    QString status() const;
    // The mark of an unencrypted connection; hidden while the connection is safe.
    QLabel* unencrypted_mark() const { return _unencrypted; }

protected:
    void apply_unit() override;

private:
    void open();
    void send_login();
    void send_signup();
    void send(const QString& path, const QJsonObject& body);
    void on_reply(const QJsonObject& result);
    void set_status(const QString& text);

    ScreenHost& _host;
    LoginServices _services;
    QWidget* _column = nullptr;
    QLabel* _title = nullptr;
    QLabel* _unencrypted = nullptr;
    QLineEdit* _username = nullptr;
    QLineEdit* _email = nullptr;
    QLineEdit* _password = nullptr;
    QPushButton* _login = nullptr;
    QPushButton* _signup = nullptr;
    QLabel* _status = nullptr;
    QPushButton* _offline = nullptr;
};

} // namespace vorta
