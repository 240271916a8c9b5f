/*
 * Works out where the client connects and whether it uses TLS. On a desktop or phone the address
 * starts as the build default, is replaced by a valid VORTA_SERVER and then by a valid --server,
 * and make_endpoint_config turns it into the HTTP and websocket URLs. In a browser the page's own
 * URL decides instead. Values that cannot be parsed do not stop the start: they are collected,
 * reported on the console, and the address chosen before them stays.
 */
#include "client/services/endpoint_config.h"

#include "client/services/texts.h"

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cstdio>

#ifdef Q_OS_WASM
#include <emscripten/val.h>
#endif

#ifndef VORTA_DEFAULT_SERVER_HOST
#define VORTA_DEFAULT_SERVER_HOST "127.0.0.1"
#endif

namespace vorta::services {
namespace {

constexpr int desktop_port = 6060;
constexpr int tls_port = 443;
const QString socket_path_and_query = QStringLiteral("/socket.io/?EIO=4&transport=websocket");

std::optional<int> parse_port(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    // toInt would accept a leading plus sign, so "+80" is refused separately; 0 and 65536 fall
    // outside the range.
    if (!ok || port < 1 || port > 65535 || text.startsWith(QLatin1Char('+'))) return std::nullopt;
    return port;
}

// An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1" becomes
// "[::1]". Other hosts have no colon and pass unchanged.
QString host_for_url(const QString& host) {
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

void console_line(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe or file is buffered in blocks; the flush lets the line appear at once.
    std::fflush(stdout);
}

} // namespace

QList<QSslCertificate> read_ca_file(const QString& path) {
    if (path.isEmpty()) return {};
    // FixedString takes the path literally, so characters such as * in a file name do not act as a
    // pattern.
    return QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

BuildKind current_build_kind() {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS) || defined(Q_OS_WASM)
    return BuildKind::phone_or_web;
#else
    return BuildKind::desktop;
#endif
}

// Accepts a host with an optional port, and an IPv6 address only in brackets: "[::1]:7000" gives
// host "::1" and port 7000. The host is stored without brackets; host_for_url puts them back. A
// missing port stays unset, since its default depends on TLS, which is decided later.
std::optional<ServerAddress> parse_server_address(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    ServerAddress out;
    QString port_text;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0) return std::nullopt;
        out.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) return std::nullopt;
            port_text = rest.mid(1);
        }
        QHostAddress v6;
        if (!v6.setAddress(out.host) || v6.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    } else {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            // A second colon means an IPv6 address without brackets, where the port could not be
            // told from the address.
            if (text.indexOf(QLatin1Char(':'), colon + 1) >= 0) return std::nullopt;
            out.host = text.left(colon);
            port_text = text.mid(colon + 1);
        } else {
            out.host = text;
        }
        // Host names and IPv4 addresses only: no user part, path, query or spaces.
        static const QRegularExpression host_re(
            QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
        if (!host_re.match(out.host).hasMatch()) return std::nullopt;
    }
    if (out.host.isEmpty()) return std::nullopt;
    // Null means that no colon was given, empty that nothing follows it. So "host" passes without
    // a port, while "host:" reaches parse_port and is refused.
    if (!port_text.isNull()) {
        out.port = parse_port(port_text);
        if (!out.port) return std::nullopt;
    }
    return out;
}

// Each valid source replaces the address as a whole, so a port never carries over: default
// "a:7000" with VORTA_SERVER "b" gives b without a port. An empty env_value counts as not set.
ServerChoice choose_server(const QString& build_default, const QString& env_value,
                           const QStringList& args) {
    ServerChoice choice;
    choice.address = parse_server_address(build_default)
                         .value_or(ServerAddress{QStringLiteral("127.0.0.1"), {}});
    if (!env_value.isEmpty()) {
        if (auto a = parse_server_address(env_value))
            choice.address = *a;
        else
            choice.rejected << env_value;
    }
    // The last of each on the line counts; options with a value in either form:
    // "--server X" or "--server=X".
    std::optional<QString> option;
    // Matches one option and stores its value. In the two-word form it moves i on, so the loop
    // does not read the value as an option of its own, even if it looks like one. A name at the
    // end of the line yields an empty value. Requiring "=" after the name keeps "--serverX" from
    // matching.
    auto value_of = [&](qsizetype& i, QLatin1String name, std::optional<QString>& out) {
        const QString& a = args.at(i);
        if (a == name) {
            out = i + 1 < args.size() ? args.at(++i) : QString();
            return true;
        }
        if (a.startsWith(name) && a.mid(name.size()).startsWith(QLatin1Char('='))) {
            out = a.mid(name.size() + 1);
            return true;
        }
        return false;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (value_of(i, QLatin1String("--server"), option) ||
            value_of(i, QLatin1String("--ca-file"), choice.extra_ca_file))
            continue;
        if (a == QLatin1String("--tls"))
            choice.transport = Transport::tls;
        else if (a == QLatin1String("--no-tls"))
            choice.transport = Transport::plain;
    }
    // Parsed after the loop, so just the last --server is judged, and an earlier bad one is not
    // reported. A bad last one leaves the address from VORTA_SERVER or the build default in place.
    if (option) {
        if (auto a = parse_server_address(*option))
            choice.address = *a;
        else
            choice.rejected << *option;
    }
    return choice;
}

