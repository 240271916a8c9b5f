#pragma once
// The browser client's files, served from one folder beside the API: the page, Qt's loader
// and the wasm program, each with its type, its precompressed copy (name.br, name.gz) where
// the browser takes one, and a check with the server on every load (no-cache and an ETag),
// so that a new build replaces the old at once while an unchanged file costs one short
// answer. It knows nothing of sockets: the connection hands it the request's few fields.
//
// Nothing outside the folder is read. The path is taken apart segment by segment, each
// decoded once; a segment that could climb or hide ("..", ".", a slash or a backslash once
// decoded, a NUL or another control byte, a broken escape, bytes that are not UTF-8) is
// refused, names beginning with a dot are not served, and the file found must still lie
// inside the folder once every link on the way is resolved.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

namespace vorta::server {

struct WebFileAnswer {
    int status = 200;
    // Header lines, each ending in CRLF; Content-Length is the connection's.
    QByteArray headers;
    // Empty for HEAD, for 304 and for refusals that say nothing.
    QByteArray body;
    // What a GET would carry: the body's length also for HEAD.
    qint64 length = 0;
};

class WebRoot {
public:
    // Null with `why` set when `folder` is no folder that can be read. `prefix` is the
    // deployment's ("" or "/velmora"): the files are served both under it and without it.
    static std::shared_ptr<WebRoot> open(const QString& folder, const QString& prefix,
                                         QString* why);

    const QString& folder() const { return _folder; }

    // Whether a request path (decoded, without the prefix) is one of the files rather than
    // the API's (/api/..., /health) or the channel's.
    static bool serves(const QString& path);

    // `target` is the request target as sent (still percent-encoded, with any query).
    WebFileAnswer answer(const QByteArray& method, const QByteArray& target,
                         const QByteArray& accept_encoding, const QByteArray& if_none_match);

    // The type sent for a file name; application/octet-stream for what is not known.
    static QByteArray content_type(const QString& name);

private:
    WebRoot(QString folder, QString prefix);

    struct Found;
    // The file the path names, or the refusal's status (400: a hostile path, 404: none).
    int find(const QByteArray& path, Found& found) const;
    bool inside(const QString& canonical) const;
    // The file's bytes, read again only when its size or time has changed.
    bool read(const QString& canonical, qint64 size, qint64 mtime_ms, QByteArray& out);

    QString _folder; // canonical, without a trailing slash
    QByteArray _prefix;

    struct Cached {
        qint64 size = -1;
        qint64 mtime_ms = 0;
        QByteArray bytes;
    };
    QHash<QString, Cached> _cache;
    qint64 _cached_bytes = 0;
};

} // namespace vorta::server
