/*
 * Turns a byte stream into whole HTTP requests by pushing each piece into a Beast parser and
 * mapping its error codes to Status values. The first feed() of a request makes the parser and
 * take() drops it, so both limits start afresh for each request. The caller feeds until Done, then
 * takes; in between, take_continue_request() can look at the head while the body is still on its
 * way.
 */
#include "http_request_reader.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace vorta::server {

namespace http = boost::beast::http;

struct HttpRequestReader::Parser {
    http::request_parser<http::string_body> p;
};

namespace {

QByteArray bytes_of(boost::beast::string_view v) {
    return QByteArray(v.data(), static_cast<qsizetype>(v.size()));
}

} // namespace

HttpRequestReader::HttpRequestReader(qsizetype max_header_bytes, qsizetype max_body_bytes)
    : _max_header(max_header_bytes), _max_body(max_body_bytes) {}

HttpRequestReader::~HttpRequestReader() = default;

HttpRequestReader::Status HttpRequestReader::feed(const char* data, qsizetype size,
                                                  qsizetype& used) {
    used = 0;
    if (!_parser) {
        _parser = std::make_unique<Parser>();
        _parser->p.header_limit(static_cast<std::uint32_t>(_max_header));
        _parser->p.body_limit(static_cast<std::uint64_t>(_max_body));
        // Without eager, put() would stop after the head even when body bytes follow in the same
        // buffer.
        _parser->p.eager(true);
    }
    boost::beast::error_code ec;
    used = static_cast<qsizetype>(
        _parser->p.put(boost::asio::const_buffer(data, static_cast<std::size_t>(size)), ec));
    if (ec == http::error::need_more) return Status::NeedMore;
    if (ec == http::error::header_limit) return Status::HeadTooLarge;
    if (ec == http::error::body_limit) return Status::BodyTooLarge;
    if (ec) return Status::Malformed;
    // No error does not mean finished: a body that is still short also ends here. On Done, bytes
    // past the request are not counted in `used` and belong to the next feed().
    return _parser->p.is_done() ? Status::Done : Status::NeedMore;
}

bool HttpRequestReader::take_continue_request() {
    // A body that came whole along with its head needs no interim answer, so a finished request
    // gives false.
    if (_continue_seen || !_parser || !_parser->p.is_header_done() || _parser->p.is_done())
        return false;
    _continue_seen = true;
    const auto expect = _parser->p.get()[http::field::expect];
    return boost::beast::iequals(expect, "100-continue");
}

HttpRequestMessage HttpRequestReader::take() {
    HttpRequestMessage out;
    if (!_parser) return out;
    // The fields below are views into `request`, so bytes_of() copies them out before it goes out
    // of scope.
    auto request = _parser->p.release();
    _parser.reset();
    _continue_seen = false;
    out.head.method = bytes_of(request.method_string());
    out.head.target = bytes_of(request.target());
    out.head.authorization = bytes_of(request[http::field::authorization]);
    out.head.upgrade = bytes_of(request[http::field::upgrade]);
    out.head.connection = bytes_of(request[http::field::connection]);
    out.head.websocket_key = bytes_of(request[http::field::sec_websocket_key]);
    out.head.websocket_version = bytes_of(request[http::field::sec_websocket_version]);
    out.head.accept_encoding = bytes_of(request[http::field::accept_encoding]);
    out.head.if_none_match = bytes_of(request[http::field::if_none_match]);
    out.head.keep_alive = request.keep_alive();
    out.body = QByteArray(request.body().data(), static_cast<qsizetype>(request.body().size()));
    return out;
}

} // namespace vorta::server
