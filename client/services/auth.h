#pragma once

// The signed-in user: the bearer token and the user record that came with it, kept
// in auth.cfg in the per-user data folder so that a restart resumes the sign-in.

#include "client/services/documents.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

namespace vorta::services {

class Auth : public QObject {
    Q_OBJECT
public:
    // Whether the file at a path can be read. Tests fail it the way a lost access right or a
    // broken disk would: file modes alone cannot, since root reads every file.
    using ReadCheck = std::function<bool(const QString& path)>;
    static bool can_read(const QString& path);

    // Loads `cfg_path` once; a missing or unreadable file means signed out.
    explicit Auth(QString cfg_path = default_cfg_path(), QObject* parent = nullptr);
    Auth(QString cfg_path, const ReadCheck& readable, QObject* parent = nullptr);

    // auth.cfg in the per-user data folder.
    static QString default_cfg_path();

    const QString& token() const { return _token; }
    const QJsonObject& user() const { return _user; }
    UserRecord user_record() const { return UserRecord{_user}; }
    const QString& cfg_path() const { return _cfg_path; }

    bool is_logged_in() const { return !_token.isEmpty(); }
    void login_as(const QString& token, const QJsonObject& user);
    void logout();
    // The record the server gives now for the signed-in user replaces the one of the login,
    // so that what changed since (an administrator's rights) counts without a new login. A
    // record of anybody else (a reply that comes after a logout or another login) is
    // dropped. True when the stored record changed.
    bool refresh_user(const QJsonObject& user);

    // One message for the login screen, shown once; never written to the file.
    QString pending_message;
    // What the login screen calls when it opens: the message, and it is gone.
    QString take_pending_message() { return std::exchange(pending_message, QString()); }

signals:
    void changed();

private:
    void load(const ReadCheck& readable);
    // Failures to write are not reported: the in-memory state serves the rest of the run.
    void save() const;

    QString _cfg_path;
    QString _token;
    QJsonObject _user;
};

} // namespace vorta::services
