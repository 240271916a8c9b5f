#include "web_root.h"

#include "server/common/texts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace vorta::server {

namespace {

// Files are kept in memory up to this much in all, so that a crowd loading the page at once
// shares one copy; a larger file is read for each request.
constexpr qint64 cache_budget_bytes = 96 * 1024 * 1024;
constexpr qint64 largest_cached_file = 48 * 1024 * 1024;

QByteArray error_body(const char* text) {
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), QString::fromUtf8(text)}})
        .toJson(QJsonDocument::Compact);
}

WebFileAnswer refusal(int status, const char* text, const QByteArray& extra = {}) {
    WebFileAnswer a;
    a.status = status;
    a.body = error_body(text);
    a.length = a.body.size();
    a.headers = "Content-Type: application/json\r\n" + extra;
    return a;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One path segment, decoded once; false for a broken escape.
bool decode_segment(const QByteArray& raw, QByteArray& out) {
    out.clear();
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        if (i + 2 >= raw.size()) return false;
        const int hi = hex_value(raw[i + 1]);
        const int lo = hex_value(raw[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// A decoded segment that names a file in its folder and nothing else.
bool plain_name(const QByteArray& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f || c == '/' || c == '\\') return false;
    }
    // Bytes that are not UTF-8 name no file the build makes, and would be read as other
    // bytes than they are.
    return QString::fromUtf8(name).toUtf8() == name;
}

// Whether the browser takes an encoding, by its Accept-Encoding (q=0 refuses).
bool accepts(const QByteArray& accept_encoding, const char* coding) {
    bool any = false, named = false, named_ok = false;
    for (const QByteArray& item : accept_encoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray token = parts.first().trimmed().toLower();
        if (token.isEmpty()) continue;
        double q = 1.0;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray p = parts[i].trimmed();
            if (p.startsWith("q=") || p.startsWith("Q=")) q = p.mid(2).toDouble();
        }
        if (token == coding) {
            named = true;
            named_ok = q > 0;
        } else if (token == "*") {
            any = q > 0;
        }
    }
    return named ? named_ok : any;
}

bool etag_matches(const QByteArray& if_none_match, const QByteArray& etag) {
    for (QByteArray item : if_none_match.split(',')) {
        item = item.trimmed();
        if (item == "*") return true;
        if (item.startsWith("W/")) item = item.mid(2);
        if (item == etag) return true;
    }
    return false;
}

} // namespace

struct WebRoot::Found {
    QString canonical;
    QString name; // the file's own name, for its type
    qint64 size = 0;
    qint64 mtime_ms = 0;
};

WebRoot::WebRoot(QString folder, QString prefix)
    : _folder(std::move(folder)), _prefix(prefix.toUtf8()) {}

std::shared_ptr<WebRoot> WebRoot::open(const QString& folder, const QString& prefix, QString* why) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        if (why) *why = QStringLiteral("%1 is no folder that can be read").arg(folder);
        return nullptr;
    }
    QString canonical = info.canonicalFilePath();
    while (canonical.size() > 1 && canonical.endsWith(u'/'))
        canonical.chop(1);
    QString p = prefix;
    while (p.endsWith(u'/'))
        p.chop(1);
    if (!p.isEmpty() && !p.startsWith(u'/')) p.prepend(u'/');
    return std::shared_ptr<WebRoot>(new WebRoot(canonical, p));
}

bool WebRoot::serves(const QString& path) {
    if (path == u"/health" || path == u"/api" || path.startsWith(u"/api/")) return false;
    return !(path == u"/socket.io" || path.startsWith(u"/socket.io/"));
}

QByteArray WebRoot::content_type(const QString& name) {
    const QString ext = QFileInfo(name).suffix().toLower();
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("mjs"), "text/javascript; charset=utf-8"},
        {QStringLiteral("wasm"), "application/wasm"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("webmanifest"), "application/manifest+json"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("ico"), "image/x-icon"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("woff2"), "font/woff2"},
        {QStringLiteral("ttf"), "font/ttf"},
        {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("mp3"), "audio/mpeg"},
    };
    return types.value(ext, QByteArrayLiteral("application/octet-stream"));
}

bool WebRoot::inside(const QString& canonical) const {
    return canonical.startsWith(_folder + u'/');
}

