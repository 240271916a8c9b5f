// The browser client's files served by the server itself (--web-root): their types, the
// precompressed copy a browser takes, revalidation that lets a new build through at once,
// a file larger than the front's output limit to a slow reader and behind it the next
// request, and the paths that try to leave the folder, none of which ever reads a byte
// outside it.

#include "server_fixture.h"
#include "server_test_main.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

struct Answer {
    int status = 0;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray header(const char* name) const { return headers.value(QByteArray(name)); }
};

// Splits what a connection received into its answers; `head_only` answers carry no body
// whatever their Content-Length says.
QList<Answer> parse_answers(QByteArray got, int head_only_index = -1) {
    QList<Answer> out;
    while (!got.isEmpty()) {
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end < 0) break;
        Answer a;
        const QList<QByteArray> lines = got.left(end).split('\n');
        a.status = lines.first().mid(9, 3).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                a.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                 lines[i].mid(colon + 1).trimmed());
        }
        got.remove(0, end + 4);
        const qsizetype length = out.size() == head_only_index || a.status == 304
                                     ? 0
                                     : a.header("content-length").toLongLong();
        a.body = got.left(length);
        got.remove(0, length);
        out << a;
    }
    return out;
}

// Sends raw requests as they are (no client library tidies the path) and reads until the
// server closes; the last request asks it to. The server runs on this thread: every wait
// lets its loop turn. A `small_window` reader's kernel takes 16 KiB at a time, so that the
// server must wait for it again and again.
QByteArray exchange(quint16 port, const QByteArray& requests, bool small_window = false) {
    QTcpSocket socket;
    if (small_window)
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return {};
    socket.write(requests);
    QByteArray got;
    const bool closed = QTest::qWaitFor(
        [&] {
            got += socket.readAll();
            return socket.state() != QAbstractSocket::ConnectedState &&
                   socket.bytesAvailable() == 0;
        },
        30000);
    got += socket.readAll();
    if (!closed) qWarning() << "the server did not close the connection";
    return got;
}

QByteArray request(const QByteArray& target, const QByteArray& headers = {},
                   const QByteArray& method = "GET", bool close = true) {
    return method + ' ' + target + " HTTP/1.1\r\nHost: x\r\n" + headers +
           (close ? "Connection: close\r\n" : "") + "\r\n";
}

