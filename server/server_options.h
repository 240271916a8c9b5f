#pragma once
// The command line of vorta-server.

#include "server_app.h"

#include <QStringList>

namespace vorta::server {

struct ServerOptions {
    ServerConfig config;
    QString grant_admin; // non-empty: make this user an administrator and exit
    int max_open_tables = 0; // above 0: set the administrators' open-table limit and exit
    bool epoll_loop = true; // the server's own epoll loop rather than Qt's
    bool ok = true;
    QString message; // help text, version or the parse error
    bool exit_now = false;
};

ServerOptions parse_options(const QStringList& arguments);

} // namespace vorta::server