int WebRoot::find(const QByteArray& path, Found& found) const {
    // path begins with '/'; a trailing slash names the folder's index.html.
    QList<QByteArray> raw = path.mid(1).split('/');
    const bool folder_index = raw.last().isEmpty();
    if (folder_index) raw.removeLast();
    QString relative;
    QByteArray name;
    for (const QByteArray& segment : raw) {
        if (!decode_segment(segment, name) || !plain_name(name)) return 400;
        // Hidden files (.git, the build's own stamps) are no part of the page.
        if (name.startsWith('.')) return 404;
        relative += u'/' + QString::fromUtf8(name);
    }
    if (folder_index) relative += QStringLiteral("/index.html");
    const QFileInfo info(_folder + relative);
    if (!info.exists()) return 404;
    const QString canonical = info.canonicalFilePath();
    // Links are followed only while they stay inside the folder.
    if (canonical.isEmpty() || !inside(canonical)) return 404;
    const QFileInfo target(canonical);
    if (!target.isFile() || !target.isReadable()) return 404;
    found.canonical = canonical;
    found.name = info.fileName();
    found.size = target.size();
    found.mtime_ms = target.lastModified().toMSecsSinceEpoch();
    return 200;
}

bool WebRoot::read(const QString& canonical, qint64 size, qint64 mtime_ms, QByteArray& out) {
    auto it = _cache.find(canonical);
    if (it != _cache.end() && it->size == size && it->mtime_ms == mtime_ms) {
        out = it->bytes; // shared, not copied
        return true;
    }
    if (it != _cache.end()) {
        _cached_bytes -= it->bytes.size();
        _cache.erase(it);
    }
    QFile f(canonical);
    if (!f.open(QIODevice::ReadOnly)) return false;
    out = f.readAll();
    if (out.size() != size) return false; // changed while it was read
    if (size > largest_cached_file) return true;
    if (_cached_bytes + size > cache_budget_bytes) {
        _cache.clear();
        _cached_bytes = 0;
    }
    _cached_bytes += size;
    _cache.insert(canonical, Cached{size, mtime_ms, out});
    return true;
}

WebFileAnswer WebRoot::answer(const QByteArray& method, const QByteArray& target,
                              const QByteArray& accept_encoding, const QByteArray& if_none_match) {
    QByteArray path = target;
    const qsizetype query = path.indexOf('?');
    if (query >= 0) path.truncate(query);
    if (!path.startsWith('/')) return refusal(400, texts::bad_file_path);
    if (!_prefix.isEmpty()) {
        // The page under the prefix needs its slash, or the names it loads miss the prefix.
        if (path == _prefix) {
            WebFileAnswer a;
            a.status = 301;
            a.headers = "Location: " + _prefix + "/\r\n";
            return a;
        }
        if (path.startsWith(_prefix + '/')) path = path.mid(_prefix.size());
    }
    if (method != "GET" && method != "HEAD")
        return refusal(405, texts::wrong_method, "Allow: GET, HEAD\r\n");
    Found file;
    const int status = find(path, file);
    if (status == 400) return refusal(400, texts::bad_file_path);
    if (status != 200) return refusal(404, texts::no_file);

    // The smaller copy where the browser takes it and the build made it alongside this
    // file (a copy older than the file is left from another build).
    Found sent = file;
    QByteArray coding;
    for (const char* c : {"br", "gzip"}) {
        if (!accepts(accept_encoding, c)) continue;
        const QString copy =
            file.canonical + (c[0] == 'b' ? QStringLiteral(".br") : QStringLiteral(".gz"));
        const QFileInfo info(copy);
        const QString canonical = info.canonicalFilePath();
        if (!info.isFile() || canonical.isEmpty() || !inside(canonical)) continue;
        const QFileInfo target_info(canonical);
        const qint64 mtime = target_info.lastModified().toMSecsSinceEpoch();
        if (!target_info.isReadable() || mtime < file.mtime_ms) continue;
        sent = Found{canonical, file.name, target_info.size(), mtime};
        coding = c;
        break;
    }

    const QByteArray etag = '"' + QByteArray::number(sent.size, 16) + '-' +
                            QByteArray::number(sent.mtime_ms, 16) +
                            (coding.isEmpty() ? QByteArray() : '-' + coding) + '"';
    WebFileAnswer a;
    // Checked with the server on every load: a new build is taken at once, an unchanged
    // file comes back as 304 without its bytes.
    a.headers = "Cache-Control: no-cache\r\nETag: " + etag +
                "\r\nVary: Accept-Encoding\r\nX-Content-Type-Options: nosniff\r\n";
    if (!if_none_match.isEmpty() && etag_matches(if_none_match, etag)) {
        a.status = 304;
        return a;
    }
    a.headers += "Content-Type: " + content_type(file.name) + "\r\n";
    if (!coding.isEmpty()) a.headers += "Content-Encoding: " + coding + "\r\n";
    QByteArray bytes;
    if (!read(sent.canonical, sent.size, sent.mtime_ms, bytes)) return refusal(404, texts::no_file);
    a.length = bytes.size();
    if (method == "GET") a.body = std::move(bytes);
    return a;
}

} // namespace vorta::server
