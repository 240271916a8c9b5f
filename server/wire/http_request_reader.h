#pragma once
// Reads HTTP/1.1 requests off a byte stream, one after the other, with limits over the whole
// request: the header section and the body (declared, chunked or neither) each have a
// ceiling that counts every byte of the request, however the bytes arrive. Beast's parser
// does the reading; this keeps its headers out of the rest of the server.

#include <QByteArray>
#include <memory>

namespace vorta::server {

struct HttpRequestHead {
    QByteArray method; // as sent: GET, POST, ...
    QByteArray target; // origin form: path and query, still percent-encoded
    QByteArray authorization;
    QByteArray upgrade;
    QByteArray connection;
    QByteArray websocket_key;
    QByteArray websocket_version;
    QByteArray accept_encoding; // for the page's files
    QByteArray if_none_match;
    bool keep_alive = true;
};

struct HttpRequestMessage {
    HttpRequestHead head;
    QByteArray body;
};

class HttpRequestReader {
public:
    enum class Status {
        NeedMore,     // everything given was taken; more is needed
        Done,         // one request is whole: take() it
        Malformed,    // not HTTP; the connection cannot go on
        HeadTooLarge, // the header section is over its limit
        BodyTooLarge, // the body, declared or as it came, is over its limit
    };

    HttpRequestReader(qsizetype max_header_bytes, qsizetype max_body_bytes);
    ~HttpRequestReader();
    HttpRequestReader(const HttpRequestReader&) = delete;
    HttpRequestReader& operator=(const HttpRequestReader&) = delete;

    // Reads from `data`; `used` is how many bytes were taken. The bytes of an unfinished
    // header section are not taken until it is whole: give them again with what follows.
    Status feed(const char* data, qsizetype size, qsizetype& used);
    // True once per request, as soon as its head is whole and asks to hear "100 Continue"
    // before it sends its body (curl does for bodies over 1 KiB).
    bool take_continue_request();
    // The request just read; the reader is ready for the next one.
    HttpRequestMessage take();

private:
    struct Parser;
    qsizetype _max_header;
    qsizetype _max_body;
    std::unique_ptr<Parser> _parser;
    bool _continue_seen = false;
};

} // namespace vorta::server
