#include "epoll_dispatcher.h"
#include "server_app.h"
#include "server_options.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // The event loop is chosen before the application exists, so the options are read from
    // the plain arguments.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    vorta::server::ServerOptions options = vorta::server::parse_options(arguments);
    // With a thousand sockets open, an event loop that polls them all on every turn spends
    // most of the server's time asking. Failing epoll, Qt's plain Unix loop still beats the
    // GLib one, and the server needs nothing that GLib integration offers.
    if (!(options.epoll_loop && vorta::server::use_epoll_event_loop()) &&
        qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorta-server"));
    if (!options.ok || options.exit_now) {
        std::fprintf(options.ok ? stdout : stderr, "%s\n", qPrintable(options.message));
        return options.ok ? 0 : 2;
    }
    vorta::server::ServerApp server(options.config);
    if (!options.grant_admin.isEmpty()) {
        if (!server.start(false)) {
            std::fprintf(stderr, "vorta-server: %s\n", qPrintable(server.error()));
            return 1;
        }
        if (!server.accounts().grant_admin(options.grant_admin)) {
            std::fprintf(stderr, "vorta-server: no user named %s\n",
                         qPrintable(options.grant_admin));
            return 1;
        }
        std::printf("%s is now an administrator\n", qPrintable(options.grant_admin));
        return 0;
    }
    if (!server.start()) {
        std::fprintf(stderr, "vorta-server: %s\n", qPrintable(server.error()));
        return 1;
    }
    std::printf("vorta-server listening on %s:%u (%s front)\n",
                qPrintable(options.config.address.toString()), server.port(),
                qPrintable(vorta::server::front_kind_name(options.config.front)));
    std::fflush(stdout);
    return app.exec();
}
