#pragma once

// Where the client finds the game server. The kind of build fixes the scheme, the
// path prefix and the default port; the host comes from the build (VORTA_SERVER_HOST
// in CMake), and the environment variable VORTA_SERVER or the option
// --server HOST[:PORT] override it, the option winning.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace vorta::services {

enum class BuildKind {
    desktop,      // plain HTTP and WebSocket, port 6060, no prefix
    phone_or_web, // TLS, port 443, everything under "/velmora"
};

// The kind of the running build: phones and browser pages use TLS.
BuildKind current_build_kind();

struct ServerAddress {
    QString host;
    std::optional<int> port;
    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// "HOST", "HOST:PORT", "[V6ADDR]" or "[V6ADDR]:PORT". Anything that would put more
// than a host and a port into the URL (a path, a user, a query) is refused.
std::optional<ServerAddress> parse_server_address(const QString& text);

struct ServerChoice {
    ServerAddress address;
    // Overrides that were given but could not be read, for the console.
    QStringList rejected;
};

// The option wins over the environment, the environment over the build default.
ServerChoice choose_server(const QString& build_default, const QString& env_value,
                           const QStringList& args);

// The build default, VORTA_SERVER and the process's command line.
ServerChoice choose_server_from_environment(const QStringList& args);

struct EndpointConfig {
    BuildKind kind = BuildKind::desktop;
    QString base_url; // request URL = base_url + path
    QUrl ws_url;      // without the token
};

EndpointConfig make_endpoint_config(BuildKind kind, const ServerAddress& address);

// A browser page talks to the origin that served it, so that it needs no cross-origin
// rules: plain HTTP and WebSocket to a page that came plainly (the local server on
// loopback), TLS under "/velmora" to a page that came through TLS (behind the reverse
// proxy), and under "/velmora" too when the page's own path begins with it.
EndpointConfig endpoint_config_for_page(const QUrl& page);

// The configuration the service object uses: build kind, then host (in a browser page, the
// page's origin). Writes the desktop line to the console when that configuration is taken.
EndpointConfig endpoint_config_for_process(const QStringList& args);

} // namespace vorta::services
