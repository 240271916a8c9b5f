#pragma once
// What the login screen needs from the online services. Each hook may be left empty;
// an empty request hook behaves like a server that cannot be reached.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>

namespace vorta {

struct LoginServices {
    // A result record: the parsed reply, or an object with "error".
    using Done = std::function<void(const QJsonObject& result)>;

    // Reads and clears the message a forced logout left for this screen.
    std::function<QString()> take_pending_message;
    // GET with the screen as context: a reply after the screen is gone is dropped.
    std::function<void(const QString& path, QObject* context, Done done)> get;
    std::function<void(const QString& path, const QJsonObject& body, QObject* context, Done done)>
        post;
    std::function<void(const QString& token, const QJsonObject& user)> login_as;
    std::function<void()> connect_socket;
    // The connection to the server crosses a network unencrypted: the screen says so.
    bool unencrypted = false;
};

struct OnlineContext;
// The hooks served by the program's online services.
LoginServices login_services_for(OnlineContext& ctx);

} // namespace vorta