Answer get(quint16 port, const QByteArray& target, const QByteArray& headers = {},
           const QByteArray& method = "GET") {
    const QList<Answer> all =
        parse_answers(exchange(port, request(target, headers, method)), method == "HEAD" ? 0 : -1);
    return all.isEmpty() ? Answer{} : all.first();
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool set_time(const QString& path, const QDateTime& when) {
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

QByteArray random_bytes(qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

const QByteArray secret = "geheim: outside the page's folder";

} // namespace

class TestServerWebRoot : public QObject {
    Q_OBJECT

    // <scratch>/site is the page's folder; <scratch>/outside holds what must never be served.
    QTemporaryDir _scratch;
    QString _site;
    QByteArray _wasm;
    std::unique_ptr<TestServer> _server;

    quint16 port() const { return _server->port(); }
    QByteArray contents(const QString& name) const {
        QFile f(_site + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase();
    void types_data();
    void types();
    void precompressed_copy_data();
    void precompressed_copy();
    void new_build_replaces_the_old_at_once();
    void large_file_to_a_small_window_then_the_next_request();
    void head_and_other_methods();
    void api_and_channel_stay_theirs();
    void prefix();
    void hostile_paths_data();
    void hostile_paths();
    void missing_folder_stops_the_start();
};

void TestServerWebRoot::initTestCase() {
    QVERIFY(_scratch.isValid());
    _site = _scratch.filePath(QStringLiteral("site"));
    // Larger than what the front lets wait in a connection's output (1 MiB) and than what
    // the kernel takes of it at once.
    _wasm = random_bytes(6 * 1024 * 1024 + 123);
    QVERIFY(write_file(_site + "/index.html", "<!doctype html><title>vorta</title>"));
    QVERIFY(write_file(_site + "/vorta.js", "console.log('vorta')"));
    QVERIFY(write_file(_site + "/vorta.wasm", _wasm));
    QVERIFY(write_file(_site + "/vorta.wasm.gz", "gzip copy of vorta.wasm"));
    QVERIFY(write_file(_site + "/vorta.wasm.br", "brotli copy of vorta.wasm"));
    QVERIFY(write_file(_site + "/qtlogo.svg", "<svg/>"));
    QVERIFY(write_file(_site + "/notes.unknown", "?"));
    QVERIFY(write_file(_site + "/sub/index.html", "<p>sub</p>"));
    QVERIFY(write_file(_site + "/.hidden", "hidden"));
    QVERIFY(write_file(_site + "/%2e%2e", "a file named by an escape"));
    // A copy older than its file is from another build and is not sent.
    QVERIFY(write_file(_site + "/stale.js", "new"));
    QVERIFY(write_file(_site + "/stale.js.gz", "old gzip"));
    QVERIFY(set_time(_site + "/stale.js.gz", QDateTime::currentDateTime().addDays(-1)));
    // Links: one inside the folder is followed, those leading out are not.
    QVERIFY(write_file(_scratch.filePath("outside/secret.txt"), secret));
    QVERIFY(write_file(_scratch.filePath("secret.txt"), secret));
    QVERIFY(QFile::link(_site + "/vorta.js", _site + "/link-in.js"));
    QVERIFY(QFile::link(_scratch.filePath("outside/secret.txt"), _site + "/link-out.txt"));
    QVERIFY(QFile::link(_scratch.filePath("outside"), _site + "/link-out-dir"));
    QVERIFY(QFile::link(_scratch.filePath("outside/secret.txt"), _site + "/index.js.gz"));
    QVERIFY(write_file(_site + "/index.js", "index"));

    _server = std::make_unique<TestServer>([this](ServerConfig& c) {
        c.web_root = _site;
        c.prefix = QStringLiteral("/velmora");
    });
    QVERIFY(_server->start());
}

void TestServerWebRoot::types_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("the page at /")
        << QByteArray("/") << "index.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("the page by name")
        << QByteArray("/index.html") << "index.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("loader") << QByteArray("/vorta.js") << "vorta.js"
                            << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("program") << QByteArray("/vorta.wasm") << "vorta.wasm"
                             << QByteArray("application/wasm");
    QTest::newRow("with a query") << QByteArray("/vorta.js?v=2") << "vorta.js"
                                  << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("picture") << QByteArray("/qtlogo.svg") << "qtlogo.svg"
                             << QByteArray("image/svg+xml");
    QTest::newRow("unknown kind") << QByteArray("/notes.unknown") << "notes.unknown"
                                  << QByteArray("application/octet-stream");
    QTest::newRow("folder's page")
        << QByteArray("/sub/") << "sub/index.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("link inside the folder")
        << QByteArray("/link-in.js") << "vorta.js" << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("escaped name, decoded once")
        << QByteArray("/%252e%252e") << "%2e%2e" << QByteArray("application/octet-stream");
}

void TestServerWebRoot::types() {
    QFETCH(QByteArray, target);
    QFETCH(QString, file);
    QFETCH(QByteArray, type);
    const Answer a = get(port(), target);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.header("content-type"), type);
    QCOMPARE(a.header("x-content-type-options"), QByteArray("nosniff"));
    QVERIFY(a.header("content-encoding").isEmpty());
    QCOMPARE(a.body, contents(file));
}

void TestServerWebRoot::precompressed_copy_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<QByteArray>("coding"); // empty: the file itself
    QTest::addColumn<QString>("sent");
    QTest::newRow("browser takes both")
        << QByteArray("/vorta.wasm") << QByteArray("gzip, deflate, br") << QByteArray("br")
        << "vorta.wasm.br";
    QTest::newRow("gzip only") << QByteArray("/vorta.wasm") << QByteArray("gzip")
                               << QByteArray("gzip") << "vorta.wasm.gz";
    QTest::newRow("brotli refused by q=0")
        << QByteArray("/vorta.wasm") << QByteArray("br;q=0, gzip") << QByteArray("gzip")
        << "vorta.wasm.gz";
    QTest::newRow("any coding") << QByteArray("/vorta.wasm") << QByteArray("*") << QByteArray("br")
                                << "vorta.wasm.br";
    QTest::newRow("any but brotli") << QByteArray("/vorta.wasm") << QByteArray("*, br;q=0")
                                    << QByteArray("gzip") << "vorta.wasm.gz";
    QTest::newRow("none taken") << QByteArray("/vorta.wasm") << QByteArray("identity")
                                << QByteArray() << "vorta.wasm";
    QTest::newRow("no header") << QByteArray("/vorta.wasm") << QByteArray() << QByteArray()
                               << "vorta.wasm";
    QTest::newRow("gzip refused") << QByteArray("/vorta.wasm") << QByteArray("gzip;q=0")
                                  << QByteArray() << "vorta.wasm";
    QTest::newRow("no copy made") << QByteArray("/vorta.js") << QByteArray("gzip, br")
                                  << QByteArray() << "vorta.js";
    QTest::newRow("copy older than its file")
        << QByteArray("/stale.js") << QByteArray("gzip") << QByteArray() << "stale.js";
    QTest::newRow("copy is a link out")
        << QByteArray("/index.js") << QByteArray("gzip") << QByteArray() << "index.js";
}

void TestServerWebRoot::precompressed_copy() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, accept);
    QFETCH(QByteArray, coding);
    QFETCH(QString, sent);
    const Answer a = get(port(), target,
                         accept.isEmpty() ? QByteArray() : "Accept-Encoding: " + accept + "\r\n");
    QCOMPARE(a.status, 200);
    QCOMPARE(a.header("content-encoding"), coding);
    // The type is the file's, whichever copy carries it; caches keep the copies apart.
    QCOMPARE(a.header("content-type"), WebRoot::content_type(QFileInfo(target).fileName()));
    QCOMPARE(a.header("vary"), QByteArray("Accept-Encoding"));
    QCOMPARE(a.body, contents(sent));
}

