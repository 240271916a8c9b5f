#pragma once

// Where the client finds the game server, and how it talks to it. The host comes from
// the build (VORTA_SERVER_HOST in CMake), and the environment variable VORTA_SERVER or
// the option --server HOST[:PORT] override it, the option winning.
//
// Phones and browser pages always use TLS. A desktop build talks plain HTTP and
// WebSocket on port 6060 only to a server on this machine (a loopback address or
// "localhost"); every other host gets TLS on port 443 (or the port given) under
// "/velmora", with the certificate checked, so that no password or sign-in token
// crosses a network in the clear. --tls asks for TLS to this machine too (a proxy on
// loopback), --no-tls for plain to a trusted network; --ca-file FILE trusts the CA
// certificates in FILE (PEM) besides the system's.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace vorta::services {

enum class BuildKind {
    desktop,      // by host: plain to this machine, TLS to any other
    phone_or_web, // TLS, port 443, everything under "/velmora"
};

// The kind of the running build: phones and browser pages use TLS.
BuildKind current_build_kind();

// What a desktop build's command line asks for; phones and browsers use TLS whatever it says.
enum class Transport {
    by_host, // plain to a loopback host, TLS to every other
    tls,     // --tls
    plain,   // --no-tls
};

struct ServerAddress {
    QString host;
    std::optional<int> port;
    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// "HOST", "HOST:PORT", "[V6ADDR]" or "[V6ADDR]:PORT". Anything that would put more
// than a host and a port into the URL (a path, a user, a query) is refused.
std::optional<ServerAddress> parse_server_address(const QString& text);

// Whether the host is this machine: 127.0.0.0/8, ::1 (also as ::ffff:127.x.y.z) or
// "localhost" in any case. Any other name counts as another machine, even one that
// resolves to loopback, since its resolution can change.
bool is_loopback_host(const QString& host);

struct ServerChoice {
    ServerAddress address;
    Transport transport = Transport::by_host;
    // The file of --ca-file (empty when the option has no value).
    std::optional<QString> extra_ca_file;
    // Overrides that were given but could not be read, for the console.
    QStringList rejected;
};

// The option wins over the environment, the environment over the build default. Of
// --tls and --no-tls the last one given counts, and so of --ca-file.
ServerChoice choose_server(const QString& build_default, const QString& env_value,
                           const QStringList& args);

// The build default, VORTA_SERVER and the process's command line.
ServerChoice choose_server_from_environment(const QStringList& args);

struct EndpointConfig {
    BuildKind kind = BuildKind::desktop;
    QString base_url; // request URL = base_url + path
    QUrl ws_url;      // without the token
    bool tls = false;
    bool loopback = false; // the host is this machine
    // Trusted for this server besides the system's CA certificates.
    QList<QSslCertificate> extra_ca_certificates;
    // Passwords and tokens would cross a network unencrypted (only ever by --no-tls).
    bool plain_over_network() const { return !tls && !loopback; }
};

// The certificates of a PEM file; none when it cannot be read or holds none.
QList<QSslCertificate> read_ca_file(const QString& path);

// Whether the build and the command line's choice give TLS for this address.
bool uses_tls(BuildKind kind, const ServerAddress& address, Transport transport);

EndpointConfig make_endpoint_config(BuildKind kind, const ServerAddress& address,
                                    Transport transport = Transport::by_host);

// A browser page talks to the origin that served it, so that it needs no cross-origin
// rules: plain HTTP and WebSocket to a page that came plainly (the local server on
// loopback), TLS under "/velmora" to a page that came through TLS (behind the reverse
// proxy), and under "/velmora" too when the page's own path begins with it.
EndpointConfig endpoint_config_for_page(const QUrl& page);

// The configuration the service object uses: build kind, host (in a browser page, the
// page's origin), the command line's choice of transport and extra CA. Writes to the console which
// way it talks, a warning when that is plain over a network, and every override it could not use.
EndpointConfig endpoint_config_for_process(const QStringList& args);

} // namespace vorta::services