ServerChoice choose_server_from_environment(const QStringList& args) {
    return choose_server(
        QStringLiteral(VORTA_DEFAULT_SERVER_HOST),
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("VORTA_SERVER")), args);
}

bool is_loopback_host(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// Phone and web builds use TLS whatever the transport says. On a desktop --tls or --no-tls
// decides, and without either everything but a loopback host gets TLS.
bool uses_tls(BuildKind kind, const ServerAddress& address, Transport transport) {
    if (kind == BuildKind::phone_or_web) return true;
    switch (transport) {
    case Transport::tls:
        return true;
    case Transport::plain:
        return false;
    case Transport::by_host:
        break;
    }
    return !is_loopback_host(address.host);
}

EndpointConfig make_endpoint_config(BuildKind kind, const ServerAddress& address,
                                    Transport transport) {
    EndpointConfig c;
    c.kind = kind;
    c.tls = uses_tls(kind, address, transport);
    c.loopback = is_loopback_host(address.host);
    const QString host = host_for_url(address.host);
    if (c.tls) {
        const int port = address.port.value_or(tls_port);
        const QString authority =
            port == tls_port ? host : host + QLatin1Char(':') + QString::number(port);
        c.base_url = QStringLiteral("https://") + authority + QStringLiteral("/velmora");
        c.ws_url = QUrl(QStringLiteral("wss://") + authority + QStringLiteral("/velmora") +
                        socket_path_and_query);
    } else {
        const QString authority =
            host + QLatin1Char(':') + QString::number(address.port.value_or(desktop_port));
        c.base_url = QStringLiteral("http://") + authority;
        c.ws_url = QUrl(QStringLiteral("ws://") + authority + socket_path_and_query);
    }
    return c;
}

EndpointConfig endpoint_config_for_page(const QUrl& page) {
    EndpointConfig c;
    c.kind = BuildKind::phone_or_web;
    c.tls = page.scheme() == QLatin1String("https");
    c.loopback = is_loopback_host(page.host());
    const QString prefix = QStringLiteral("/velmora");
    const QString path = page.path();
    // An https page gets the prefix whatever its path. An http page gets it just when it was
    // itself served from below it; the added slash keeps a path like "/velmorax" from counting.
    const bool prefixed = c.tls || path == prefix || path.startsWith(prefix + QLatin1Char('/'));
    const int default_port = c.tls ? tls_port : 80;
    const int port = page.port(default_port);
    QString authority = host_for_url(page.host());
    if (port != default_port) authority += QLatin1Char(':') + QString::number(port);
    const QString root = authority + (prefixed ? prefix : QString());
    c.base_url = (c.tls ? QStringLiteral("https://") : QStringLiteral("http://")) + root;
    c.ws_url = QUrl((c.tls ? QStringLiteral("wss://") : QStringLiteral("ws://")) + root +
                    socket_path_and_query);
    return c;
}

EndpointConfig endpoint_config_for_process(const QStringList& args) {
#ifdef Q_OS_WASM
    // The page talks to the origin that served it; --server and VORTA_SERVER do not apply.
    Q_UNUSED(args);
    const std::string href = emscripten::val::global("location")["href"].as<std::string>();
    return endpoint_config_for_page(QUrl(QString::fromStdString(href)));
#endif
    const ServerChoice choice = choose_server_from_environment(args);
    for (const QString& bad : choice.rejected)
        console_line(QString::fromUtf8(texts::bad_server_override) + QStringLiteral(": ") + bad);
    EndpointConfig c = make_endpoint_config(current_build_kind(), choice.address, choice.transport);
    // A file that yields no certificates is reported, and the start goes on with an empty list.
    if (choice.extra_ca_file) {
        c.extra_ca_certificates = read_ca_file(*choice.extra_ca_file);
        if (c.extra_ca_certificates.isEmpty())
            console_line(QString::fromUtf8(texts::bad_ca_file) + QStringLiteral(": ") +
                         *choice.extra_ca_file);
    }
    if (c.tls) {
        console_line(QString::fromUtf8(texts::tls_mode_line).arg(c.base_url));
    } else {
        console_line(QString::fromUtf8(texts::desktop_mode_line));
        if (c.plain_over_network())
            console_line(QString::fromUtf8(texts::plain_over_network_warning).arg(c.base_url));
    }
    return c;
}

} // namespace vorta::services