void TestServerWebRoot::new_build_replaces_the_old_at_once() {
    const QString path = _site + "/build.js";
    QVERIFY(write_file(path, "version 1"));
    QVERIFY(set_time(path, QDateTime::currentDateTime().addSecs(-60)));
    const Answer first = get(port(), "/build.js");
    QCOMPARE(first.status, 200);
    QCOMPARE(first.header("cache-control"), QByteArray("no-cache"));
    const QByteArray etag = first.header("etag");
    QVERIFY(etag.startsWith('"') && etag.endsWith('"'));

    // Unchanged: the browser's copy is confirmed without the bytes.
    const Answer same = get(port(), "/build.js", "If-None-Match: " + etag + "\r\n");
    QCOMPARE(same.status, 304);
    QCOMPARE(same.header("etag"), etag);
    QVERIFY(same.body.isEmpty());
    QCOMPARE(get(port(), "/build.js", "If-None-Match: \"other\", W/" + etag + "\r\n").status, 304);

    // A new build: the next load gets it, though the old one was cached a moment ago.
    QVERIFY(write_file(path, "version 2, longer"));
    const Answer next = get(port(), "/build.js", "If-None-Match: " + etag + "\r\n");
    QCOMPARE(next.status, 200);
    QCOMPARE(next.body, QByteArray("version 2, longer"));
    QVERIFY(next.header("etag") != etag);

    // Each copy has its own tag, so that a cache never confirms one copy for another.
    const QByteArray plain = get(port(), "/vorta.wasm").header("etag");
    const QByteArray br = get(port(), "/vorta.wasm", "Accept-Encoding: br\r\n").header("etag");
    QVERIFY(!plain.isEmpty() && !br.isEmpty() && plain != br);
    QCOMPARE(
        get(port(), "/vorta.wasm", "Accept-Encoding: gzip\r\nIf-None-Match: " + br + "\r\n").status,
        200);
}

// The program is larger than what may wait in a connection's output: it goes out piece by
// piece as the reader takes it, whole and in order, and the request behind it is answered
// after it.
void TestServerWebRoot::large_file_to_a_small_window_then_the_next_request() {
    const QByteArray both = request("/vorta.wasm", {}, "GET", false) + request("/vorta.js");
    const QList<Answer> answers = parse_answers(exchange(port(), both, true));
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers[0].status, 200);
    QCOMPARE(answers[0].header("content-length").toLongLong(), _wasm.size());
    QVERIFY(answers[0].body == _wasm);
    QCOMPARE(answers[1].status, 200);
    QCOMPARE(answers[1].body, contents("vorta.js"));
}

void TestServerWebRoot::head_and_other_methods() {
    // HEAD tells the length a GET carries and sends none of it: the answer behind it follows
    // straight after its head.
    const QByteArray both = request("/vorta.wasm", {}, "HEAD", false) + request("/vorta.js");
    const QList<Answer> answers = parse_answers(exchange(port(), both), 0);
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers[0].status, 200);
    QCOMPARE(answers[0].header("content-length").toLongLong(), _wasm.size());
    QCOMPARE(answers[1].body, contents("vorta.js"));

    const Answer post = get(port(), "/index.html", "Content-Length: 0\r\n", "POST");
    QCOMPARE(post.status, 405);
    QCOMPARE(post.header("allow"), QByteArray("GET, HEAD"));
    QCOMPARE(get(port(), "/index.html", {}, "DELETE").status, 405);
}

