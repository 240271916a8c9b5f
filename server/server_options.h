#pragma once
// The command line of vorta-server.

#include "server_app.h"

#include <QStringList>

namespace vorta::server {

struct ServerOptions {
    ServerConfig config;
    QString grant_admin;     // non-empty: make this user an administrator and exit
    int max_open_tables = 0; // above 0: set the administrators' open-table limit and exit
    bool epoll_loop = true;  // the server's own epoll loop rather than Qt's
    // A TLS proxy stands in front, so a listener other than loopback is meant (the proxy
    // on another host or in another container reaches it there).
    bool behind_proxy = false;
    bool ok = true;
    QString message; // help text, version or the parse error
    bool exit_now = false;
};

ServerOptions parse_options(const QStringList& arguments);

// The line to print at start when the server listens where other machines reach it and no
// TLS proxy is said to stand in front: their passwords and tokens would travel in the
// clear. Empty when there is nothing to warn of.
QString plain_listener_warning(const ServerOptions& options);

} // namespace vorta::server
