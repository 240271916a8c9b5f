#include "server_app.h"
#include "server_options.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // Qt's plain Unix event loop: with a thousand sockets open, every turn of the GLib loop
    // costs noticeably more, and the server needs nothing that GLib integration offers.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorta-server"));
    vorta::server::ServerOptions options = vorta::server::parse_options(app.arguments());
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
    std::printf("vorta-server listening on %s:%u\n", qPrintable(options.config.address.toString()),
                server.port());
    std::fflush(stdout);
    return app.exec();
}
