// Result records, endpoint configuration and the tolerant reading of server documents.

#include "client/services/documents.h"
#include "client/services/endpoint_config.h"
#include "client/services/endpoints.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "client/services/table_link.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vorta::services;

namespace {
// Malformed text gives an empty object and no error, so a mistake in a literal shows up as missing
// keys in the comparison that uses it.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}
// A JSON document has to be an object or an array for QJsonDocument, so a bare value is wrapped
// and taken out again: 3.9 is parsed as [3.9]. Text that doesn't parse gives an undefined value.
QJsonValue val(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}
} // namespace

// The functions under test are called with plain values and their results compared. No request is
// sent, so the server replies in the rows are made up from a status and a body.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    // A private table's links, as a desktop passes one to the program or a browser opens the
    // page; and the program's own links read back to the same code.
    void table_links_data() {
        // Codes come out in capitals however the link writes them, and anything that isn't a table
        // link with a proper code gives an empty text.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("code");
        QTest::newRow("desktop link") << "vorta:masa/ABC234"
                                      << "ABC234";
        QTest::newRow("desktop link with slashes") << "vorta://masa/abc234/"
                                                   << "ABC234";
        QTest::newRow("scheme in capitals") << "VORTA:MASA/ABC234"
                                            << "ABC234";
        QTest::newRow("page address") << "https://oyun.example/velmora/?masa=abc234"
                                      << "ABC234";
        // The code is looked up by its key, so its place among the other query keys doesn't
        // matter.
        QTest::newRow("page address among other keys")
            << "http://127.0.0.1:6060/?dil=tr&masa=XY7K2M"
            << "XY7K2M";
        QTest::newRow("page without a code") << "https://oyun.example/velmora/"
                                             << "";
        QTest::newRow("another link of the scheme") << "vorta:oyun/ABC234"
                                                    << "";
        // What stands in the code's place is checked before it is returned; characters that can't
        // be part of a code make the whole link count as none.
        QTest::newRow("not a code") << "vorta:masa/<script>"
                                    << "";
        QTest::newRow("plain argument") << "--server"
                                        << "";
    }
    void table_links() {
        QFETCH(QString, link);
        QFETCH(QString, code);
        // Each link goes through three readings: on its own, as a program argument, and as the
        // address of the page.
        QCOMPARE(table_link::code_in(link), code);
        // Among the arguments only the program's own scheme counts, in either case. A page address
        // given there yields nothing, although `code_in` would find a code in it.
        QCOMPARE(table_link::code_at_start({QStringLiteral("vorta"), link}, {}),
                 link.startsWith(u'v', Qt::CaseInsensitive) ? code : QString());
        QCOMPARE(table_link::code_at_start({QStringLiteral("vorta")}, link),
                 code); // the page's own address
    }
    // Writing and reading have to agree: a link that one player copies must give the next one the
    // same code.
    void table_links_read_back() {
        QCOMPARE(table_link::code_in(table_link::desktop_link("QW3RTY")), QStringLiteral("QW3RTY"));
        // One base has no path and the other ends in a folder, so the joining is tried in both
        // forms.
        for (const char* base : {"http://127.0.0.1:6060", "https://oyun.example/velmora"})
            QCOMPARE(table_link::code_in(table_link::browser_link(base, "QW3RTY")),
                     QStringLiteral("QW3RTY"));
        // A slash is put between the base and the query, so the link names the folder itself.
        QCOMPARE(table_link::browser_link("https://oyun.example/velmora", "QW3RTY"),
                 QStringLiteral("https://oyun.example/velmora/?masa=QW3RTY"));
    }
    // Two questions decide the record. A body that isn't a JSON object becomes "bad-json" with the
    // raw text, whatever the status. An object passes unchanged below 400, and from 400 on it is
    // cut down to an error text and the status code.
    void reply_records_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("200 object passes unchanged")
            << 200 << QByteArray(R"({"token":"t","user":{"id":"1"}})")
            << obj(R"({"token":"t","user":{"id":"1"}})");
        // Below 400 the status decides, not the body: an `error` key in a successful reply doesn't
        // add a code.
        QTest::newRow("200 object with error key passes unchanged")
            << 200 << QByteArray(R"({"error":"x"})") << obj(R"({"error":"x"})");
        // The highest status that still passes; 400 in the rows below is the first to be turned
        // into an error.
        QTest::newRow("399 is still a success") << 399 << QByteArray("{}") << QJsonObject{};
        // Only the error text survives: `x` is dropped and the status is added as `code`.
        QTest::newRow("403 with error") << 403 << QByteArray(R"({"error":"Yetkin yok","x":1})")
                                        << obj(R"({"error":"Yetkin yok","code":403})");
        // A refusal that names no usable error gets the text "err". Null and object errors end the
        // same way, while a number is kept as text, 42 as "42".
        QTest::newRow("400 without error")
            << 400 << QByteArray(R"({"msg":"?"})") << obj(R"({"error":"err","code":400})");
        QTest::newRow("400 with null error")
            << 400 << QByteArray(R"({"error":null})") << obj(R"({"error":"err","code":400})");
        QTest::newRow("400 with object error")
            << 400 << QByteArray(R"({"error":{"a":1}})") << obj(R"({"error":"err","code":400})");
        QTest::newRow("500 with numeric error")
            << 500 << QByteArray(R"({"error":42})") << obj(R"({"error":"42","code":500})");
        QTest::newRow("502 html page")
            << 502 << QByteArray("<html>Bad Gateway</html>")
            << obj(R"({"error":"bad-json","raw":"<html>Bad Gateway</html>","code":502})");
        // An empty body isn't an object, so even a 200 counts as unreadable. The code keeps the
        // 200, which tells this case from no reply at all, where it is 0.
        QTest::newRow("200 empty body")
            << 200 << QByteArray() << obj(R"({"error":"bad-json","raw":"","code":200})");
        QTest::newRow("no reply at all")
            << 0 << QByteArray() << obj(R"({"error":"bad-json","raw":"","code":0})");
        QTest::newRow("array body")
            << 200 << QByteArray("[1]") << obj(R"({"error":"bad-json","raw":"[1]","code":200})");
        // The raw text contains a quote, so the expected record is put together from pairs, which
        // saves escaping it inside a JSON literal.
        QTest::newRow("truncated json")
            << 200 << QByteArray(R"({"a":)")
            << QJsonObject{{"error", "bad-json"}, {"raw", "{\"a\":"}, {"code", 200}};
    }
    void reply_records() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QJsonObject, expected);
        QCOMPARE(result_from_reply(status, body), expected);
    }

    // The platform's number goes into the message itself. The record has no `code` key, which by
    // its absence differs from the records made from replies.
    void start_failure_names_the_platform_number() {
        QCOMPARE(start_failure_record(301),
                 (QJsonObject{{"error", QStringLiteral("Bağlantı hatası (301)")}}));
    }

    // What a person reads: a server's own refusal as it is, no readable answer as the
    // connection failure with the status of what came, 0 for nothing at all.
    void failure_words_data() {
        // Most records here are made by the functions that produce them in use, so a change to
        // their shape that `failure_text` can't read shows up in this table.
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("words");
        QTest::newRow("no reply at all")
            << result_from_reply(0, {}) << QStringLiteral("Bağlantı hatası (0)");
        // The internal word "bad-json" and the raw page are not shown; the person sees the
        // connection message with 502 in it.
        QTest::newRow("html error page")
            << result_from_reply(502, "<h1>502</h1>") << QStringLiteral("Bağlantı hatası (502)");
        QTest::newRow("empty 200")
            << result_from_reply(200, {}) << QStringLiteral("Bağlantı hatası (200)");
        QTest::newRow("not started")
            << start_failure_record(301) << QStringLiteral("Bağlantı hatası (301)");
        QTest::newRow("server refusal")
            << result_from_reply(403, R"({"error":"Yetkin yok"})") << QStringLiteral("Yetkin yok");
        QTest::newRow("refusal without text")
            << result_from_reply(400, "{}") << QStringLiteral("err");
        // A successful record gives an empty text, so an empty result means there is no failure to
        // show.
        QTest::newRow("success") << QJsonObject{{"ok", true}} << QString();
    }
    void failure_words() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, words);
        QCOMPARE(failure_text(record), words);
    }

    // Which way the client talks to a host: plain to this machine only, TLS (port 443
    // or the one given, under /velmora) to every other, unless the command line says
    // otherwise; phones and browsers always use TLS.
    void endpoint_configurations_data() {
        // The enums travel through the table as int and are cast back in the test function.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address"); // as --server takes it
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("plain_over_network");
        const int desk = int(BuildKind::desktop), phone = int(BuildKind::phone_or_web);
        const int by_host = int(Transport::by_host), tls = int(Transport::tls),
                  plain = int(Transport::plain);
        // A plain row type keeps the long table to one entry per case. Its `exposed` value ends up
        // in the `plain_over_network` column.
        struct Row {
            const char* name;
            int kind;
            const char* address;
            int transport;
            const char* base;
            bool exposed;
        };
        const Row rows[] = {
            {"loopback", desk, "127.0.0.1", by_host, "http://127.0.0.1:6060", false},
            {"loopback, other port", desk, "127.0.0.1:7000", by_host, "http://127.0.0.1:7000",
             false},
            {"loopback range", desk, "127.5.6.7", by_host, "http://127.5.6.7:6060", false},
            {"loopback range, port", desk, "127.255.0.1:6061", by_host, "http://127.255.0.1:6061",
             false},
            {"ipv6 loopback", desk, "[::1]", by_host, "http://[::1]:6060", false},
            {"ipv6 loopback, port", desk, "[::1]:6060", by_host, "http://[::1]:6060", false},
            {"ipv4 loopback in ipv6", desk, "[::ffff:127.0.0.1]", by_host,
             "http://[::ffff:127.0.0.1]:6060", false},
            {"localhost", desk, "localhost", by_host, "http://localhost:6060", false},
            {"localhost in capitals", desk, "LOCALHOST:7000", by_host, "http://LOCALHOST:7000",
             false},
            {"lan address", desk, "192.168.1.20", by_host, "https://192.168.1.20/velmora", false},
            {"lan address, port", desk, "10.0.0.5:6060", by_host, "https://10.0.0.5:6060/velmora",
             false},
            {"any address", desk, "0.0.0.0", by_host, "https://0.0.0.0/velmora", false},
            {"name", desk, "oyun.example", by_host, "https://oyun.example/velmora", false},
            {"name, port 443", desk, "oyun.example:443", by_host, "https://oyun.example/velmora",
             false},
            {"name, port", desk, "oyun.example:8443", by_host, "https://oyun.example:8443/velmora",
             false},
            {"name like localhost", desk, "localhost.example", by_host,
             "https://localhost.example/velmora", false},
            {"name like loopback", desk, "127.0.0.1.example", by_host,
             "https://127.0.0.1.example/velmora", false},
            {"ipv6", desk, "[2001:db8::5]", by_host, "https://[2001:db8::5]/velmora", false},
            {"ipv6, port", desk, "[fe80::1]:8443", by_host, "https://[fe80::1]:8443/velmora",
             false},
            {"tls to loopback", desk, "127.0.0.1:8443", tls, "https://127.0.0.1:8443/velmora",
             false},
            {"tls to a name", desk, "oyun.example", tls, "https://oyun.example/velmora", false},
            {"plain to loopback", desk, "127.0.0.1", plain, "http://127.0.0.1:6060", false},
            {"plain over a network", desk, "192.168.1.20", plain, "http://192.168.1.20:6060", true},
            {"plain to a name, port", desk, "oyun.example:7000", plain, "http://oyun.example:7000",
             true},
            {"phone", phone, "oyun.example", by_host, "https://oyun.example/velmora", false},
            {"phone, port", phone, "oyun.example:8443", by_host,
             "https://oyun.example:8443/velmora", false},
            {"phone to loopback", phone, "127.0.0.1", by_host, "https://127.0.0.1/velmora", false},
            {"phone never plain", phone, "oyun.example", plain, "https://oyun.example/velmora",
             false},
        };
        // Qt Test stores a `const char*` as a QString, which is what the address and base columns
        // hold.
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.kind << r.address << r.transport << r.base << r.exposed;
    }
    void endpoint_configurations() {
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(int, transport);
        QFETCH(QString, base);
        QFETCH(bool, plain_over_network);
        const auto a = parse_server_address(address);
        // A failed QVERIFY returns from the test, so the optional is dereferenced below only when
        // it holds an address.
        QVERIFY(a);
        const EndpointConfig c = make_endpoint_config(BuildKind(kind), *a, Transport(transport));
        QCOMPARE(c.base_url, base);
        // The channel goes the same way, to the same place.
        const QString ws = QString(base).replace(0, 4, QStringLiteral("ws")) +
                           QStringLiteral("/socket.io/?EIO=4&transport=websocket");
        // The expected address is made from the base by replacing its first four letters, "http",
        // with "ws". An https base keeps its "s" and so becomes wss, and the port and prefix are
        // carried over as they are.
        QCOMPARE(c.ws_url, QUrl(ws)); // a URL's host has no case
        // The flag has to match the scheme actually written into the base, since the two are
        // stored separately.
        QCOMPARE(c.tls, base.startsWith(QLatin1String("https:")));
        QCOMPARE(c.plain_over_network(), plain_over_network);
    }

    // Port 0 in the last column means that none was given. That is unambiguous, because an address
    // that names port 0 itself is rejected.
    void server_addresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host") << "oyun.example" << true << "oyun.example" << 0;
        QTest::newRow("host and port") << "10.0.0.5:7000" << true << "10.0.0.5" << 7000;
        // The brackets only separate the IPv6 address from the port; they are not part of the host
        // that is returned.
        QTest::newRow("ipv6 with port") << "[::1]:7000" << true << "::1" << 7000;
        QTest::newRow("ipv6 bare") << "[fe80::1]" << true << "fe80::1" << 0;
        QTest::newRow("spaces trimmed") << "  h1 " << true << "h1" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("port 0") << "h:0" << false << "" << 0;
        // 70000 is above 65535, the highest port there is.
        QTest::newRow("port too big") << "h:70000" << false << "" << 0;
        QTest::newRow("port not a number") << "h:abc" << false << "" << 0;
        QTest::newRow("empty port") << "h:" << false << "" << 0;
        // An address names a host and perhaps a port, nothing more. Paths, user parts, queries and
        // schemes are refused whole, not cut off, so a mistyped address doesn't quietly lead to
        // some other place.
        QTest::newRow("path") << "h/evil" << false << "" << 0;
        QTest::newRow("user part") << "me@h" << false << "" << 0;
        QTest::newRow("query") << "h?x=1" << false << "" << 0;
        QTest::newRow("scheme") << "http://h" << false << "" << 0;
        QTest::newRow("bad ipv6") << "[zz]" << false << "" << 0;
        QTest::newRow("junk after ipv6") << "[::1]x" << false << "" << 0;
    }
    void server_addresses() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto a = parse_server_address(text);
        QCOMPARE(a.has_value(), valid);
        // A rejected text has no address to look into, so the test ends before the optional is
        // dereferenced.
        if (!valid) return;
        QCOMPARE(a->host, host);
        QCOMPARE(a->port.value_or(0), port);
    }

    // The command line goes before the environment, and that before the address built in.
    // `rejected` counts the inputs that were given but couldn't be used; an empty environment
    // value counts as not given.
    void server_choice_precedence_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("rejected");
        QTest::newRow("build default") << "" << QStringList{"vorta"} << "build.host" << 0;
        QTest::newRow("environment") << "env.host" << QStringList{"vorta"} << "env.host" << 0;
        QTest::newRow("option over environment")
            << "env.host" << QStringList{"vorta", "--server", "opt.host"} << "opt.host" << 0;
        QTest::newRow("option with =")
            << "" << QStringList{"vorta", "--server=opt.host:1"} << "opt.host" << 0;
        QTest::newRow("last option wins")
            << "" << QStringList{"--server", "a", "--server", "b"} << "b" << 0;
        // A bad option doesn't jump to the built-in address: the next source in line, here the
        // environment, still gets its turn, and the refused option is reported.
        QTest::newRow("bad option falls back")
            << "env.host" << QStringList{"--server", "x/y"} << "env.host" << 1;
        QTest::newRow("bad env falls back") << "a b" << QStringList{} << "build.host" << 1;
        // With nothing after it, the option is reported as rejected and the built-in address is
        // used.
        QTest::newRow("option without value") << "" << QStringList{"--server"} << "build.host" << 1;
    }
    void server_choice_precedence() {
        QFETCH(QString, env);
        QFETCH(QStringList, args);
        QFETCH(QString, host);
        QFETCH(int, rejected);
        const ServerChoice c = choose_server(QStringLiteral("build.host"), env, args);
        QCOMPARE(c.address.host, host);
        QCOMPARE(c.rejected.size(), rejected);
    }

    // A page talks to the origin that served it; TLS and the prefix follow the page.
    void page_endpoints_data() {
        // The page's scheme decides about the prefix: an https page gets /velmora even when it was
        // opened at the root, an http page only when its own path lies under that folder. Host and
        // port are taken over from the page.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("ws");
        const QString sio = QStringLiteral("/socket.io/?EIO=4&transport=websocket");
        QTest::newRow("local server") << "http://127.0.0.1:6060/"
                                      << "http://127.0.0.1:6060"
                                      << "ws://127.0.0.1:6060" + sio;
        // File name, query and fragment of the page are left out of the addresses.
        QTest::newRow("local page file") << "http://127.0.0.1:6060/index.html?x=1#y"
                                         << "http://127.0.0.1:6060"
                                         << "ws://127.0.0.1:6060" + sio;
        QTest::newRow("plain under the prefix") << "http://oyun.example/velmora/"
                                                << "http://oyun.example/velmora"
                                                << "ws://oyun.example/velmora" + sio;
        // The prefix has to match as a whole folder name. Comparing just the beginning of the path
        // would take /velmoraX/ for it.
        QTest::newRow("prefix-like folder is no prefix") << "http://h:7000/velmoraX/"
                                                         << "http://h:7000"
                                                         << "ws://h:7000" + sio;
        QTest::newRow("behind the proxy") << "https://oyun.example/velmora/"
                                          << "https://oyun.example/velmora"
                                          << "wss://oyun.example/velmora" + sio;
        QTest::newRow("proxy page at the root") << "https://oyun.example/"
                                                << "https://oyun.example/velmora"
                                                << "wss://oyun.example/velmora" + sio;
        QTest::newRow("proxy on another port") << "https://oyun.example:8443/velmora/index.html"
                                               << "https://oyun.example:8443/velmora"
                                               << "wss://oyun.example:8443/velmora" + sio;
        QTest::newRow("ipv6 loopback") << "http://[::1]:6060/"
                                       << "http://[::1]:6060"
                                       << "ws://[::1]:6060" + sio;
    }
    void page_endpoints() {
        QFETCH(QString, page);
        QFETCH(QString, base);
        QFETCH(QString, ws);
        const EndpointConfig c = endpoint_config_for_page(QUrl(page));
        QCOMPARE(c.kind, BuildKind::phone_or_web);
        QCOMPARE(c.base_url, base);
        // Compared as encoded text, so the exact spelling that goes out is checked, including the
        // query and the brackets of an IPv6 host.
        QCOMPARE(c.ws_url.toString(QUrl::FullyEncoded), ws);
    }

    // The file column has three states: null when the option is absent, empty when it came without
    // a value, and otherwise the path given.
    void transport_options_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("ca_file"); // null: not given
        QTest::addColumn<QString>("host");
        const int by_host = int(Transport::by_host), tls = int(Transport::tls),
                  plain = int(Transport::plain);
        QTest::newRow("none") << QStringList{"vorta"} << by_host << QString() << "build.host";
        QTest::newRow("tls") << QStringList{"vorta", "--tls"} << tls << QString() << "build.host";
        QTest::newRow("no tls") << QStringList{"vorta", "--no-tls"} << plain << QString()
                                << "build.host";
        // The later of the two transport options counts. The `--server` between them uses up "h"
        // as its value and doesn't disturb the choice.
        QTest::newRow("last one counts")
            << QStringList{"--no-tls", "--server", "h", "--tls"} << tls << QString() << "h";
        QTest::newRow("ca file") << QStringList{"--ca-file", "/x/ca.pem", "--tls"} << tls
                                 << "/x/ca.pem"
                                 << "build.host";
        QTest::newRow("ca file with =")
            << QStringList{"--ca-file=/x/ca.pem"} << by_host << "/x/ca.pem"
            << "build.host";
        // The literal "" becomes an empty but not null QString, so the test expects the option to
        // be present with an empty value.
        QTest::newRow("ca file without value") << QStringList{"--ca-file"} << by_host << ""
                                               << "build.host";
        // An option's value is never taken for another option.
        QTest::newRow("value that looks like an option")
            << QStringList{"--ca-file", "--tls"} << by_host << "--tls"
            << "build.host";
        // Option names have to match in full. Neither `--tls-x` nor `--ca-files` has an effect
        // here, and "y" isn't taken as a file.
        QTest::newRow("a longer name is another option")
            << QStringList{"--tls-x", "--ca-files", "y"} << by_host << QString() << "build.host";
    }
    void transport_options() {
        QFETCH(QStringList, args);
        QFETCH(int, transport);
        QFETCH(QString, ca_file);
        QFETCH(QString, host);
        const ServerChoice c = choose_server(QStringLiteral("build.host"), QString(), args);
        QCOMPARE(int(c.transport), transport);
        // QCOMPARE treats a null and an empty QString as equal, so whether the option was given
        // has to be checked separately from its value.
        QCOMPARE(c.extra_ca_file.has_value(), !ca_file.isNull());
        if (!ca_file.isNull()) QCOMPARE(*c.extra_ca_file, ca_file);
        QCOMPARE(c.address.host, host);
    }

    // An id comes from outside and is put into a path, so characters with a meaning in a URL are
    // escaped. Without that, "a/b" would address another route and "x?y#z" would lose its end to
    // the query and fragment.
    void ids_stay_one_path_segment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "65f1a2"
                               << "/api/tables/65f1a2/join";
        QTest::newRow("slash") << "a/b"
                               << "/api/tables/a%2Fb/join";
        // Dots are normally left alone by percent encoding, so this needs a step of its own: a
        // plain ".." segment means the parent folder and could be resolved away before the request
        // is sent.
        QTest::newRow("dot dot") << ".."
                                 << "/api/tables/%2E%2E/join";
        QTest::newRow("query and fragment") << "x?y#z"
                                            << "/api/tables/x%3Fy%23z/join";
        QTest::newRow("space and percent") << "a b%"
                                           << "/api/tables/a%20b%25/join";
        // Non-ASCII letters are escaped byte by byte from their UTF-8 form, here C3 A7.
        QTest::newRow("non-ascii") << "ç"
                                   << "/api/tables/%C3%A7/join";
    }
    void ids_stay_one_path_segment() {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QCOMPARE(endpoints::table_join(id), path);
    }

    // The number reading accepts JSON numbers only, so the text "5" gives the fallback. The text
    // reading is wider and also turns numbers and booleans into text, but null and objects into an
    // empty one.
    void json_values_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("as_int");
        QTest::addColumn<QString>("as_text");
        QTest::newRow("real truncates") << val("3.9") << 3 << "3.9";
        QTest::newRow("negative truncates toward zero") << val("-2.7") << -2 << "-2.7";
        QTest::newRow("integer") << val("7") << 7 << "7";
        // In C++, converting a double beyond the range of int is undefined, so the value has to be
        // limited before the conversion.
        QTest::newRow("huge clamps") << val("1e300") << std::numeric_limits<int>::max() << "1e+300";
        QTest::newRow("text is no number") << val(R"("5")") << -1 << "5";
        QTest::newRow("null") << val("null") << -1 << "";
        QTest::newRow("bool") << val("true") << -1 << "true";
        QTest::newRow("object") << val("{}") << -1 << "";
    }
    void json_values() {
        QFETCH(QJsonValue, value);
        QFETCH(int, as_int);
        QFETCH(QString, as_text);
        // The fallback is -1, a value that no number in the rows produces, so a case that falls
        // back can't pass as a real result.
        QCOMPARE(json_int(value, -1), as_int);
        QCOMPARE(json_text(value), as_text);
    }

    // A user may appear as a bare id or as an embedded object, and both have to give the same id.
    // An empty `_id` counts as missing and gives way to `id`; an array isn't searched.
    void user_references_data() {
        QTest::addColumn<QJsonValue>("ref");
        QTest::addColumn<QString>("id");
        QTest::newRow("bare id") << val(R"("u1")") << "u1";
        QTest::newRow("object _id") << val(R"({"_id":"u1","id":"u2"})") << "u1";
        QTest::newRow("object id") << val(R"({"id":"u2","username":"x"})") << "u2";
        QTest::newRow("object empty _id falls to id") << val(R"({"_id":"","id":"u2"})") << "u2";
        QTest::newRow("object without ids") << val(R"({"username":"x"})") << "";
        QTest::newRow("number") << val("12") << "12";
        QTest::newRow("null") << val("null") << "";
        QTest::newRow("array") << val(R"(["u1"])") << "";
    }
    void user_references() {
        QFETCH(QJsonValue, ref);
        QFETCH(QString, id);
        QCOMPARE(uid_of(ref), id);
    }

    void table_document_defaults() {
        // Every accessor used here has to give a usable answer on an empty document, so callers
        // can read a table before the server has sent one.
        const TableDoc empty{};
        QCOMPARE(empty.name(), QStringLiteral("Masa"));
        QCOMPARE(empty.capacity(), 4);
        QVERIFY(empty.seats().empty());
        QCOMPARE(empty.rules().set_count, 0);
        QVERIFY(!empty.rules().arttirmali);
        QVERIFY(empty.current_game().isEmpty());
        QVERIFY(!empty.is_closed());

        // Wrong types are treated like missing values and don't stop the reading. The text "3"
        // isn't a number, so the capacity falls back to 4, an empty name becomes "Masa", and a
        // seats object yields no seats. The fields that are well formed are still read.
        const TableDoc mistyped{obj(
            R"({"id":"t9","name":"","capacity":"3","rules":[1],"seats":{"a":1},)"
            R"("creator":{"_id":"c1","username":"Ali"},"currentGame":null,"status":"cancelled"})")};
        QCOMPARE(mistyped.id(), QStringLiteral("t9"));
        QCOMPARE(mistyped.name(), QStringLiteral("Masa"));
        QCOMPARE(mistyped.capacity(), 4);
        QVERIFY(mistyped.seats().empty());
        QCOMPARE(mistyped.creator_id(), QStringLiteral("c1"));
        QCOMPARE(mistyped.creator_name(), QStringLiteral("Ali"));
        // The empty document above counts as open; a cancelled table counts as closed.
        QVERIFY(mistyped.is_closed());

        // Whole numbers may arrive as reals: 9.0 is read as 9 and 30.5 is cut to 30. The creator
        // is a bare id this time, where the document before had an object.
        const TableDoc full{obj(
            R"({"_id":"t1","capacity":2.0,"rules":{"setCount":9.0,"minBaraj":71,"minMoveTime":30.5,)"
            R"("arttirmali":true,"entryChips":100},"seats":[{"seatIndex":1,"user":"u1","ready":true},)"
            R"({"seatIndex":0,"isAI":true,"aiName":"Bot"}, 5],"creator":"u1","currentGame":"g1"})")};
        QCOMPARE(full.capacity(), 2);
        QCOMPARE(full.rules().set_count, 9);
        QCOMPARE(full.rules().min_move_time, 30);
        QVERIFY(full.rules().arttirmali);
        // The list has three entries, but the 5 isn't an object and is skipped, which leaves two.
        QCOMPARE(full.seats().size(), size_t(2));
        // Seats keep the order of the document. The first one here has seatIndex 1, so a position
        // in the list must not be taken for the seat number.
        QCOMPARE(full.seats()[0].user_id(), QStringLiteral("u1"));
        QVERIFY(full.seats()[0].ready());
        QVERIFY(full.seats()[1].is_ai());
        QCOMPARE(full.seats()[1].ai_name(), QStringLiteral("Bot"));
        QCOMPARE(full.creator_id(), QStringLiteral("u1"));
        QCOMPARE(full.current_game(), QStringLiteral("g1"));
    }

    // These two record types follow the same rule as the table: placeholders for missing texts,
    // and 0 for an open count that isn't a number. A limit of 12.9 is cut to 12, not rounded up to
    // 13.
    void presence_and_settings_defaults() {
        const PresenceRecord p{};
        QCOMPARE(p.username(), QStringLiteral("?"));
        QCOMPARE(p.table_name(), QStringLiteral("Masa"));
        QVERIFY(p.at().isEmpty());
        const SettingsRecord s{obj(R"({"maxOpenTables":12.9,"openCount":"x"})")};
        QCOMPARE(s.max_open_tables(), 12);
        QCOMPARE(s.open_count(), 0);
    }
};

// Only values are compared here, so an application without a display is enough. The moc output is
// included below because the Q_OBJECT class has no header of its own.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