void TestServerWebRoot::api_and_channel_stay_theirs() {
    const Answer health = get(port(), "/health");
    QCOMPARE(health.status, 200);
    QCOMPARE(health.body, QByteArray(R"({"ok":true})"));
    QCOMPARE(get(port(), "/api/tables").status, 401);
    QCOMPARE(get(port(), "/api/nothing").status, 404);
    QCOMPARE(get(port(), "/socket.io/?EIO=4&transport=polling").status, 400);
    const Account a = _server->sign_up(QStringLiteral("sayfa"));
    WsPeer peer;
    QVERIFY(peer.open(_server->ws_url(a.token)));
}

void TestServerWebRoot::prefix() {
    // Without its slash the page would load its files from above the prefix.
    const Answer bare = get(port(), "/velmora");
    QCOMPARE(bare.status, 301);
    QCOMPARE(bare.header("location"), QByteArray("/velmora/"));
    QCOMPARE(get(port(), "/velmora/").body, contents("index.html"));
    QCOMPARE(get(port(), "/velmora/vorta.js").body, contents("vorta.js"));
    QCOMPARE(get(port(), "/velmora/health").status, 200);
    // A proxy that takes the prefix off.
    QCOMPARE(get(port(), "/vorta.js").body, contents("vorta.js"));
    QCOMPARE(get(port(), "/velmoraX/vorta.js").status, 404);
}

void TestServerWebRoot::hostile_paths_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("dot dot") << QByteArray("/../secret.txt") << 400;
    QTest::newRow("dot dot below a folder") << QByteArray("/sub/../../secret.txt") << 400;
    QTest::newRow("dot dot under the prefix") << QByteArray("/velmora/../secret.txt") << 400;
    QTest::newRow("encoded dot dot") << QByteArray("/%2e%2e/secret.txt") << 400;
    QTest::newRow("encoded dot dot, capitals") << QByteArray("/%2E%2E/secret.txt") << 400;
    QTest::newRow("encoded slash") << QByteArray("/..%2fsecret.txt") << 400;
    QTest::newRow("encoded dot dot and slash") << QByteArray("/%2e%2e%2fsecret.txt") << 400;
    QTest::newRow("encoded absolute path") << QByteArray("/%2Fetc%2Fpasswd") << 400;
    QTest::newRow("double slash") << QByteArray("//etc/passwd") << 400;
    QTest::newRow("backslashes") << QByteArray("/sub%5c..%5c..%5csecret.txt") << 400;
    QTest::newRow("single dot") << QByteArray("/sub/./index.html") << 400;
    QTest::newRow("encoded NUL") << QByteArray("/index.html%00.js") << 400;
    QTest::newRow("encoded control byte") << QByteArray("/index%0a.html") << 400;
    QTest::newRow("broken escape") << QByteArray("/index%zz.html") << 400;
    QTest::newRow("cut escape") << QByteArray("/index.html%2") << 400;
    QTest::newRow("not UTF-8") << QByteArray("/%ff%fe.html") << 400;
    QTest::newRow("absolute form") << QByteArray("http://x/../secret.txt") << 400;
    QTest::newRow("link to a file outside") << QByteArray("/link-out.txt") << 404;
    QTest::newRow("link to a folder outside") << QByteArray("/link-out-dir/secret.txt") << 404;
    QTest::newRow("hidden file") << QByteArray("/.hidden") << 404;
    QTest::newRow("hidden file, encoded") << QByteArray("/%2ehidden") << 404;
    QTest::newRow("folder without its page") << QByteArray("/link-in.js/") << 404;
    QTest::newRow("missing") << QByteArray("/nothing.js") << 404;
}

void TestServerWebRoot::hostile_paths() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    const QByteArray got = exchange(port(), request(target, "Accept-Encoding: gzip, br\r\n"));
    QVERIFY2(!got.contains(secret), got.constData());
    const QList<Answer> answers = parse_answers(got);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers[0].status, status);
    // The server goes on serving.
    QCOMPARE(get(port(), "/vorta.js").status, 200);
}

void TestServerWebRoot::missing_folder_stops_the_start() {
    TestServer s([this](ServerConfig& c) { c.web_root = _scratch.filePath("no-such-folder"); });
    QVERIFY(!s.start());
    TestServer f([this](ServerConfig& c) { c.web_root = _site + "/vorta.js"; });
    QVERIFY(!f.start());
}

VORTA_SERVER_TEST_MAIN(TestServerWebRoot)
#include "test_server_web_root.moc"
